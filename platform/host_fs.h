// Host file system primitives of the DOS layer: directory listings, entry kinds and
// host path text. Internal to platform/.
#pragma once

#include <string>
#include <vector>

namespace platform::host {

// Names of a directory's entries in byte order, without "." and "..". Empty when
// the directory cannot be read.
std::vector<std::string> listDirectory(const std::string& dir);

// How many times the host failed to give a folder's entries or the current
// folder in this process: a search that finds nothing while this count grows
// found nothing because it could not look.
unsigned lookupFailures();

enum class Kind { missing, directory, regular, other };
// Kind of the entry at a host path; symbolic links are followed. A failure other
// than a missing entry counts among the lookup failures.
Kind kindOf(const std::string& path);

// dir + "/" + name, without doubling the slash after the root.
std::string join(const std::string& dir, const std::string& name);
// The path of an entry found at join(dir, name), spelled as its folder holds it
// (on a host whose file system ignores case, "PLAN.DWG" may find plan.dwg), so
// that the layer's listings and own files know it by one name.
std::string joinStored(const std::string& dir, const std::string& name);

// The process's current directory, or empty when it cannot be determined (an
// interrupted call is made again).
std::string currentDirectory();

// The components of an absolute host path ("/a/b" gives "a", "b").
std::vector<std::string> splitHostPath(const std::string& path);

// Host directory that holds the entry at an absolute path ("/a/b" gives "/a",
// "C:/a" gives "C:/").
std::string parentOf(const std::string& path);

// fsync of a descriptor; one that cannot be synced by nature has nothing to make
// durable and counts as synced: EINVAL (a pipe, a device, a file system without
// sync) and EROFS on a device or pipe. EROFS on a regular file or a folder (a
// file system turned read-only after an error) is a failure.
bool syncDescriptor(int fd);
// As syncDescriptor, for the file's data only (fdatasync).
bool syncDescriptorData(int fd);

}  // namespace platform::host
