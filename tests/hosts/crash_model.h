// The file systems a power cut could leave behind a run, built from the run's
// operation log (tests/hosts/recording_host.h) and the files of its folder before
// it. Only the entries of that one folder are followed; a state is what each of
// its names holds after the power cut (name -> bytes).
//
// Two models of what survives a power cut:
//
// Strict (only what was synced survives): a file's bytes are those of its last
// sync (fsync or fdatasync); the folder's names are those of its last folder sync.
// A sync of the whole file system (syncfs) syncs every file and the folder.
// A change to a name that was not yet synced (a create, rename, second name or
// delete) may or may not have reached the disk, each one on its own: the states
// built are the folder as last synced, as it stands, and each unsynced name
// change alone kept and alone lost. Data written and not synced is dropped, or
// (with every name as it stands) reached the disk up to a page boundary and no
// further: one state for each boundary.
//
// Ordered (the ordered mode of a journalling file system, as ext4 data=ordered):
// changes to names reach the disk in the order they were made, as a prefix
// committed by the journal at any point; a sync of any file or folder commits the
// journal. The data of a file reaches the disk before the journal commits what
// points at it: its sync, or a rename or second name of it, carries the bytes the
// file held at that moment. Data written after its last carrier is dropped (a new
// file then holds what it held at its last carrier, else nothing), or, as
// writeback may also have written it, kept: two states for each point of the run.
// A part of a page is never written (the disk writes whole pages), and an
// overwrite in place of data already on the disk is not modelled: the program
// never writes into a file it did not create in the same run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crash {

struct Op {
  std::string kind;
  int pid = 0;
  int fd = -1;
  int64_t offset = 0;
  int64_t result = 0;
  unsigned how = 0;
  std::string path, to, data;
};

// The records of a log; false when it is damaged.
inline bool readLog(const std::string& file, std::vector<Op>& ops) {
  std::ifstream in(file, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t end = all.find('\n', at);
    if (end == std::string::npos) return false;
    char kind[40];
    Op op;
    long long offset = 0, result = 0;
    std::size_t pathLength = 0, toLength = 0, dataLength = 0;
    if (std::sscanf(all.substr(at, end - at).c_str(), "%39s %d %d %lld %lld %u %zu %zu %zu", kind,
                    &op.pid, &op.fd, &offset, &result, &op.how, &pathLength, &toLength,
                    &dataLength) != 9)
      return false;
    at = end + 1;
    if (all.size() - at < pathLength + toLength + dataLength) return false;
    op.kind = kind;
    op.offset = offset;
    op.result = result;
    op.path = all.substr(at, pathLength);
    op.to = all.substr(at + pathLength, toLength);
    op.data = all.substr(at + pathLength + toLength, dataLength);
    at += pathLength + toLength + dataLength;
    ops.push_back(std::move(op));
  }
  return true;
}

// What each name of the folder holds; the views stay valid only during the call
// that hands the state over.
using State = std::map<std::string, std::string_view>;
enum class Model { strict, ordered };
using StateSink = std::function<void(Model, const State&)>;

constexpr std::size_t kPage = 4096;
constexpr unsigned kOpenCreate = 1u << 1, kOpenTruncate = 1u << 2, kOpenDirectory = 1u << 5;

class Replay {
 public:
  // `folder`: the run's folder as a full host path; `initial`: its files before
  // the run (durable).
  Replay(std::string folder, const std::map<std::string, std::string>& initial)
      : folder_(std::move(folder)) {
    for (const auto& [name, bytes] : initial) {
      current_[name] = durable_[name] = static_cast<int>(inodes_.size());
      inodes_.push_back(Inode{bytes, bytes, bytes});
    }
  }

  // Every state of both models at every point of the run: before the first
  // operation and after each one.
  void run(const std::vector<Op>& ops, const StateSink& sink) {
    emit(sink);
    for (const Op& op : ops) {
      apply(op);
      emit(sink);
    }
  }

 private:
  struct Inode {
    std::string data;     // as it stands
    std::string synced;   // as of its last sync (strict)
    std::string carried;  // as of its last sync, rename or second name (ordered)
  };
  static constexpr int kFolder = -2;

  // The name of a path in the folder; "" for the folder itself; false elsewhere.
  bool nameOf(const std::string& path, std::string& name) const {
    std::string p = path;
    if (p.rfind(folder_ + "/", 0) == 0)
      p = p.substr(folder_.size() + 1);
    else if (p == folder_)
      p = "";
    else if (!p.empty() && p[0] == '/')
      return false;
    while (p.rfind("./", 0) == 0) p = p.substr(2);
    if (p == ".") p = "";
    if (p.find('/') != std::string::npos) return false;
    name = p;
    return true;
  }

  int* fileOf(const Op& op) {
    auto it = fds_.find({op.pid, op.fd});
    return it == fds_.end() || it->second == kFolder ? nullptr : &it->second;
  }

