// Paged file reader: buffered random access to input drawings through a pool of
// fixed-size pages shared by all open files, and the pool of output stream buffers.
#pragma once

#include <cstdint>

namespace dwg {

struct PagedFile {
  int32_t diskPosition;
  int32_t pagePosition;
  int16_t handle;  // operating-system handle; -1 = slot free
  int16_t available;
  int16_t pageLength;
  uint8_t* cursor;
  uint8_t* pageStart;
  uint16_t atEnd;
  uint16_t mode;  // 1 reading, 2 writing
  int16_t pageIndex;
  int64_t fileSize;  // size of the file when it was opened (bounds checks of the readers)
};
constexpr int kPagedFileSlots = 20;

bool pagePoolCreate(int16_t pageCount, uint16_t pageSize);
void pagePoolDestroy();
PagedFile* pagedOpen(const char* path, const char* mode);
int pagedClose(PagedFile* file);
int pagedSeek(PagedFile* file, int32_t offset, int whence);
uint16_t pagedRead(void* buffer, uint16_t size, uint16_t count, PagedFile* file);
uint8_t pagedGetc(PagedFile* file);
int32_t pagedTell(PagedFile* file);

bool bufferPoolCreate(uint16_t bufferCount, uint16_t bufferSize);
// Gives the first free buffer to the handle; nullptr when none is free.
uint8_t* bufferClaim(int16_t handle);
void bufferRelease(int16_t handle);
void bufferPoolDestroy();
uint16_t bufferPoolBufferSize();

}  // namespace dwg
