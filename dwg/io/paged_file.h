// The io part (dwg/io/): the paged file reader and the pool of output stream
// buffers (here), the bounds-checked cursors (io/cursor.h), the CRC (io/crc.h),
// the allocation seam (io/allocation.h) and the damage signal (io/damage.h). It
// is the ground of the library: it uses nothing of it but the public records.
//
// Paged file reader: buffered random access to input drawings through a pool of
// fixed-size pages shared by all open files, and the pool of output stream buffers.
//
// A read never delivers bytes from outside the valid bytes of a page, whatever the
// seek: a target before the start of the file or past its end finds the end of the
// file (at end set, nothing copied). When every page of the pool is bound to some
// other file, the file gets no page at all: it reads as if at the end of the file
// (nothing copied, at end set) until a later seek or read finds an unbound page.
#pragma once

#include <cstdint>

namespace dwg {

struct PagedFile {
  int32_t diskPosition;  // -1 when the operating system's file pointer is unknown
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

struct Page {
  uint8_t* data;
  int16_t owner;  // handle of the file whose bytes the page holds; -1 = empty
  int32_t position;
  int16_t length;
  int32_t stamp;   // -1 = never used
  int16_t holder;  // handle of the file that has the page bound; -1 = not bound
};

// Builds the pool (pageSize a power of two, 1..16384; pageCount at least 1) and
// frees every file slot. False when memory runs out or the sizes are unusable.
bool pagePoolCreate(int16_t pageCount, uint16_t pageSize);
void pagePoolDestroy();
// The pool's pages as they stand (for inspection), and their number.
const Page* pagePoolPages();
int16_t pagePoolPageCount();

PagedFile* pagedOpen(const char* path, const char* mode);
int pagedClose(PagedFile* file);
int pagedSeek(PagedFile* file, int32_t offset, int whence);
// Reads up to `size` bytes at `position` straight from the file, past the pages:
// they and the file's own position are left as they are (a read of 64 KiB or more
// passes by the handle's read buffer too). Returns the bytes read.
uint32_t pagedReadAt(PagedFile* file, int32_t position, void* buffer, uint32_t size);
uint16_t pagedRead(void* buffer, uint16_t size, uint16_t count, PagedFile* file);
// Like pagedRead, but returns the number of bytes that came.
uint32_t pagedReadBytes(void* buffer, uint32_t size, PagedFile* file);
uint8_t pagedGetc(PagedFile* file);
// The next n bytes of the file where the bound page holds them all, else null;
// nothing moves. Lets a reader decode in place what it would otherwise copy.
inline const uint8_t* pagedPeek(const PagedFile* file, uint32_t n) {
  if (!file || file->handle == -1 || file->pageIndex < 0 || file->available < 0) return nullptr;
  return n <= static_cast<uint32_t>(file->available) ? file->cursor : nullptr;
}
// Moves past n bytes that pagedPeek gave, exactly as pagedReadBytes of them would.
void pagedConsume(PagedFile* file, uint32_t n);
// pagedPeek and pagedConsume in one step: the next n bytes, moved past, where the
// bound page holds them all; else null and nothing moves.
const uint8_t* pagedTake(PagedFile* file, uint32_t n);
inline int32_t pagedTell(const PagedFile* file) {
  if (!file) return 0;
  return static_cast<int32_t>(file->pagePosition + (file->cursor - file->pageStart));
}
// Number of file slots in use.
int pagedOpenCount();

bool bufferPoolCreate(uint16_t bufferCount, uint16_t bufferSize);
// Gives the first free buffer to the handle; nullptr when none is free.
uint8_t* bufferClaim(int16_t handle);
void bufferRelease(int16_t handle);
void bufferPoolDestroy();
uint16_t bufferPoolBufferSize();

}  // namespace dwg
