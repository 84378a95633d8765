// The power-cut models of the crash sweep on small operation logs made by hand:
// which states each model can leave after a sequence of writes, syncs and renames.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "hosts/crash_model.h"

namespace {

using Files = std::map<std::string, std::string>;

crash::Op op(const char* kind, int fd = -1, const std::string& path = "", const std::string& to = "",
             const std::string& data = "", int64_t offset = 0, int64_t result = 0,
             unsigned how = 0) {
  crash::Op o;
  o.kind = kind;
  o.pid = 1;
  o.fd = fd;
  o.path = path;
  o.to = to;
  o.data = data;
  o.offset = offset;
  o.result = result;
  o.how = how;
  return o;
}

// A new copy written to "/f/d.$$$" (fd 5), optionally synced, the drawing linked
// to its backup, optionally the folder synced, then the new copy renamed over it.
std::vector<crash::Op> replacement(bool syncData, bool syncFolderBetween) {
  std::vector<crash::Op> ops = {
      op("open", -1, "/f/d.$$$", "", "", 0, 5, crash::kOpenCreate | crash::kOpenTruncate),
      op("writeAt", 5, "", "", "NEW", 0, 3),
  };
  if (syncData) ops.push_back(op("syncData", 5));
  ops.push_back(op("close", 5));
  ops.push_back(op("link", -1, "/f/d.dwg", "/f/d.bk1"));
  if (syncFolderBetween) {
    ops.push_back(op("open", -1, "/f", "", "", 0, 6, crash::kOpenDirectory));
    ops.push_back(op("sync", 6));
  }
  ops.push_back(op("rename", -1, "/f/d.$$$", "/f/d.dwg"));
  return ops;
}

std::set<Files> statesOf(const std::vector<crash::Op>& ops, crash::Model model) {
  std::set<Files> all;
  crash::Replay replay("/f", {{"d.dwg", "OLD"}});
  replay.run(ops, [&](crash::Model m, const crash::State& s) {
    if (m == model) all.insert(Files(s.begin(), s.end()));
  });
  return all;
}

TEST(CrashModelTest, WhatEachModelCanLeave) {
  const Files lostBackup = {{"d.dwg", "NEW"}};                      // the original gone
  const Files emptyDrawing = {{"d.bk1", "OLD"}, {"d.dwg", ""}};     // data not carried
  const Files done = {{"d.bk1", "OLD"}, {"d.dwg", "NEW"}};
  struct Case {
    const char* what;
    bool syncData, syncFolder;
    crash::Model model;
    Files state;
    bool possible;
  };
  const std::vector<Case> cases = {
      {"strict: a rename kept, the link before it lost", true, false, crash::Model::strict,
       lostBackup, true},
      {"strict: the link made durable first", true, true, crash::Model::strict, lostBackup, false},
      {"strict: unsynced data is dropped", false, true, crash::Model::strict, emptyDrawing, true},
      {"strict: synced data and names", true, true, crash::Model::strict, done, true},
      {"ordered: names in order", true, false, crash::Model::ordered, lostBackup, false},
      {"ordered: a rename carries the data", false, false, crash::Model::ordered, emptyDrawing,
       false},
      {"ordered: the end", false, false, crash::Model::ordered, done, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(statesOf(replacement(c.syncData, c.syncFolder), c.model).count(c.state) == 1,
              c.possible);
  }
}

// Unsynced data that reached the disk up to a page boundary.
TEST(CrashModelTest, UnsyncedDataCutAtEachPage) {
  const std::string data(3 * crash::kPage + 10, 'x');
  const std::vector<crash::Op> ops = {
      op("open", -1, "/f/n", "", "", 0, 5, crash::kOpenCreate),
      op("writeAt", 5, "", "", data, 0, static_cast<int64_t>(data.size())),
      op("open", -1, "/f", "", "", 0, 6, crash::kOpenDirectory),
      op("sync", 6),
  };
  std::set<std::size_t> sizes;
  for (const Files& f : statesOf(ops, crash::Model::strict))
    if (f.count("n")) sizes.insert(f.at("n").size());
  EXPECT_EQ(sizes, (std::set<std::size_t>{0, crash::kPage, 2 * crash::kPage, 3 * crash::kPage}));
}

}  // namespace