  void apply(const Op& op) {
    std::string name, to;
    const bool inFolder = nameOf(op.path, name);
    const bool toInFolder = !op.to.empty() && nameOf(op.to, to);
    const std::pair<int, int> key{op.pid, static_cast<int>(op.result)};
    if (op.kind == "open") {
      fds_.erase(key);
      if (!inFolder) return;
      if (name.empty() || (op.how & kOpenDirectory) != 0) {
        if (name.empty()) fds_[key] = kFolder;
        return;
      }
      auto it = current_.find(name);
      if (it == current_.end()) {
        if ((op.how & kOpenCreate) == 0) return;
        it = current_.emplace(name, static_cast<int>(inodes_.size())).first;
        inodes_.push_back(Inode{});
      } else if ((op.how & kOpenTruncate) != 0) {
        inodes_[static_cast<std::size_t>(it->second)].data.clear();
      }
      fds_[key] = it->second;
    } else if (op.kind == "duplicate") {
      auto it = fds_.find({op.pid, op.fd});
      fds_.erase(key);
      if (it != fds_.end()) fds_[key] = it->second;
    } else if (op.kind == "close") {
      fds_.erase({op.pid, op.fd});
    } else if (op.kind == "writeAt" || op.kind == "writeGatheredAt") {
      if (int* ino = fileOf(op)) {
        std::string& data = inodes_[static_cast<std::size_t>(*ino)].data;
        const std::size_t at = op.offset < 0 ? data.size() : static_cast<std::size_t>(op.offset);
        if (data.size() < at + op.data.size()) data.resize(at + op.data.size(), '\0');
        data.replace(at, op.data.size(), op.data);
      }
    } else if (op.kind == "resize") {
      if (int* ino = fileOf(op))
        inodes_[static_cast<std::size_t>(*ino)].data.resize(static_cast<std::size_t>(op.offset),
                                                            '\0');
    } else if (op.kind == "sync" || op.kind == "syncData") {
      auto it = fds_.find({op.pid, op.fd});
      if (it == fds_.end()) return;
      if (it->second == kFolder) {
        durable_ = current_;
      } else {
        Inode& inode = inodes_[static_cast<std::size_t>(it->second)];
        inode.synced = inode.carried = inode.data;
      }
    } else if (op.kind == "syncFileSystem") {
      // The whole file system: every file's data and the folder's names.
      if (op.result != 0) return;
      for (Inode& inode : inodes_) inode.synced = inode.carried = inode.data;
      durable_ = current_;
    } else if (op.kind == "rename" || op.kind == "renameNoReplace" || op.kind == "link") {
      auto from = inFolder ? current_.find(name) : current_.end();
      if (from == current_.end()) {
        if (toInFolder) current_.erase(to);
        return;
      }
      const int ino = from->second;
      Inode& inode = inodes_[static_cast<std::size_t>(ino)];
      inode.carried = inode.data;
      if (op.kind != "link") current_.erase(from);
      if (toInFolder) current_[to] = ino;
    } else if (op.kind == "remove") {
      if (inFolder) current_.erase(name);
    }
  }

  // The folder as last synced with the name changes of `kept` made since.
  std::map<std::string, int> namesWith(const std::set<std::string>& kept) const {
    std::map<std::string, int> names = durable_;
    for (const std::string& n : kept) {
      auto now = current_.find(n);
      if (now == current_.end())
        names.erase(n);
      else
        names[n] = now->second;
    }
    return names;
  }

  void emitStrict(const StateSink& sink, const std::map<std::string, int>& names) const {
    State state;
    for (const auto& [name, ino] : names) state[name] = inodes_[static_cast<std::size_t>(ino)].synced;
    sink(Model::strict, state);
  }

  void emit(const StateSink& sink) const {
    // Ordered: the names as they stand, with the data carried, or all of it.
    State carried, all;
    for (const auto& [name, ino] : current_) {
      carried[name] = inodes_[static_cast<std::size_t>(ino)].carried;
      all[name] = inodes_[static_cast<std::size_t>(ino)].data;
    }
    sink(Model::ordered, carried);
    sink(Model::ordered, all);

    std::set<std::string> pending;
    for (const auto& [name, ino] : current_) {
      auto d = durable_.find(name);
      if (d == durable_.end() || d->second != ino) pending.insert(name);
    }
    for (const auto& [name, ino] : durable_)
      if (current_.count(name) == 0) pending.insert(name);
    emitStrict(sink, durable_);
    if (!pending.empty()) emitStrict(sink, namesWith(pending));
    if (pending.size() > 1)
      for (const std::string& n : pending) {
        emitStrict(sink, namesWith({n}));
        std::set<std::string> others = pending;
        others.erase(n);
        emitStrict(sink, namesWith(others));
      }

    // Strict, every name as it stands, unsynced data cut at each page boundary.
    std::size_t longest = 0;
    for (const auto& [name, ino] : current_) {
      const Inode& inode = inodes_[static_cast<std::size_t>(ino)];
      if (inode.data != inode.synced) longest = std::max(longest, inode.data.size());
    }
    for (std::size_t cut = kPage; cut < longest; cut += kPage) {
      State state;
      for (const auto& [name, ino] : current_) {
        const Inode& inode = inodes_[static_cast<std::size_t>(ino)];
        std::string_view bytes = inode.data;
        state[name] = inode.data == inode.synced ? bytes : bytes.substr(0, std::min(cut, bytes.size()));
      }
      sink(Model::strict, state);
    }
  }

  std::string folder_;
  std::vector<Inode> inodes_;
  std::map<std::string, int> current_, durable_;
  std::map<std::pair<int, int>, int> fds_;
};

}  // namespace crash
