// The POSIX host's exclusive create (a new file without a name, then its name):
// the file made is the one the name holds, with the asked permissions, and an
// entry of any kind standing at the name is never replaced nor followed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host/host.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kCreateExclusive = platform::kOpenReadWrite | platform::kOpenCreate |
                                      platform::kOpenExclusive | platform::kOpenNoFollow;

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class PosixCreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_folder::make("posix-create-");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { temp_folder::remove(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

TEST_F(PosixCreateTest, NewFileIsTheOneItsNameHolds) {
  platform::Host& host = platform::posixHost();
  const mode_t mask = umask(022);
  const std::string name = path("plan.$$$");
  const int fd = host.open(name, kCreateExclusive, 0640);
  umask(mask);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  struct stat byFd {
  }, byName{};
  ASSERT_EQ(fstat(fd, &byFd), 0);
  ASSERT_EQ(lstat(name.c_str(), &byName), 0);
  EXPECT_EQ(byFd.st_ino, byName.st_ino);
  EXPECT_EQ(byFd.st_dev, byName.st_dev);
  EXPECT_TRUE(S_ISREG(byName.st_mode));
  EXPECT_EQ(byName.st_mode & 07777, 0640u & ~022u);
  EXPECT_EQ(byName.st_nlink, 1u);
  EXPECT_EQ(host.writeAt(fd, "new", 3, 0), 3);
  EXPECT_EQ(host.close(fd), 0);
  EXPECT_EQ(contentOf(name), "new");
  // Nothing but the named file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Whatever stands at the name stays as it was, and so does what a link there
// points to.
TEST_F(PosixCreateTest, EntryAtTheNameIsNeverReplacedNorFollowed) {
  platform::Host& host = platform::posixHost();
  writeFile(path("target.dwg"), "old");
  struct Case {
    const char* what;
    void (*make)(const std::string& at, const std::string& target);
  };
  const Case cases[] = {
      {"a file", [](const std::string& at, const std::string&) { writeFile(at, "theirs"); }},
      {"a link to a file",
       [](const std::string& at, const std::string& target) { fs::create_symlink(target, at); }},
      {"a link to nothing",
       [](const std::string& at, const std::string& target) {
         fs::create_symlink(target + ".none", at);
       }},
      {"a folder", [](const std::string& at, const std::string&) { fs::create_directory(at); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = path("taken" + std::to_string(n++) + ".$$$");
    c.make(at, path("target.dwg"));
    const auto before = fs::symlink_status(at).type();
    errno = 0;
    EXPECT_EQ(host.open(at, kCreateExclusive, 0600), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(fs::symlink_status(at).type(), before);
    if (before == fs::file_type::regular) {
      EXPECT_EQ(contentOf(at), "theirs");
    }
    EXPECT_EQ(contentOf(path("target.dwg")), "old");
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("target.dwg.none"))));
  }
}

TEST_F(PosixCreateTest, FolderThatIsMissingMakesNoFile) {
  platform::Host& host = platform::posixHost();
  errno = 0;
  EXPECT_EQ(host.open(path("none/plan.$$$"), kCreateExclusive, 0600), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(fs::exists(path("none")));
}

}  // namespace
