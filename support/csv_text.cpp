// Writing and reading RFC 4180 records.
#include "support/csv_text.h"

namespace support {
namespace {

// Turns field texts into quoted records and splits a text back into records, one physical line at
// a time. Writing runs from csvRecord through csvField, which asks needsQuotes whether a field can
// stand bare. Reading runs from readCsv, which cuts and numbers the lines, to splitLine, which
// fills the fields of one record or its error.
bool needsQuotes(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == ' ' || text.back() == ' ') return true;
  return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

// One line into fields; false with `error` set when it is not well formed.
bool splitLine(std::string_view line, std::vector<std::string>& fields, std::string& error) {
  std::size_t at = 0;
  for (;;) {
    std::string field;
    if (at < line.size() && line[at] == '"') {
      ++at;
      for (;;) {
        if (at >= line.size()) {
          error = "a quoted field has no closing quote on its line";
          return false;
        }
        if (line[at] == '"') {
          // A doubled quote stands for one quote and keeps the field open, so "a""b" reads as a"b;
          // a single quote closes it.
          if (at + 1 < line.size() && line[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += line[at++];
      }
      if (at < line.size() && line[at] != ',') {
        error = "text after the closing quote of a field";
        return false;
      }
    } else {
      const std::size_t end = line.find(',', at);
      field.assign(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
      if (field.find('"') != std::string::npos) {
        error = "a quote inside a field that is not quoted";
        return false;
      }
      at = end == std::string_view::npos ? line.size() : end;
    }
    fields.push_back(std::move(field));
    if (at >= line.size()) return true;
    // A line ending in a comma still gets its last, empty field: for `a,` the position becomes 2,
    // the length of the line, and the next round adds an empty text before returning.
    ++at;  // the comma
  }
}

}  // namespace

std::string csvField(std::string_view text) {
  if (!needsQuotes(text)) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string csvRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    record += csvField(fields[i]);
  }
  return record + "\r\n";
}

std::vector<CsvRecord> readCsv(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<CsvRecord> records;
  int line = 0;
  while (!text.empty()) {
    // Blank lines are counted before they are skipped, so record numbers match the lines of the
    // text.
    ++line;
    std::size_t end = text.find('\n');
    std::string_view content = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    if (content.empty()) continue;
    CsvRecord record;
    record.line = line;
    // The result can be ignored because the error text goes into the record, which is kept with
    // the fields read before the fault.
    splitLine(content, record.fields, record.error);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace support
