// Output streams whose writing to the file runs on a worker thread once the file
// has its first MiB. The stream's own buffer is then handed over in chunks of 64
// KiB, at most four of them waiting, so the caller goes on encoding while the
// system copies the data into the file; reads, seeks to the end and the close
// first wait for every chunk handed over.
//
// A read does not wait for the worker: it reads the file and lays over it the
// chunks not yet written and the one being filled, so it sees every byte handed
// to the stream. A small write away from the end of the data (the writer's
// rewrite of a record it wrote earlier) goes into the chunk being filled when it
// falls inside it, and otherwise straight into the file, after the chunks that
// hold those bytes are written. Neither hands a chunk over, so a drawing of many
// block definitions, each of which rewrites its BLOCK record, costs no more per
// byte than any other.
// A failed write is kept and makes every later call of the stream fail, the close
// included, so no failure goes unreported. The worker also asks the system every
// 4 MiB to start writing the file to the disk, and every 16 MiB a second thread
// syncs what the file holds so far (fdatasync), while the writing goes on. Writing
// started early is not yet durable: on a disk whose cache must be flushed, the
// fsync before the replacement would otherwise still wait for most of a large
// file. With the early syncs it waits for the last few MiB only. A failed early
// sync is kept like a failed write, and the close waits for a sync in flight.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host_fs.h"
#include "platform/last_error.h"
#include "platform/open_file.h"
#include "platform/owned_files.h"
#include "platform/per_process.h"
#include "platform/resolve.h"
#include "platform/thread_pools.h"

namespace platform {
namespace {

// The first MiB of a file is written directly: a small file is done before
// handing it over would pay, and its writer's seeks would wait for the worker.
constexpr int64_t kDirectBytes = 1 << 20;
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kMaxWaiting = 4;
constexpr int64_t kWritebackStep = 4 << 20;
constexpr int64_t kEarlySyncStep = 16 << 20;
// A write away from the end of the data up to this size is written in place; a
// larger one starts a chunk of its own.
constexpr std::size_t kPatchBytes = 4096;
// The bytes of the last read of the file are kept, up to date with every write:
// the writer reads a record back, rewrites it and goes on at the end, and its
// stream reads the block of the record again at each step. Small rewrites inside
// them wait there until the kept bytes are given up, settled or closed.
constexpr std::size_t kKeptReadBytes = 8192;
// A read that the chunks or the kept bytes answer gives at most this much (the
// stream asks again for more): the stream's seek reads
// a whole buffer before the position it seeks to and goes on with a seek when it
// gets less, as after a seek to the end of the data before the next write.
constexpr std::size_t kMemoryReadBytes = 512;

int syncData(int fd) {
  if (host::syncDescriptorData(fd)) return 0;
  return errno != 0 ? errno : EIO;
}

// What syncs a file early; tests put a function of their own in its place.
std::atomic<EarlySync> gEarlySync{syncData};

struct Chunk {
  std::unique_ptr<char[]> data{new char[kChunkSize]};
  std::size_t size = 0;
  int64_t offset = 0;
};

// One output file. The caller's thread fills `filling` and moves it to the
// worker; the members under "shared" are guarded by the worker's mutex.
struct Output {
  explicit Output(int descriptor) : fd(descriptor) {}
  int fd;
  std::FILE* stream = nullptr;
  int64_t position = 0;  // the stream's position as the caller sees it
  int64_t handed = 0;    // bytes the stream has handed over so far
  std::unique_ptr<Chunk> filling;
  int64_t dataEnd = 0;   // where the next write in sequence goes (end of the last chunk)
  int64_t size = 0;      // the file's size once every byte handed to the stream is in it
  // The output's bytes [keptAt, keptAt + keptSize) as they stand now; those of
  // [dirtyFrom, dirtyTo) are not yet in the file nor in a chunk.
  std::unique_ptr<char[]> kept{new char[kKeptReadBytes]};
  int64_t keptAt = 0;
  std::size_t keptSize = 0;
  int64_t dirtyFrom = 0;
  int64_t dirtyTo = 0;
  // shared
  std::vector<std::unique_ptr<Chunk>> spare;
  std::vector<const Chunk*> pending;  // handed over and not yet written, in that order
  std::size_t waiting = 0;
  bool syncing = false;  // an early sync of the file is queued or running
  int error = 0;
  // the worker's own
  int64_t sinceWriteback = 0;
  int64_t sinceEarlySync = 0;
};

// Writes n bytes at the offset; 0, or the error that stopped it.
int writeAll(int fd, const char* data, std::size_t n, int64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    const int64_t written =
        currentHost().writeAt(fd, data + done, n - done, offset + static_cast<int64_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

class Worker {
 public:
  static PerProcess<Worker>& pool() {
    static PerProcess<Worker> worker;
    return worker;
  }
  static Worker& instance() { return pool().get(); }

  // Keeps an error of the caller's own direct write.
  void keep(Output& out, int error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (out.error == 0) out.error = error;
  }

  void hand(Output& out, std::unique_ptr<Chunk> chunk) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return out.waiting < kMaxWaiting; });
    ++out.waiting;
    out.pending.push_back(chunk.get());
    jobs_.push_back({&out, std::move(chunk)});
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    work_.notify_one();
  }

