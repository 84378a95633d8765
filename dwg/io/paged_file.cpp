// The page pool and the paged input files: page binding with the use-stamp
// replacement order, seek, read, byte fetch, tell and close.
#include "io/paged_file.h"

#include <cstring>

#include "io/allocation.h"
#include "platform/dos.h"

namespace dwg {
namespace {

struct PagePool {
  Page* pages = nullptr;
  int16_t pageCount = 0;
  uint16_t pageSize = 0;
  int32_t pageMask = 0;
  int32_t useClock = 0;
};

PagePool gPool;
PagedFile gFiles[kPagedFileSlots];

void freeSlot(PagedFile& f) {
  f = PagedFile{};
  f.handle = -1;
  f.pageIndex = -1;
}

void emptyPage(Page& p) {
  p.owner = -1;
  p.holder = -1;
  p.stamp = -1;
  p.length = 0;
  p.position = 0;
}

// The file has no page: it reads as if at the end of the file.
void unpage(PagedFile& f) {
  f.pageIndex = -1;
  f.pageStart = f.cursor = nullptr;
  f.pageLength = f.available = 0;
  f.atEnd = 1;
}

void bind(PagedFile& f, int index) {
  Page& p = gPool.pages[index];
  p.stamp = gPool.useClock++;
  p.holder = f.handle;
  f.pageStart = f.cursor = p.data;
  f.pageLength = f.available = p.length;
  f.pageIndex = static_cast<int16_t>(index);
}

int findCached(const PagedFile& f) {
  for (int i = 0; i < gPool.pageCount; ++i) {
    const Page& p = gPool.pages[i];
    if (p.owner == f.handle && p.position == f.pagePosition) return i;
  }
  return -1;
}

// Among the unbound pages the one with the smallest stamp (never-used pages count
// as 0), the lowest index on a tie; -1 when every page is bound.
int chooseVictim() {
  int victim = -1;
  for (int i = 0; i < gPool.pageCount; ++i) {
    Page& p = gPool.pages[i];
    if (p.holder != -1) continue;
    if (p.stamp < 0) p.stamp = 0;
    if (victim < 0 || p.stamp < gPool.pages[victim].stamp) victim = i;
  }
  return victim;
}

// Reads the page at the file's page position from the disk. Positions before the
// start of the file are never read: such a page holds 0 bytes.
int16_t readPage(PagedFile& f, uint8_t* data) {
  if (f.pagePosition < 0) return 0;
  if (f.diskPosition != f.pagePosition && !platform::seekHandle(f.handle, f.pagePosition)) {
    f.diskPosition = -1;
    return 0;
  }
  int32_t got = platform::readHandle(f.handle, data, gPool.pageSize);
  if (got < 0 || got > gPool.pageSize) {
    f.diskPosition = -1;
    return 0;
  }
  f.diskPosition = f.pagePosition + got;
  return static_cast<int16_t>(got);
}

// Binds the page that holds the file's page position, from the cache or the disk.
void pagedLoad(PagedFile& f) {
  if (f.pageIndex >= 0) gPool.pages[f.pageIndex].holder = -1;
  f.pageIndex = -1;
  int hit = findCached(f);
  if (hit >= 0) {
    bind(f, hit);
    if (f.pageLength == 0) f.atEnd = 1;
    return;
  }
  int victim = chooseVictim();
  if (victim < 0) {
    unpage(f);
    return;
  }
  Page& p = gPool.pages[victim];
  p.length = readPage(f, p.data);
  p.owner = f.handle;
  p.position = f.pagePosition;
  bind(f, victim);
  f.atEnd = p.length == 0 ? 1 : 0;
}

Page* boundPage(PagedFile& f) { return f.pageIndex >= 0 ? &gPool.pages[f.pageIndex] : nullptr; }

// Moves to the next page when the bound one is used up; false at the end of the file.
bool refill(PagedFile& f) {
  if (f.available > 0) return true;
  f.pagePosition += f.pageLength;
  pagedLoad(f);
  return f.available > 0;
}

}  // namespace

bool pagePoolCreate(int16_t pageCount, uint16_t pageSize) {
  for (PagedFile& f : gFiles) freeSlot(f);
  pagePoolDestroy();
  bool powerOfTwo = pageSize != 0 && (pageSize & (pageSize - 1)) == 0;
  if (pageCount < 1 || !powerOfTwo || pageSize > 16384) return false;
  gPool.pages = static_cast<Page*>(libraryAlloc(sizeof(Page) * static_cast<std::size_t>(pageCount)));
  if (!gPool.pages) return false;
  for (int i = 0; i < pageCount; ++i) {
    Page& p = gPool.pages[i];
    emptyPage(p);
    p.data = newBuffer(pageSize);
    gPool.pageCount = static_cast<int16_t>(i + 1);
    if (!p.data) {
      pagePoolDestroy();
      return false;
    }
  }
  gPool.pageSize = pageSize;
  gPool.pageMask = static_cast<int32_t>(static_cast<int16_t>(~(pageSize - 1u)));
  gPool.useClock = 0;
  return true;
}

void pagePoolDestroy() {
  for (int i = 0; i < gPool.pageCount; ++i) deleteBuffer(gPool.pages[i].data);
  libraryFree(gPool.pages);
  gPool = PagePool{};
}

const Page* pagePoolPages() { return gPool.pages; }
int16_t pagePoolPageCount() { return gPool.pageCount; }

PagedFile* pagedOpen(const char* path, const char* mode) {
  PagedFile* f = nullptr;
  for (PagedFile& slot : gFiles) {
    if (slot.handle == -1) {
      f = &slot;
      break;
    }
  }
  // Output drawings are written through streams, so only reading is offered here.
  if (!f || !gPool.pages || !mode || mode[0] != 'r') return nullptr;
  int handle = platform::openRead(path);
  if (handle < 0) return nullptr;
  if (handle > INT16_MAX) {
    platform::closeHandle(handle);
    return nullptr;
  }
  freeSlot(*f);
  f->handle = static_cast<int16_t>(handle);
  f->mode = 1;
  f->fileSize = platform::handleSize(handle);
  pagedSeek(f, 0, 0);
  return f;
}

int pagedClose(PagedFile* file) {
  if (!file || file->handle == -1) return -1;
  for (int i = 0; i < gPool.pageCount; ++i) {
    if (gPool.pages[i].owner == file->handle) emptyPage(gPool.pages[i]);
  }
  int result = platform::closeHandle(file->handle);
  freeSlot(*file);
  return result;
}

int pagedSeek(PagedFile* file, int32_t offset, int whence) {
  if (!file || file->handle == -1) return 0;
  PagedFile& f = *file;
  int64_t target = offset;
  if (whence == 1) target += pagedTell(file);
  // A target outside the 32-bit range can only lie outside the file.
  if (target < INT32_MIN) target = INT32_MIN;
  if (target > INT32_MAX) target = INT32_MAX;
  auto t = static_cast<int32_t>(target);
  int64_t delta = target - f.pagePosition;
  bool served = f.pageIndex >= 0 && delta >= 0 && delta < f.pageLength;
  if (!served) {
    f.pagePosition = t & gPool.pageMask;
    pagedLoad(f);
    delta = target - f.pagePosition;
  }
  if (f.pageIndex < 0) return 0;  // no page: stays at the end
  f.cursor = f.pageStart + delta;
  f.available = static_cast<int16_t>(f.pageLength - delta);  // delta < pageSize
  f.atEnd = 0;
  return 0;
}

uint32_t pagedReadBytes(void* buffer, uint32_t size, PagedFile* file) {
  if (!file || file->handle == -1) return 0;
  PagedFile& f = *file;
  if (Page* p = boundPage(f)) ++p->stamp;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t remaining = size;
  while (remaining > 0 && !f.atEnd) {
    if (!refill(f)) break;
    auto chunk = static_cast<uint32_t>(f.available);
    if (chunk > remaining) chunk = remaining;
    std::memcpy(out, f.cursor, chunk);
    f.cursor += chunk;
    out += chunk;
    f.available = static_cast<int16_t>(f.available - chunk);
    remaining -= chunk;
  }
  return size - remaining;
}

uint32_t pagedReadAt(PagedFile* file, int32_t position, void* buffer, uint32_t size) {
  if (!file || file->handle == -1 || position < 0) return 0;
  PagedFile& f = *file;
  if (!platform::seekHandle(f.handle, position)) {
    f.diskPosition = -1;
    return 0;
  }
  const int32_t got = platform::readHandle(f.handle, buffer, size);
  f.diskPosition = got >= 0 ? position + got : -1;
  return got > 0 ? static_cast<uint32_t>(got) : 0;
}

uint16_t pagedRead(void* buffer, uint16_t size, uint16_t count, PagedFile* file) {
  pagedReadBytes(buffer, static_cast<uint32_t>(size) * count, file);
  return count;
}

uint8_t pagedGetc(PagedFile* file) {
  if (!file || file->handle == -1) return 0;
  PagedFile& f = *file;
  if (Page* p = boundPage(f)) ++p->stamp;
  if (!refill(f)) return 0;  // end of the file: the byte is meaningless
  --f.available;
  return *f.cursor++;
}

const uint8_t* pagedTake(PagedFile* file, uint32_t n) {
  const uint8_t* bytes = pagedPeek(file, n);
  if (!bytes) return nullptr;
  PagedFile& f = *file;
  ++gPool.pages[f.pageIndex].stamp;  // bound: pagedPeek gives bytes only then
  f.cursor += n;
  f.available = static_cast<int16_t>(f.available - n);
  return bytes;
}

void pagedConsume(PagedFile* file, uint32_t n) { pagedTake(file, n); }

int pagedOpenCount() {
  int n = 0;
  for (const PagedFile& f : gFiles) n += f.handle != -1;
  return n;
}

}  // namespace dwg
