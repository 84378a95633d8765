// What stands under a name, for the checks made before a drawing is replaced: a
// symbolic link is reported as such, never followed, and a regular file is
// read-only as the host shows DOS's read-only attribute (its owner's write bit
// clear) or when this user may not write it.
#include <cerrno>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace platform {

EntryKind entryKind(const char* dosName) {
  Host& host = currentHost();
  const std::string path = resolveExisting(dosName);
  HostFileInfo info;
  if (path.empty() || host.infoAt(path, info, false) != 0) return EntryKind::missing;
  if (info.kind == HostKind::link) return EntryKind::link;
  if (info.kind != HostKind::regular) return EntryKind::other;
  constexpr uint32_t kOwnerWrite = 0200;
  if ((info.permissions & kOwnerWrite) == 0) return EntryKind::readOnly;
  // A read-only file system refuses every change; that is reported where it fails.
  if (host.mayWrite(path) != 0 && (errno == EACCES || errno == EPERM)) return EntryKind::readOnly;
  return EntryKind::writable;
}

}  // namespace platform
