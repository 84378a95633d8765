// Files this process makes as its own: created exclusively, given the model's
// permissions before anything is written, and marked by an advisory lock held on
// a descriptor kept open until the file is released. A run tells a leftover of an
// earlier run (no lock held) from the file of a run still at work (locked) by
// asking for the lock itself.
#include "platform/owned_files.h"

#include <cerrno>
#include <map>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/last_error.h"
#include "platform/per_process.h"
#include "platform/resolve.h"

namespace platform {
namespace {

struct Owned {
  int fd;
  uint64_t device;
  uint64_t inode;
};

// The owned files by host path. A forked process closes the descriptors it
// inherits at once (the handler below, which only closes) and drops the copied
// entries at its first use, so a worker never holds its parent's files.
struct Registry {
  std::map<std::string, Owned> files;
  unsigned forkDepth = 0;
};
Registry& kept() {
  static Registry files;
  return files;
}
void closeInherited() {
  for (const auto& [path, file] : kept().files) currentHost().close(file.fd);
}
Registry& registry() {
  static const bool handled = (currentHost().onEveryFork(closeInherited), true);
  static_cast<void>(handled);
  Registry& files = kept();
  if (files.forkDepth != gForkDepth) {
    files.files.clear();
    files.forkDepth = gForkDepth;
  }
  return files;
}

bool sameFile(const HostFileInfo& a, const HostFileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Closes a descriptor without losing the errno of what failed before.
void closeKeepingError(int fd) {
  const int saved = errno;
  currentHost().close(fd);
  errno = saved;
}

enum class Lock { taken, held, unsupported };
Lock lockFile(int fd) {
  if (currentHost().lockAlone(fd) == 0) return Lock::taken;
  return errno == EWOULDBLOCK ? Lock::held : Lock::unsupported;
}

// Removes an entry, recorded in the kept listings; 0 or -1 with errno.
int removeRecorded(const std::string& path) {
  resolve::beforeChange(path);
  if (currentHost().remove(path) != 0) return -1;
  resolve::noteRemoved(path);
  return 0;
}

// What became of an entry that stands under the name to be created.
enum class Standing { removed, inUse, unknown, failed };

// A regular file is removed only while this process holds its lock and the name
// still holds it, so a run at work on it keeps it.
Standing clearRegularFile(const std::string& path, const HostFileInfo& seen) {
  Host& host = currentHost();
  const int fd = host.open(path, kOpenRead | kOpenNoFollow | kOpenNoBlock, 0);
  if (fd < 0) return errno == ENOENT ? Standing::removed : Standing::failed;
  HostFileInfo opened, now;
  Standing result = Standing::removed;  // replaced meanwhile: look again
  if (host.infoOf(fd, opened) == 0 && sameFile(opened, seen)) {
    const Lock lock = lockFile(fd);
    if (lock != Lock::taken)
      result = lock == Lock::held ? Standing::inUse : Standing::unknown;
    else if (host.infoAt(path, now, false) == 0 && sameFile(now, seen) && removeRecorded(path) != 0)
      result = Standing::failed;
  }
  closeKeepingError(fd);
  return result;
}

Standing clearStanding(const std::string& path) {
  HostFileInfo seen;
  if (currentHost().infoAt(path, seen, false) != 0)
    return errno == ENOENT ? Standing::removed : Standing::failed;
  switch (seen.kind) {
    case HostKind::directory:
      errno = EISDIR;
      return Standing::failed;
    case HostKind::regular:
      return clearRegularFile(path, seen);
    case HostKind::link:
    case HostKind::other:
      break;
  }
  // A symbolic link, device, pipe or socket: the entry itself goes.
  if (removeRecorded(path) == 0 || errno == ENOENT) return Standing::removed;
  return Standing::failed;
}

// The model's permission bits, group and owner, as far as this user may give
// them. Without the group, the group bits keep only what the model gives
// everyone, so the user's own group gains nothing the model did not allow it.
void takeModel(int fd, const std::string& modelPath) {
  Host& host = currentHost();
  HostFileInfo model;
  if (modelPath.empty() || host.infoAt(modelPath, model, true) != 0) return;
  uint32_t mode = model.permissions & 0777;
  const uint32_t unchanged = static_cast<uint32_t>(-1);
  if (host.setOwner(fd, model.owner, model.group) != 0 &&
      host.setOwner(fd, unchanged, model.group) != 0) {
    const uint32_t groupBits = (mode >> 3) & mode & 07;
    mode = (mode & ~070u) | (groupBits << 3);
  }
  host.setPermissions(fd, mode);
}

// Creates the file at `path` exclusively (mode 0600); -1 with errno (EEXIST: an
// entry stands there).
int createExclusive(const std::string& path) {
  resolve::beforeChange(path);
  const int fd =
      currentHost().open(path, kOpenReadWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0600);
  if (fd >= 0) resolve::noteAdded(path);
  return fd;
}

OwnedFile keep(const std::string& path, int fd, const std::string& modelPath) {
  Host& host = currentHost();
  // Another run that met the file before its lock was taken may hold it now, or
  // may have taken it for a leftover and removed it: the name is then that
  // run's, and the file is left to it.
  const bool held = lockFile(fd) == Lock::held;
  HostFileInfo info, now;
  if (host.infoOf(fd, info) != 0) {
    closeKeepingError(fd);
    return OwnedFile::failed;
  }
  if (held || host.infoAt(path, now, false) != 0 || !sameFile(info, now)) {
    host.close(fd);
    return OwnedFile::inUse;
  }
  takeModel(fd, modelPath);
  registry().files[path] = Owned{fd, info.device, info.inode};
  return OwnedFile::created;
}

}  // namespace

namespace owned {

int duplicate(const std::string& hostPath) {
  const auto found = registry().files.find(hostPath);
  if (found == registry().files.end()) return -1;
  return currentHost().duplicate(found->second.fd);
}

bool holdsOwn(const std::string& hostPath) {
  const auto found = registry().files.find(hostPath);
  if (found == registry().files.end()) return true;
  HostFileInfo now;
  if (currentHost().infoAt(hostPath, now, false) != 0) return false;
  return now.device == found->second.device && now.inode == found->second.inode;
}

void release(const std::string& hostPath) {
  Registry& all = registry();
  const auto found = all.files.find(hostPath);
  if (found == all.files.end()) return;
  currentHost().close(found->second.fd);
  all.files.erase(found);
}

}  // namespace owned

// The failure of createOwnedFile, its reason kept as the layer's last error.
OwnedFile failure() {
  noteError(errno);
  return OwnedFile::failed;
}

OwnedFile createOwnedFile(const char* dosName, const char* modelDosName) {
  const std::string modelPath = modelDosName ? resolveExisting(modelDosName) : std::string();
  // A few rounds: a removed leftover may be followed by another entry at once.
  for (int round = 0; round < 4; ++round) {
    const std::string path = resolveForCreate(dosName);
    if (path.empty()) {
      errno = ENOENT;
      return failure();
    }
    // A name this process owns already is made afresh: its earlier file of that
    // name is no longer at work (the batch puts a new copy in place before it
    // makes the next one of the same name).
    owned::release(path);
    const int fd = createExclusive(path);
    if (fd >= 0) {
      const OwnedFile kept = keep(path, fd, modelPath);
      return kept == OwnedFile::failed ? failure() : kept;
    }
    if (errno != EEXIST) return failure();
    switch (clearStanding(path)) {
      case Standing::removed:
        continue;
      case Standing::inUse:
        return OwnedFile::inUse;
      case Standing::unknown:
        return OwnedFile::unknown;
      case Standing::failed:
        return failure();
    }
  }
  errno = EEXIST;
  return failure();
}

void releaseOwnedFile(const char* dosName) {
  const std::string path = resolveForCreate(dosName);
  if (!path.empty()) owned::release(path);
}

}  // namespace platform
