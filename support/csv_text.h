// Comma-separated text as RFC 4180 has it: fields separated by commas, a field
// that holds a comma, a quote, a line end or a space at either end is quoted and
// its quotes doubled, records end with CR LF. The reader takes LF line ends too
// and one record per line: no name written here holds a line end, so a quoted
// field that runs past the end of its line is an error of that line, which keeps
// one broken line from swallowing the lines after it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace support {

std::string csvField(std::string_view text);
// The fields joined by commas, ended by CR LF.
std::string csvRecord(const std::vector<std::string>& fields);

struct CsvRecord {
  int line = 0;  // from 1
  std::vector<std::string> fields;
  std::string error;  // empty when the line is well formed
};

// The records of a text, blank lines left out; a UTF-8 byte order mark at the
// start is dropped.
std::vector<CsvRecord> readCsv(std::string_view text);

}  // namespace support
