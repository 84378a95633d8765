// Real file system situations for the tests of failures: an immutable file, a file
// that can take no more hard links, a run as an unprivileged user, a limit on the
// size of the files a run writes, a small device that fills up. Each helper says
// when the host cannot provide it, so that a test skips with the reason.
// The Windows host provides none of them, and says so.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace situation {

#ifdef _WIN32
inline bool setImmutable(const std::string&, bool) { return false; }
constexpr const char* kNoImmutable = "Windows files have no immutable flag (chattr +i)";
inline bool fillLinks(const std::string&, const std::string&, int = 70000) { return false; }
constexpr const char* kNoLinkLimit = "the Windows host's hard-link limit is not within reach";
inline std::string asNobody() { return ""; }
constexpr const char* kNoNobody =
    "the folder's rights are POSIX permission bits and the sticky bit, checked for another user; Windows "
    "keeps rights in access lists instead, and under wine every file is the one user's";
inline std::string fileSizeLimit(long) { return ""; }
constexpr const char* kNoPrlimit = "the Windows host has no limit of file sizes for a process";
class TmpfsFolder {
 public:
  TmpfsFolder(const std::string&, long) {}
  bool mounted() const { return false; }
  bool resize(long) { return false; }
};
constexpr const char* kNoTmpfs = "the Windows host mounts no small device for the tests";
#else
// Sets or clears the immutable flag (chattr +i); false when the file system or
// the process's privileges do not allow it.
inline bool setImmutable(const std::string& path, bool on) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

constexpr const char* kNoImmutable =
    "the file system or the process's privileges do not allow immutable files (chattr +i)";

// Gives the file hard links in `folder` (names 0, 1, ... not yet taken) until the
// file system refuses one more (EMLINK); false when it refuses for another reason
// or takes more than `most`.
inline bool fillLinks(const std::string& file, const std::string& folder, int most = 70000) {
  std::filesystem::create_directories(folder);
  for (int i = 0; i < most; ++i) {
    std::string name = folder + "/" + std::to_string(i);
    if (link(file.c_str(), name.c_str()) != 0 && errno != EEXIST) return errno == EMLINK;
  }
  return false;
}

constexpr const char* kNoLinkLimit = "the file system has no hard-link limit within reach";

// Shell text that runs the program as the unprivileged user nobody (uid and gid
// 65534, no supplementary groups); empty when setpriv is missing or the test is
// not root (and so cannot switch users).
inline std::string asNobody() {
  if (geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0) return "";
  return "setpriv --reuid=65534 --regid=65534 --clear-groups";
}

constexpr const char* kNoNobody = "switching to an unprivileged user needs root and setpriv";

// Shell text that runs the program with a limit of `bytes` on the size of every
// file it writes and SIGXFSZ ignored, so a write past the limit fails with EFBIG
// like a write to a full disk; empty when prlimit is missing.
inline std::string fileSizeLimit(long bytes) {
  if (std::system("command -v prlimit >/dev/null 2>&1") != 0) return "";
  return "trap '' XFSZ; prlimit --fsize=" + std::to_string(bytes) + " ";
}

constexpr const char* kNoPrlimit = "prlimit (util-linux) is missing";

// A tmpfs of a given size mounted on a folder for the life of the object: a real
// device that fills up (ENOSPC), or room for large files that costs no disk I/O.
class TmpfsFolder {
 public:
  TmpfsFolder(std::string folder, long bytes) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, options(bytes).c_str()) == 0;
  }
  ~TmpfsFolder() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  TmpfsFolder(const TmpfsFolder&) = delete;
  TmpfsFolder& operator=(const TmpfsFolder&) = delete;
  bool mounted() const { return mounted_; }
  bool resize(long bytes) {
    return mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT, options(bytes).c_str()) == 0;
  }

 private:
  static std::string options(long bytes) { return "size=" + std::to_string(bytes) + ",mode=0755"; }
  std::string folder_;
  bool mounted_ = false;
};

constexpr const char* kNoTmpfs =
    "mounting a tmpfs needs root (CAP_SYS_ADMIN) in this namespace";

#endif

// An immutable file for the life of the object (cleared again at its end, so the
// test directory can be removed).
class Immutable {
 public:
  explicit Immutable(std::string path) : path_(std::move(path)), set_(setImmutable(path_, true)) {}
  ~Immutable() {
    if (set_) setImmutable(path_, false);
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool set() const { return set_; }

 private:
  std::string path_;
  bool set_;
};

}  // namespace situation
