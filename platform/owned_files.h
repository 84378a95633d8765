// The files this process created as its own (platform::createOwnedFile): each is
// kept open, with its advisory lock, until it is released. Internal to platform/.
#pragma once

#include <string>

namespace platform::owned {

// A new descriptor (close-on-exec) of the owned file at a host path, or -1 when no
// owned file has that path. It shares the file's lock, which a close of it keeps.
int duplicate(const std::string& hostPath);

// False when an owned file has that path but the entry there is no longer that
// file (another program removed or replaced it): the layer then neither renames
// nor deletes the entry. True for every path that is not owned.
bool holdsOwn(const std::string& hostPath);

// The owned file at a host path was renamed away or deleted: its descriptor is
// closed and its lock dropped. Nothing for a path that is not owned.
void release(const std::string& hostPath);

}  // namespace platform::owned
