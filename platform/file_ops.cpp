// Delete, rename, replacing rename, second name and sync. Delete and rename have
// DOS meaning: deleting a missing file fails, a rename never replaces an existing
// entry (a name that matches the source itself included). The replacing rename is
// POSIX rename(2): the target is replaced in one atomic step. A second name is a
// hard link, which never replaces an entry either.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/host_fs.h"
#include "platform/resolve.h"

namespace platform {
namespace {

// Rename that fails when the target exists, without a window in which another
// process could slip a file in (Linux's RENAME_NOREPLACE); where the system or the
// file system lacks it, a check just before the rename.
int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  struct stat info {};
  if (lstat(to.c_str(), &info) == 0) return -1;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

// A rename (replacing the target or not), recorded in the kept listings.
int renameRecorded(const std::string& from, const std::string& to, bool replace) {
  resolve::beforeChange(from);
  resolve::beforeChange(to);
  const int result = replace ? (rename(from.c_str(), to.c_str()) == 0 ? 0 : -1) : renameNoReplace(from, to);
  if (result == 0) {
    resolve::noteRemoved(from);
    resolve::noteAdded(to);
  }
  return result;
}

}  // namespace

int deleteFile(const char* dosName) {
  const std::string path = resolveExisting(dosName);
  if (path.empty() || host::kindOf(path) == host::Kind::directory) return -1;
  resolve::beforeChange(path);
  if (unlink(path.c_str()) != 0) return -1;
  resolve::noteRemoved(path);
  return 0;
}

int renameFile(const char* fromDosName, const char* toDosName) {
  const std::string from = resolveExisting(fromDosName);
  bool taken = false;
  const std::string to = resolve::resolveTarget(toDosName, taken);
  if (from.empty() || to.empty() || taken) return -1;
  return renameRecorded(from, to, false);
}

int replaceFile(const char* fromDosName, const char* toDosName) {
  const std::string from = resolveExisting(fromDosName);
  if (from.empty()) return -1;
  bool exists = false;
  const std::string to = resolve::resolveTarget(toDosName, exists);
  if (to.empty()) return -1;
  return renameRecorded(from, to, true);
}

int linkFile(const char* fromDosName, const char* toDosName) {
  const std::string from = resolveExisting(fromDosName);
  bool taken = false;
  const std::string to = resolve::resolveTarget(toDosName, taken);
  if (from.empty() || to.empty() || taken) return -1;
  resolve::beforeChange(to);
  // Flags 0: a symbolic link gets a second name itself, as a rename would move it.
  if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return -1;
  resolve::noteAdded(to);
  return 0;
}

int syncFile(const char* dosName) {
  const std::string path = resolveExisting(dosName);
  if (path.empty()) return -1;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  const bool fileSynced = host::syncDescriptor(fd);
  close(fd);
  if (!fileSynced) return -1;
  const int dirFd = open(host::parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return -1;
  const bool dirSynced = host::syncDescriptor(dirFd);
  close(dirFd);
  return dirSynced ? 0 : -1;
}

}  // namespace platform
