// Starting and stopping the drawing file library for a run.
#pragma once

#include <cstdint>

#include "dwg/library.h"

namespace driver {

// The library's shared records, borrowed from initLibrary until the shutdown
// (all null while the library is not started).
struct SharedRecords {
  dwg::HeaderRecord* header = nullptr;
  dwg::EntityRecord* entity = nullptr;
  dwg::EntityData* entityData = nullptr;
  dwg::ExtendedDataItem* extendedDataItem = nullptr;
  dwg::TableEntry* tableEntry = nullptr;
  dwg::DrawingInfo** drawingInfoTable = nullptr;
};
const SharedRecords& sharedRecords();

// initLibrary with a page pool of 4 pages of 4096 bytes and a buffer pool of one
// buffer of 8192 bytes; on success installs the DWG reader and writer operations.
// 1 started, 0 failed.
int16_t startLibrary();
// Entries of the STYLE and BLOCK tables of an open drawing.
int32_t styleEntryCount(const dwg::DrawingInfo& info);
int32_t blockEntryCount(const dwg::DrawingInfo& info);

// shutdownLibrary, once per run: it is called after a failed start too, and a
// second call (a stop that already shut the library down) does nothing.
void stopLibrary();

}  // namespace driver
