// Start and shutdown of the drawing file library, with the pointers to the
// library's shared records that the copy pass borrows for the run.
#include "driver/library_start.h"

#include "dwg/tables.h"

namespace driver {
namespace {

constexpr int16_t kPageCount = 4;
constexpr int16_t kPageSize = 4096;
constexpr int16_t kBufferCount = 1;
constexpr int16_t kBufferSize = 8192;

SharedRecords shared;
bool shutDown = false;

}  // namespace

const SharedRecords& sharedRecords() { return shared; }

int16_t startLibrary() {
  shutDown = false;
  int16_t started =
      dwg::initLibrary(kPageCount, kPageSize, kBufferCount, kBufferSize, &shared.header,
                       &shared.entity, &shared.entityData, &shared.extendedDataItem,
                       &shared.tableEntry, &shared.drawingInfoTable);
  if (!started) return 0;
  dwg::installReaderOps();
  dwg::installWriterOps();
  return 1;
}

void stopLibrary() {
  if (shutDown) return;
  shutDown = true;
  dwg::shutdownLibrary();
  shared = SharedRecords{};
}

int32_t styleEntryCount(const dwg::DrawingInfo& info) {
  return info.entryCounts[dwg::entryCountSlot(dwg::Table::Style)];
}
int32_t blockEntryCount(const dwg::DrawingInfo& info) {
  return info.entryCounts[dwg::entryCountSlot(dwg::Table::Block)];
}

}  // namespace driver
