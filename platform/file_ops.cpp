// Delete, rename, replacing rename, second name and sync. Delete and rename have
// DOS meaning: deleting a missing file fails, a rename never replaces an existing
// entry (a name that matches the source itself included). The replacing rename is
// the host's rename: the target is replaced in one atomic step. A second name is a
// hard link, which never replaces an entry either. An own file is renamed or
// deleted only while its name still holds it, and released when it goes.
#include <cerrno>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host_fs.h"
#include "platform/owned_files.h"
#include "platform/resolve.h"

namespace platform {
namespace {

// A rename (replacing the target or not), recorded in the kept listings.
int renameRecorded(const std::string& from, const std::string& to, bool replace) {
  // An own file whose name another program has taken over is not moved.
  if (!owned::holdsOwn(from)) {
    errno = EEXIST;
    return -1;
  }
  resolve::beforeChange(from);
  resolve::beforeChange(to);
  Host& host = currentHost();
  const int result =
      (replace ? host.rename(from, to) : host.renameNoReplace(from, to)) == 0 ? 0 : -1;
  if (result == 0) {
    resolve::noteRemoved(from);
    resolve::noteAdded(to);
    owned::release(from);
  }
  return result;
}

}  // namespace

int deleteFile(const char* dosName) {
  const std::string path = resolveExisting(dosName);
  if (path.empty() || host::kindOf(path) == host::Kind::directory) return -1;
  if (!owned::holdsOwn(path)) {
    errno = EEXIST;
    return -1;
  }
  resolve::beforeChange(path);
  if (currentHost().remove(path) != 0) return -1;
  resolve::noteRemoved(path);
  owned::release(path);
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
  // A symbolic link gets a second name itself, as a rename would move it.
  if (currentHost().link(from, to) != 0) return -1;
  resolve::noteAdded(to);
  return 0;
}

int syncFile(const char* dosName) {
  const std::string path = resolveExisting(dosName);
  if (path.empty()) return -1;
  Host& host = currentHost();
  const int fd = host.open(path, kOpenRead | kOpenNoBlock, 0);
  if (fd < 0) return -1;
  const bool fileSynced = host::syncDescriptor(fd);
  host.close(fd);
  if (!fileSynced) return -1;
  const int dirFd = host.open(host::parentOf(path), kOpenRead | kOpenDirectory, 0);
  if (dirFd < 0) return -1;
  const bool dirSynced = host::syncDescriptor(dirFd);
  host.close(dirFd);
  return dirSynced ? 0 : -1;
}

}  // namespace platform
