// Test fixtures of the library frame: a temporary directory, files written into
// it, the library started for one test, and a minimal drawing laid out byte by
// byte (a header image of the version's length with a consistent directory and
// no entities, tables or block definitions).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/versions.h"
#include "frame/library_state.h"
#include "header/directory.h"
#include "io/paged_file.h"
#include "temp_folder.h"

namespace frame {

class TempDir {
 public:
  TempDir() : path_(temp_folder::make("talviren-core-")) {}
  ~TempDir() { temp_folder::remove(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string p = file(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }

 private:
  std::string path_;
};

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void putWord(std::vector<uint8_t>& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void putLong(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t getWord(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
inline uint32_t getLong(const std::vector<uint8_t>& b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

inline void putDescriptor(std::vector<uint8_t>& b, dwg::Table t, uint16_t size, uint32_t count, uint32_t start) {
  auto at = static_cast<std::size_t>(dwg::descriptorOffset(t));
  putWord(b, at, size);
  putLong(b, at + 2, count);
  putLong(b, at + 6, start);
}

// Entities start of a minimal drawing: right after the header image ("AC1009":
// after the entities start sentinel too).
inline uint32_t minimalEntitiesStart(int version) {
  uint32_t image = static_cast<uint32_t>(dwg::kVersions[version].headerLength);
  return version == dwg::AC1009 ? image + 16 : image;
}

inline std::vector<uint8_t> minimalDrawing(int version) {
  uint32_t start = minimalEntitiesStart(version);
  std::vector<uint8_t> b(start, 0);
  std::memcpy(b.data(), dwg::kVersions[version].text, 6);
  putWord(b, 0x11, static_cast<uint16_t>(dwg::kVersions[version].headerLevel));
  for (std::size_t at : {0x14, 0x18, 0x1C, 0x24}) putLong(b, at, start);
  putLong(b, 0x20, 0x40000000);
  putLong(b, 0x28, 0x80000000);
  for (int i = 0; i < dwg::kTableCount; ++i) {
    auto t = static_cast<dwg::Table>(i);
    if (dwg::tablePresent(static_cast<int16_t>(version), t))
      putDescriptor(b, t, dwg::recordSizeOf(static_cast<int16_t>(version), t), 0, start);
  }
  return b;
}

// The library started with the given pools for one test, shut down after it.
struct LibraryRun {
  explicit LibraryRun(int16_t pageCount = 4, int16_t pageSize = 4096, int16_t bufferCount = 1,
                      int16_t bufferSize = 8192) {
    dwg::failAllocationAfter(-1);
    ok = dwg::initLibrary(pageCount, pageSize, bufferCount, bufferSize, &header, &entity, &entityData,
                          &extendedDataItem, &tableEntry, &infoTable) == 1;
    dwg::installReaderOps();
    dwg::installWriterOps();
  }
  ~LibraryRun() {
    for (dwg::DrawingHandle h = 1; h < dwg::kHandleSlots; ++h) {
      dwg::DrawingRecord* d = dwg::drawingRecord(h);
      if (d && d->reader) dwg::closeDrawing(h);
    }
    dwg::shutdownLibrary();
  }
  bool ok = false;
  dwg::HeaderRecord* header = nullptr;
  dwg::EntityRecord* entity = nullptr;
  dwg::EntityData* entityData = nullptr;
  dwg::ExtendedDataItem* extendedDataItem = nullptr;
  dwg::TableEntry* tableEntry = nullptr;
  dwg::DrawingInfo** infoTable = nullptr;
};

inline int handlesInUse() {
  int n = 0;
  for (dwg::DrawingHandle h = 1; h < dwg::kHandleSlots; ++h) n += dwg::drawingRecord(h) != nullptr;
  return n;
}

}  // namespace frame
