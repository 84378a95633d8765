// Fuzz target of the table record codec: the first byte chooses the table and the
// version, the rest is one record of any size. A record that decodes is encoded
// at the writer's size; decoding and encoding that copy again must give the same
// bytes (a copy of a copy is the copy). A crash, a sanitizer report or an
// unstable copy is a finding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "format/table_layouts.h"
#include "tables/table_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  auto table = static_cast<dwg::Table>(data[0] % dwg::kEntryTableCount);
  auto version = static_cast<int16_t>((data[0] / dwg::kEntryTableCount) % dwg::kVersionCount);
  uint16_t recordSize = dwg::recordSizeOf(version, table);
  if (recordSize == 0) return 0;
  std::vector<uint8_t> record(data + 1, data + size);  // exactly the record's bytes

  static dwg::TableEntry entry;
  int32_t offset = 0;
  if (!dwg::decodeTableRecord(table, version, dwg::ReadCursor(record.data(), record.size()), entry, &offset))
    return 0;
  std::vector<uint8_t> first(recordSize), second(recordSize);
  if (!dwg::encodeTableRecord(table, version, entry, first.data(), first.size())) std::abort();
  if (!dwg::decodeTableRecord(table, version, dwg::ReadCursor(first.data(), first.size()), entry, &offset))
    std::abort();
  if (!dwg::encodeTableRecord(table, version, entry, second.data(), second.size())) std::abort();
  if (first != second) std::abort();
  return 0;
}