  // A chunk to fill: a spare one, or a new one (at most kMaxWaiting + 1 exist, as
  // hand waits while kMaxWaiting are handed over).
  std::unique_ptr<Chunk> take(Output& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (out.spare.empty()) return std::make_unique<Chunk>();
    std::unique_ptr<Chunk> chunk = std::move(out.spare.back());
    out.spare.pop_back();
    chunk->size = 0;
    return chunk;
  }

  // Waits until every chunk of the output is written; its kept error, or 0.
  int settle(Output& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return out.waiting == 0; });
    return out.error;
  }

  // As settle, and no early sync of the file is in flight: the descriptor may be
  // closed and the output deleted.
  int quiesce(Output& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return out.waiting == 0 && !out.syncing; });
    return out.error;
  }

  int error(Output& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    return out.error;
  }

  // The chunks handed over and not yet written, oldest first; the kept error, or
  // 0. Only the caller's thread reuses a chunk (take), so they stay valid while it
  // reads them; the worker only reads them too.
  int pendingChunks(Output& out, std::vector<const Chunk*>& chunks) {
    std::lock_guard<std::mutex> lock(mutex_);
    chunks = out.pending;
    return out.error;
  }

  // Waits until no chunk handed over holds a byte of [from, to); the kept error,
  // or 0.
  int settleRange(Output& out, int64_t from, int64_t to) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] {
      return std::none_of(out.pending.begin(), out.pending.end(), [&](const Chunk* c) {
        return c->offset < to && from < c->offset + static_cast<int64_t>(c->size);
      });
    });
    return out.error;
  }

  // Every chunk handed over is written and the thread has ended; a later hand
  // starts it again.
  void finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    syncWork_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (syncThread_.joinable()) syncThread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }

 private:
  struct Job {
    Output* out;
    std::unique_ptr<Chunk> chunk;
  };

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      Output& out = *job.out;
      const bool failed = out.error != 0;
      lock.unlock();
      const int error = failed ? 0 : writeAll(out.fd, job.chunk->data.get(), job.chunk->size, job.chunk->offset);
      // Only the worker uses sinceWriteback; the descriptor stays open until the
      // last chunk is accounted for below.
      out.sinceWriteback += static_cast<int64_t>(job.chunk->size);
      out.sinceEarlySync += static_cast<int64_t>(job.chunk->size);
      if (out.sinceWriteback >= kWritebackStep) {
        out.sinceWriteback = 0;
        currentHost().startWriteback(out.fd);
      }
      lock.lock();
      if (error != 0 && out.error == 0) out.error = error;
      if (out.sinceEarlySync >= kEarlySyncStep) startEarlySync(out);
      out.pending.erase(std::find(out.pending.begin(), out.pending.end(), job.chunk.get()));
      out.spare.push_back(std::move(job.chunk));
      --out.waiting;
      done_.notify_all();
    }
  }

  // Under the mutex. One early sync per file at a time: while one is in flight,
  // the next starts with the chunk after it ended and covers all written since.
  void startEarlySync(Output& out) {
    if (out.syncing || out.error != 0) return;
    out.sinceEarlySync = 0;
    out.syncing = true;
    syncJobs_.push_back(&out);
    if (!syncThread_.joinable()) syncThread_ = std::thread([this] { runSyncs(); });
    syncWork_.notify_one();
  }

  void runSyncs() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      syncWork_.wait(lock, [this] { return stopping_ || !syncJobs_.empty(); });
      if (syncJobs_.empty()) return;
      Output& out = *syncJobs_.front();
      syncJobs_.pop_front();
      lock.unlock();
      // The close waits for `syncing` to clear, so the descriptor stays open.
      const int error = gEarlySync.load()(out.fd);
      lock.lock();
      if (error != 0 && out.error == 0) out.error = error;
      out.syncing = false;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::condition_variable syncWork_;
  std::deque<Job> jobs_;
  std::deque<Output*> syncJobs_;
  std::thread thread_;
  std::thread syncThread_;
  bool stopping_ = false;
};

