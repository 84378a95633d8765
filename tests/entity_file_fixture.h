// Fixture of the file-level entity tests: an input drawing made of given bytes and
// directory values, registered in a handle slot of a started library (as
// openDrawing leaves one, without a header to read), so that readEntity walks a
// real file through the paged reader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/library_state.h"
#include "frame/parts.h"
#include "frame_fixture.h"
#include "io/allocation.h"
#include "io/paged_file.h"

namespace entity_test {

struct Sections {
  int32_t entitiesStart, entitiesEnd, blocksStart, extraStart;
};

class InputDrawing {
 public:
  InputDrawing(const frame::TempDir& dir, const std::vector<uint8_t>& bytes, int16_t version,
               const Sections& s) {
    dwg::LibraryState& L = dwg::lib();
    if (!L.readBuffer) L.readBuffer = dwg::newBuffer(dwg::kReadBufferCapacity);
    if (version == dwg::AC1009 && !L.inputExtendedData)
      L.inputExtendedData = dwg::newBuffer(dwg::kExtendedDataBufferSize);
    dwg::clearDamage();
    for (handle = 1; handle < dwg::kHandleSlots && L.drawings[handle]; ++handle) {
    }
    dwg::DrawingRecord* d = dwg::newDrawingRecord(handle);
    dwg::DrawingInfo* info = d->info = L.drawingInfo[handle] = dwg::newRecord<dwg::DrawingInfo>();
    info->version = version;
    d->reader = dwg::dwgReaderOps();
    d->input =
        dwg::pagedOpen(dir.write("in" + std::to_string(handle) + ".dwg", bytes).c_str(), "rb");
    d->dir.entitiesStart = s.entitiesStart;
    d->dir.entitiesEnd = s.entitiesEnd;
    d->dir.blocksStart = s.blocksStart;
    d->dir.extraStart = s.extraStart;
    // The block-definitions section runs to the end of the file.
    d->dir.blocksSize = static_cast<int32_t>(bytes.size()) - s.blocksStart;
  }
  ~InputDrawing() { dwg::closeDrawing(handle); }

  dwg::DrawingRecord& record() { return *dwg::drawingRecord(handle); }
  // Positions the reader inside the block-definitions section at a definition that
  // starts `offset` bytes into it.
  void seekBlocks(int32_t offset) {
    record().tables.blockEntityOffset = offset;
    dwg::seekBlockEntities(handle);
  }

  dwg::DrawingHandle handle = 0;
};

// Appends the bytes of a record; returns its position.
inline int32_t append(std::vector<uint8_t>& file, const std::vector<uint8_t>& record) {
  const auto at = static_cast<int32_t>(file.size());
  file.insert(file.end(), record.begin(), record.end());
  return at;
}

}  // namespace entity_test
