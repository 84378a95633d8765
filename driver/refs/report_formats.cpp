// Writing the report in each format.
#include "driver/refs/report_formats.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "driver/change_log.h"
#include "support/code_page.h"
#include "support/csv_text.h"

namespace refs {
namespace {

// Turns the gathered reports into a single string, as aligned text, CSV or JSON. formatReport
// picks the writer, and each writer passes its rows through the same filter, so --missing leaves
// the same names in every format. Stored bytes are converted from the code page on the way out,
// while host paths are taken as they are. An unreadable drawing is left out of the text, gets a
// row of its own in CSV and an error member in JSON.
bool kept(const NameRow& row, bool missingOnly) { return !missingOnly || row.status == Status::missing; }

// The menu gets an empty cell, which the plan reader accepts for that kind alone.
std::string recordText(const NameRow& row) {
  return row.name.kind == driver::NameKind::menu ? "" : std::to_string(row.name.record);
}

// Characters of a UTF-8 text (for the alignment of the text format).
std::size_t width(const std::string& text) {
  // Bytes of the form 10xxxxxx only continue a character, so they are not counted: é is C3 A9 and
  // has width 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t to) {
  // The sizes are unsigned, so without the comparison a text wider than `to` would ask for a huge
  // number of blanks.
  return text + std::string(to > width(text) ? to - width(text) : 0, ' ');
}

std::string textReport(const std::vector<DrawingReport>& reports, bool missingOnly) {
  std::string out;
  for (const DrawingReport& r : reports) {
    if (!r.readable) continue;  // said on standard error
    // The lines are collected before any is written, because the column widths depend on all lines
    // of the drawing.
    std::vector<std::vector<std::string>> lines;
    for (const NameRow& row : r.rows)
      if (kept(row, missingOnly))
        lines.push_back({driver::nameKindWord(row.name.kind), recordText(row),
                         support::codePageToUtf8(row.name.entry), support::codePageToUtf8(row.name.value),
                         statusWord(row.status), row.where});
    // A readable drawing without names still gets its heading in the full report, but not when
    // only missing names are asked for.
    if (lines.empty() && missingOnly) continue;
    out += r.item.shown + "  " + r.version + "\n";
    // One width for each of the six cells pushed above; a further cell there needs a larger number
    // here.
    std::vector<std::size_t> widths(6, 0);
    for (const auto& line : lines)
      for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], width(line[c]));
    for (const auto& line : lines) {
      std::string text = " ";
      for (std::size_t c = 0; c < line.size(); ++c) text += " " + padded(line[c], c + 1 < line.size() ? widths[c] : 0);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      out += text + "\n";
    }
  }
  return out;
}

// Both kinds of row must give ten cells in the order of kPlanColumns, because a plan row whose
// field count differs from the header's is refused.
std::string csvReport(const std::vector<DrawingReport>& reports, bool missingOnly) {
  std::string out = support::csvRecord(std::vector<std::string>(std::begin(kPlanColumns), std::end(kPlanColumns)));
  for (const DrawingReport& r : reports) {
    // Written even when only missing names are wanted. Its "new" cell is empty, so the row asks
    // for no change when the file is read back as a plan.
    if (!r.readable) {
      out += support::csvRecord({r.item.shown, r.version, "drawing", "", "", "", "unreadable", "", "", r.error});
      continue;
    }
    for (const NameRow& row : r.rows)
      if (kept(row, missingOnly))
        out += support::csvRecord({r.item.shown, r.version, driver::nameKindWord(row.name.kind),
                                   recordText(row), support::codePageToUtf8(row.name.entry),
                                   support::codePageToUtf8(row.name.value), statusWord(row.status),
                                   row.where, support::codePageToUtf8(row.newValue), row.note});
  }
  return out;
}

// A JSON string of a UTF-8 text; a byte that is no part of valid UTF-8 (a host
// name may hold any bytes) is shown as U+FFFD.
std::string json(const std::string& text) {
  std::string out = "\"";
  // `at` moves inside the loop, by one byte or by a whole character.
  for (std::size_t at = 0; at < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[at]);
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out += escaped;
      } else {
        out += static_cast<char>(c);
      }
      ++at;
      continue;
    }
    // The lead byte gives the length: C3 means 2 and E2 means 3. A continuation byte standing
    // alone gives 0 and is treated as invalid.
    const std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = length > 0 && at + length <= text.size();
    for (std::size_t i = 1; valid && i < length; ++i) valid = (static_cast<uint8_t>(text[at + i]) & 0xC0) == 0x80;
    // Only one byte is skipped, so a good character after a broken one survives: C3 41 gives
    // U+FFFD and then A.
    if (!valid) {
      out += "\\ufffd";
      ++at;
      continue;
    }
    out.append(text, at, length);
    at += length;
  }
  return out + "\"";
}

std::string jsonReport(const std::vector<DrawingReport>& reports, bool missingOnly) {
  std::string out = "{\"drawings\": [";
  std::size_t unreadable = 0, missing = 0, listed = 0;
  for (const DrawingReport& r : reports) {
    std::string names;
    for (const NameRow& row : r.rows) {
      // Counted before the filter, so the summary covers the whole set whatever is listed.
      missing += row.status == Status::missing;
      if (!kept(row, missingOnly)) continue;
      names += std::string(names.empty() ? "" : ",") + "\n    {\"kind\": " + json(driver::nameKindWord(row.name.kind)) +
               ", \"record\": " + std::to_string(row.name.record) +
               ", \"name\": " + json(support::codePageToUtf8(row.name.entry)) +
               ", \"stored\": " + json(support::codePageToUtf8(row.name.value)) +
               ", \"status\": " + json(row.status == Status::none ? "" : statusWord(row.status)) +
               ", \"found\": " + (row.status == Status::found ? json(row.where) : "null") + "}";
    }
    unreadable += !r.readable;
    // Unreadable drawings are not skipped, so their errors show under --missing too.
    if (r.readable && missingOnly && names.empty()) continue;
    // `listed` is 0 for the first object written, so commas stand only between objects.
    out += std::string(listed++ ? "," : "") + "\n  {\"drawing\": " + json(r.item.shown) + ", \"dos\": " + json(r.item.dos) +
           ", \"version\": " + (r.version.empty() ? "null" : json(r.version)) +
           ", \"readable\": " + (r.readable ? "true" : "false");
    if (!r.readable) out += ", \"error\": " + json(r.error);
    out += ", \"names\": [" + names + (names.empty() ? "" : "\n  ") + "]}";
  }
  out += std::string(listed ? "\n" : "") + "], \"summary\": {\"drawings\": " + std::to_string(reports.size()) +
         ", \"unreadable\": " + std::to_string(unreadable) + ", \"missing\": " + std::to_string(missing) + "}}\n";
  return out;
}

}  // namespace

// findColumns looks for drawing, kind, record, stored and new by these exact names; renaming one
// here alone would make new plans unreadable.
const char* const kPlanColumns[10] = {"drawing", "version", "kind", "record", "name",
                                      "stored",  "status",  "found", "new", "note"};

std::string formatReport(const std::vector<DrawingReport>& reports, Format format, bool missingOnly) {
  switch (format) {
    case Format::csv: return csvReport(reports, missingOnly);
    case Format::json: return jsonReport(reports, missingOnly);
    case Format::text: break;
  }
  return textReport(reports, missingOnly);
}

}  // namespace refs