// Writes the kept bytes not yet in the file, once no chunk handed over holds any
// of them (the kept bytes are newer); the kept error, or 0.
int flushKept(Output& out) {
  if (out.dirtyTo <= out.dirtyFrom) return 0;
  const int64_t from = out.dirtyFrom, to = out.dirtyTo;
  out.dirtyFrom = out.dirtyTo = 0;
  int error = Worker::instance().settleRange(out, from, to);
  if (error == 0)
    error = writeAll(out.fd, out.kept.get() + (from - out.keptAt), static_cast<std::size_t>(to - from), from);
  if (error != 0) Worker::instance().keep(out, error);
  return error;
}

// Hands the chunk being filled to the worker.
void handFilling(Output& out) {
  if (out.filling && out.filling->size > 0) Worker::instance().hand(out, std::move(out.filling));
}

// Every byte handed to the stream is in the file; the kept error, or 0.
int settle(Output& out) {
  flushKept(out);
  handFilling(out);
  return Worker::instance().settle(out);
}

// A failed call of the stream: -1 with errno set.
int fail(int error) {
  errno = error;
  return -1;
}

int64_t chunkEnd(const Chunk& c) { return c.offset + static_cast<int64_t>(c.size); }

// A small write away from the end of the data: into the chunk being filled when
// it lies inside it, else into the file once no chunk handed over holds those
// bytes. False when it is no such write.
bool patchInPlace(Output& out, const char* data, std::size_t n, int& error) {
  if (n > kPatchBytes || out.position == out.dataEnd) return false;
  const int64_t end = out.position + static_cast<int64_t>(n);
  if (out.filling) {
    const Chunk& c = *out.filling;
    if (out.position >= c.offset && end <= chunkEnd(c)) {
      std::memcpy(out.filling->data.get() + (out.position - c.offset), data, n);
      error = 0;
      return true;
    }
    if (out.position < chunkEnd(c) && c.offset < end) return false;
  }
  error = 0;
  if (out.position >= out.keptAt && end <= out.keptAt + static_cast<int64_t>(out.keptSize)) {
    out.dirtyFrom = out.dirtyTo > out.dirtyFrom ? std::min(out.dirtyFrom, out.position) : out.position;
    out.dirtyTo = std::max(out.dirtyTo, end);
    return true;  // noteWrite has put the bytes there
  }
  error = Worker::instance().settleRange(out, out.position, end);
  if (error == 0) error = writeAll(out.fd, data, n, out.position);
  if (error != 0) Worker::instance().keep(out, error);
  return true;
}

// Every write also goes into the kept bytes where it meets them, and may make the
// file longer.
void noteWrite(Output& out, const char* data, std::size_t n) {
  const int64_t end = out.position + static_cast<int64_t>(n);
  out.size = std::max(out.size, end);
  const int64_t keptEnd = out.keptAt + static_cast<int64_t>(out.keptSize);
  const int64_t from = std::max(out.position, out.keptAt);
  const int64_t to = std::min(end, keptEnd);
  if (from < to)
    std::memcpy(out.kept.get() + (from - out.keptAt), data + (from - out.position),
                static_cast<std::size_t>(to - from));
}

