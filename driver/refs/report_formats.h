// The report on standard output and the plan file, in the three formats:
//
// text  per drawing a line "PATH  VERSION", then one aligned line per name:
//       kind, record, entry name, stored name, found / missing, where found.
// csv   RFC 4180 with the header
//       drawing,version,kind,record,name,stored,status,found,new,note
//       one row per stored name; a drawing that cannot be read is one row of
//       kind "drawing", status "unreadable" and the reason as its note. A plan
//       file is this format with every name, and "new" and "note" filled by
//       --search; --apply reads it back (only drawing, kind, record, stored and
//       new count).
// json  one object: {"drawings": [{"drawing", "dos", "version", "readable",
//       "error" (when not readable), "names": [{"kind", "record", "name",
//       "stored", "status", "found"}]}], "summary": {"drawings", "unreadable",
//       "missing"}}.
// Stored names are the bytes mapped through code page 437 to UTF-8
// (support/code_page.h) in every format; host paths are shown as they are.
#pragma once

#include <string>
#include <vector>

#include "driver/refs/report.h"

namespace refs {

enum class Format { text, csv, json };

extern const char* const kPlanColumns[10];

// The report as text of the format; `missingOnly` keeps only the missing names
// (and the drawings that cannot be read).
std::string formatReport(const std::vector<DrawingReport>& reports, Format format, bool missingOnly);

}  // namespace refs
