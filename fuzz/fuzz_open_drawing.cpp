// Fuzz target of the open path: the input is written to a file and opened as a
// drawing (version, directory and header variables) with small pages, then read
// again through the paged reader at positions taken from the input itself.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "frame/library_state.h"
#include "io/paged_file.h"

namespace {

std::string inputPath() {
  static const std::string path = "/tmp/talviren-fuzz-open-" + std::to_string(::getpid()) + ".dwg";
  return path;
}

void writeInput(const uint8_t* data, size_t size) {
  if (std::FILE* f = std::fopen(inputPath().c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// Seeks and reads driven by the input's own bytes, with results compared
// against the input.
void readAround(const uint8_t* data, size_t size) {
  dwg::PagedFile* f = dwg::pagedOpen(inputPath().c_str(), "rb");
  if (!f) return;
  uint8_t buffer[64];
  for (size_t i = 0; i + 5 <= size && i < 400; i += 5) {
    int32_t at = static_cast<int32_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16 | data[i + 3] << 24);
    dwg::pagedSeek(f, at, data[i] & 1);
    int32_t from = dwg::pagedTell(f);
    uint32_t got = dwg::pagedReadBytes(buffer, data[i + 4] % sizeof buffer, f);
    for (uint32_t k = 0; k < got; ++k) {
      if (from < 0 || static_cast<size_t>(from) + k >= size || buffer[k] != data[from + k]) __builtin_trap();
    }
  }
  dwg::pagedClose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeInput(data, size);
  dwg::HeaderRecord* header;
  dwg::EntityRecord* entity;
  dwg::EntityData* entityData;
  dwg::ExtendedDataItem* item;
  dwg::TableEntry* entry;
  dwg::DrawingInfo** table;
  if (!dwg::initLibrary(4, 16, 1, 512, &header, &entity, &entityData, &item, &entry, &table)) return 0;
  dwg::installReaderOps();
  dwg::installWriterOps();
  if (dwg::DrawingHandle h = dwg::openDrawing(inputPath().c_str())) dwg::closeDrawing(h);
  readAround(data, size);
  dwg::shutdownLibrary();
  return 0;
}