int64_t writeToOutput(void* cookie, const char* data, std::size_t n) {
  Output& out = *static_cast<Output*>(cookie);
  if (const int error = Worker::instance().error(out)) return fail(error);
  noteWrite(out, data, n);
  if (out.handed < kDirectBytes && !out.filling) {
    if (const int error = writeAll(out.fd, data, n, out.position)) {
      Worker::instance().keep(out, error);
      return fail(error);
    }
    out.handed += static_cast<int64_t>(n);
    out.position += static_cast<int64_t>(n);
    out.dataEnd = std::max(out.dataEnd, out.position);
    return static_cast<int64_t>(n);
  }
  if (int error = 0; patchInPlace(out, data, n, error)) {
    if (error != 0) return fail(error);
    out.position += static_cast<int64_t>(n);
    return static_cast<int64_t>(n);
  }
  out.handed += static_cast<int64_t>(n);
  std::size_t done = 0;
  while (done < n) {
    if (out.filling && chunkEnd(*out.filling) != out.position) handFilling(out);
    if (!out.filling) {
      out.filling = Worker::instance().take(out);
      out.filling->offset = out.position;
    }
    Chunk& c = *out.filling;
    const std::size_t part = std::min(n - done, kChunkSize - c.size);
    std::memcpy(c.data.get() + c.size, data + done, part);
    c.size += part;
    done += part;
    out.position += static_cast<int64_t>(part);
    out.dataEnd = out.position;
    if (c.size == kChunkSize) handFilling(out);
  }
  return static_cast<int64_t>(n);
}

// Lays the bytes of the chunk that fall in [from, from + n) over data.
void overlay(const Chunk& c, char* data, int64_t from, int64_t n) {
  const int64_t start = std::max(c.offset, from);
  const int64_t end = std::min(chunkEnd(c), from + n);
  if (start < end)
    std::memcpy(data + (start - from), c.data.get() + (start - c.offset), static_cast<std::size_t>(end - start));
}

// True when the chunks together hold every byte of [from, to).
bool covered(const std::vector<const Chunk*>& chunks, int64_t from, int64_t to) {
  for (bool found = true; from < to && found;) {
    found = false;
    for (const Chunk* c : chunks)
      if (c->offset <= from && from < chunkEnd(*c)) {
        from = chunkEnd(*c);
        found = true;
      }
  }
  return from >= to;
}

// The file's bytes with the chunks not yet written laid over them, oldest first
// and the chunk being filled last: what the file will hold. A chunk the worker
// finishes meanwhile is laid over all the same, so a read that meets its write
// half done still gives its bytes. The file is not read when the chunks hold the
// whole range.
int64_t readThroughChunks(Output& out, char* data, std::size_t n, bool& readFile) {
  std::vector<const Chunk*> chunks;
  if (const int error = Worker::instance().pendingChunks(out, chunks)) return fail(error);
  if (out.filling && out.filling->size > 0) chunks.push_back(out.filling.get());
  int64_t end = std::min(out.position + static_cast<int64_t>(n), out.size);
  int64_t got = 0;
  readFile = !covered(chunks, out.position, end);
  if (!readFile) end = std::min(end, out.position + static_cast<int64_t>(kMemoryReadBytes));
  if (readFile) {
    do {
      got = currentHost().readAt(out.fd, data, n, out.position);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return got;
  }
  const int64_t length = std::max(got, end - out.position);
  // Past the file's end, bytes no chunk holds are a gap the file will read as zeros.
  if (readFile && length > got) std::memset(data + got, 0, static_cast<std::size_t>(length - got));
  for (const Chunk* c : chunks) overlay(*c, data, out.position, length);
  const int64_t from = std::max(out.position, out.keptAt);
  const int64_t to = std::min(out.position + length, out.keptAt + static_cast<int64_t>(out.keptSize));
  if (from < to)
    std::memcpy(data + (from - out.position), out.kept.get() + (from - out.keptAt), static_cast<std::size_t>(to - from));
  return length;
}

int64_t readFromOutput(void* cookie, char* data, std::size_t n) {
  Output& out = *static_cast<Output*>(cookie);
  if (const int error = Worker::instance().error(out)) return fail(error);
  const int64_t keptEnd = out.keptAt + static_cast<int64_t>(out.keptSize);
  if (out.position >= out.keptAt && out.position < keptEnd) {
    const std::size_t part = static_cast<std::size_t>(
        std::min({keptEnd - out.position, static_cast<int64_t>(n), static_cast<int64_t>(kMemoryReadBytes)}));
    std::memcpy(data, out.kept.get() + (out.position - out.keptAt), part);
    out.position += static_cast<int64_t>(part);
    return static_cast<int64_t>(part);
  }
  bool readFile = false;
  const int64_t got = readThroughChunks(out, data, n, readFile);
  if (got <= 0 || !readFile) {
    if (got > 0) out.position += got;
    return got;
  }
  if (const int error = flushKept(out)) return fail(error);
  out.keptAt = out.position;
  out.keptSize = std::min(static_cast<std::size_t>(got), kKeptReadBytes);
  std::memcpy(out.kept.get(), data, out.keptSize);
  out.position += got;
  return got;
}

int seekOutput(void* cookie, int64_t* offset, int whence) {
  Output& out = *static_cast<Output*>(cookie);
  int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = out.position;
  } else if (whence == SEEK_END) {
    if (const int error = settle(out)) return fail(error);
    HostFileInfo info;
    if (currentHost().infoOf(out.fd, info) != 0) return -1;
    base = info.size;
  } else if (whence != SEEK_SET) {
    return fail(EINVAL);
  }
  const int64_t target = base + *offset;
  if (target < 0) return fail(EINVAL);
  out.position = target;
  *offset = target;
  return 0;
}

