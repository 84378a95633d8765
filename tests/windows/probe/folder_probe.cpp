// A program of the Windows tests that holds a folder as a run does, for as long
// as a test needs it or until the test kills it. It prints one line once it has
// the hold (or was refused it), which the test waits for.
//
//   folder_probe hold <folder> alone|shared <milliseconds>
//       takes the hold through the Windows host (lockFolder on a descriptor of
//       the folder, as a run takes it) and keeps it for that long: "held", or
//       "refused <errno>"
//   folder_probe gate <folder> <milliseconds>
//       enters the folder's gate and stays in it for that long: "in the gate"
//   folder_probe identity <folder>
//       prints the folder's identity
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/host.h"
#include "platform/win32/files.h"
#include "platform/win32/folder_holds.h"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::wstring identityOf(const char* folder) {
  const std::wstring wide = platform::win32::wideFromDos(folder);
  HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const std::wstring identity = platform::win32::folderIdentity(handle);
  CloseHandle(handle);
  return identity;
}

int hold(const char* folder, bool shared, DWORD milliseconds) {
  platform::Host& host = platform::currentHost();
  const int fd = host.open(folder, platform::kOpenRead | platform::kOpenDirectory, 0);
  if (fd < 0) {
    say("refused open " + std::to_string(errno));
    return 1;
  }
  if (host.lockFolder(fd, shared) != 0) {
    say(std::string("refused ") + (errno == EWOULDBLOCK ? "EWOULDBLOCK" : std::to_string(errno)));
    return 1;
  }
  say("held");
  Sleep(milliseconds);
  return 0;
}

int gate(const char* folder, DWORD milliseconds) {
  const std::wstring identity = identityOf(folder);
  const platform::win32::FolderGate in(identity, 0);
  if (identity.empty() || !in.entered()) {
    say("not in the gate");
    return 1;
  }
  say("in the gate");
  Sleep(milliseconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "hold" && argc == 5)
    return hold(argv[2], std::string(argv[3]) == "shared", static_cast<DWORD>(std::atol(argv[4])));
  if (mode == "gate" && argc == 4) return gate(argv[2], static_cast<DWORD>(std::atol(argv[3])));
  if (mode == "identity" && argc == 3) {
    const std::wstring identity = identityOf(argv[2]);
    say(std::string(identity.begin(), identity.end()));
    return identity.empty() ? 1 : 0;
  }
  return 64;
}
