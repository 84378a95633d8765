// The folders a run works in, each held by the host's folder lock (flock on
// POSIX, named objects of the session on Windows: platform/win32/folder_holds.h)
// on a descriptor of the folder kept open to the end of the run. Worker
// processes share it (forks share the descriptor; on Windows they inherit the
// hold's handle), so the hold lasts while any process of the run lives, also
// when the run's first process was killed and its workers end a moment later. A second run in the folder then waits for them before it
// touches a name there, and one that finds a run still at work leaves its
// drawings alone: it would otherwise rewrite drawings the first one has finished
// (with backups, its backup would replace the first run's, which holds the
// original).
#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/resolve.h"

namespace platform {
namespace {

// How long a held folder is waited for: a killed run's workers end within the
// system call they were in (a sync of a large file on a busy disk may take
// seconds); a run that is at work holds it for much longer.
constexpr auto kEndOfAKilledRun = std::chrono::seconds(5);
constexpr auto kLookAgainAfter = std::chrono::milliseconds(20);

struct Hold {
  int fd = -1;
  FolderHold state = FolderHold::unheld;
};

// By host folder path.
std::map<std::string, Hold>& holds() {
  static std::map<std::string, Hold> folders;
  return folders;
}

bool folderOf(const char* dosName, std::string& dir) {
  resolve::Located located;
  if (!resolve::locate(dosName, located)) return false;
  dir = located.dir;
  return true;
}

// One try: 0, or -1 with EWOULDBLOCK while another run holds it.
int lockOnce(int fd, bool shared) {
  Host& host = currentHost();
  int result;
  do {
    result = host.lockFolder(fd, shared);
  } while (result != 0 && errno == EINTR);
  return result;
}

FolderHold take(int fd, bool shared) {
  const auto giveUpAt = std::chrono::steady_clock::now() + kEndOfAKilledRun;
  while (lockOnce(fd, shared) != 0) {
    if (errno != EWOULDBLOCK) return FolderHold::unheld;
    if (std::chrono::steady_clock::now() >= giveUpAt) return FolderHold::held;
    std::this_thread::sleep_for(kLookAgainAfter);
  }
  return FolderHold::taken;
}

}  // namespace

FolderHold holdFolderOf(const char* dosName, bool shared) {
  std::string dir;
  if (!folderOf(dosName, dir)) return FolderHold::unheld;
  const auto found = holds().find(dir);
  if (found != holds().end()) return found->second.state;
  Hold hold;
  hold.fd = currentHost().open(dir, kOpenRead | kOpenDirectory, 0);
  if (hold.fd >= 0) hold.state = take(hold.fd, shared);
  if (hold.state != FolderHold::taken && hold.fd >= 0) {
    currentHost().close(hold.fd);
    hold.fd = -1;
  }
  holds()[dir] = hold;
  return hold.state;
}

bool folderHeldElsewhere(const char* dosName) {
  std::string dir;
  if (holds().empty() || !folderOf(dosName, dir)) return false;
  const auto found = holds().find(dir);
  return found != holds().end() && found->second.state == FolderHold::held;
}

void releaseFolders() {
  for (const auto& [dir, hold] : holds())
    if (hold.fd >= 0) currentHost().close(hold.fd);
  holds().clear();
}

}  // namespace platform