// The open write-behind streams (used on the caller's thread only).
std::map<std::FILE*, Output*>& openOutputs() {
  static std::map<std::FILE*, Output*> outputs;
  return outputs;
}

int closeOutput(void* cookie) {
  std::unique_ptr<Output> out(static_cast<Output*>(cookie));
  openOutputs().erase(out->stream);
  flushKept(*out);
  handFilling(*out);
  const int error = Worker::instance().quiesce(*out);
  const int closed = currentHost().close(out->fd);
  if (error != 0) return fail(error);
  return closed;
}

}  // namespace

void finishWriteBehindThreads() { Worker::pool().finishOwn(); }

std::FILE* openWriteBehindStream(const char* dosName) {
  const std::string path = resolveForCreate(dosName);
  if (path.empty()) return nullptr;
  Host& host = currentHost();
  // A file this process owns is written through its own descriptor, never by
  // opening its name again.
  int fd = owned::duplicate(path);
  if (fd >= 0 && host.resize(fd, 0) != 0) {
    noteError(errno);
    host.close(fd);
    return nullptr;
  }
  if (fd < 0) {
    resolve::beforeChange(path);
    fd = host.open(path, kOpenReadWrite | kOpenCreate | kOpenTruncate, 0666);
    if (fd < 0) {
      noteError(errno);
      return nullptr;
    }
    resolve::noteAdded(path);
  }
  // A host whose C library makes no streams over calls writes the file directly.
  if (std::FILE* own = host.descriptorStream(fd, "w+b", true)) return own;
  HostFileInfo info;
  // A device (\DEV\FULL, \DEV\NULL) is written directly.
  if (host.infoOf(fd, info) != 0 || info.kind != HostKind::regular)
    return host::streamOver(fd, "w+b", true);
  auto* out = new Output(fd);
  // Only the caller's thread uses the stream (the worker sees chunks only), so
  // the C library need not lock it at every call.
  std::FILE* stream = host.makeStream(
      out, HostStreamCalls{readFromOutput, writeToOutput, seekOutput, closeOutput}, "w+b", true);
  if (stream == nullptr) {
    host.close(fd);
    delete out;
    return nullptr;
  }
  out->stream = stream;
  openOutputs()[stream] = out;
  return stream;
}

EarlySync replaceEarlySync(EarlySync sync) {
  return gEarlySync.exchange(sync != nullptr ? sync : syncData);
}

int settleStream(std::FILE* stream) {
  if (stream == nullptr || std::fflush(stream) != 0) return -1;
  const auto found = openOutputs().find(stream);
  if (found == openOutputs().end()) return 0;
  if (const int error = settle(*found->second)) return fail(error);
  return 0;
}

}  // namespace platform
