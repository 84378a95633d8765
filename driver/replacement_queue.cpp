// The drawings waiting for their new copy to reach the disk, and putting them in
// place as a group once it has.
#include "driver/replacement_queue.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/change_log.h"
#include "driver/replace_drawing.h"
#include "platform/dos.h"
#include "support/text_compare.h"

namespace driver {
namespace {

void restoreFileDate(const DrawingNames& names, bool haveStamp) {
  const char* path = names.drawingPath;
  int handle = platform::openRead(path);
  if (handle < 0) {
    std::printf("Unable to set file date for %s: %s\n", path, std::strerror(platform::lastError()));
    return;
  }
  bool ok = haveStamp && platform::setFileStamp(handle, names.fileStamp);
  platform::closeHandle(handle);
  if (!ok) std::printf("Unable to set file date for %s\n", path);
}

// True when two names that are both given are one name (letters compared without case).
bool sameName(const char* a, const char* b) {
  return a[0] != '\0' && b[0] != '\0' && support::equalIgnoringCase(a, b);
}

// The folder part of a drawing's DOS name (up to its last "\" or ":"), upper case.
std::string folderOf(const char* drawingPath) {
  const char* slash = std::strrchr(drawingPath, '\\');
  const char* colon = std::strrchr(drawingPath, ':');
  const char* end = slash && (!colon || slash > colon) ? slash : colon;
  std::string folder(drawingPath, end ? static_cast<std::size_t>(end - drawingPath) : 0);
  for (char& c : folder) c = support::upperAscii(c);
  return folder;
}

// True when the drawing's name holds this version of its file.
bool holds(const DrawingNames& names, const platform::FileVersion& version) {
  platform::FileVersion now;
  return platform::fileVersion(names.drawingPath, now) && now == version;
}

bool sameButChangeTime(const platform::FileVersion& a, const platform::FileVersion& b) {
  return a.identity == b.identity && a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
         a.modifiedNanoseconds == b.modifiedNanoseconds;
}

}  // namespace

std::array<const char*, 3> namesUsed(const DrawingNames& names, bool backups) {
  return {names.drawingPath, names.tempPath, backups ? names.backupPath : ""};
}

bool namesMeet(const DrawingNames& a, const DrawingNames& b, bool backups) {
  for (const char* x : namesUsed(a, backups))
    for (const char* y : namesUsed(b, backups))
      if (sameName(x, y)) return true;
  return false;
}

void ReplacementQueue::add(const DrawingNames& names, bool haveStamp,
                           const platform::FileVersion& copied) {
  Waiting w{names, haveStamp, platform::beginSync(names.tempPath), false, {}, copied};
  w.identified = platform::fileIdentity(names.drawingPath, w.identity);
  waiting_.push_back(w);
  waitingBytes_ += copied.size > 0 ? copied.size : 0;
  if (waiting_.size() >= groupAtMost_ || waitingBytes_ >= kGroupBytes) finishAll();
}

bool ReplacementQueue::meets(const DrawingNames& names) const {
  if (waiting_.empty()) return false;
  const bool backups = context_.settings.createBackup;
  platform::FileIdentity identity;
  const bool identified = platform::fileIdentity(names.drawingPath, identity);
  for (const Waiting& w : waiting_) {
    if (namesMeet(names, w.names, backups)) return true;
    if (identified && w.identified && identity == w.identity) return true;
  }
  return false;
}

// How far a drawing of the group got before its turn to take its name.
struct ReplacementQueue::Step {
  bool synced = false;    // its new copy's data is durable
  bool asCopied = false;  // its name held the file that was copied when the group began
  // The version its name must hold at its turn: the one copied, or that one with
  // the change time the second name for its backup gave it.
  platform::FileVersion expected;
  Backup made = Backup::failed;
  bool folderSynced = false;  // the folder holding its backup name is durable
};

// The group in five steps: every sync awaited (they ran side by side); every
// drawing looked at (a drawing another program changed since its copy is left
// to it); with backups, every backup name made and each folder that holds one
// synced once, so that each backup's name is durable before any new copy takes
// a drawing's name; then, oldest first, each drawing looked at once more and its
// new copy put in place. Every message of a drawing is written at its turn in
// the last step, so a drawing's messages stay together and in list order.
void ReplacementQueue::finishAll() {
  std::vector<Waiting> group(waiting_.begin(), waiting_.end());
  waiting_.clear();
  waitingBytes_ = 0;
  std::vector<Step> steps(group.size());
  for (std::size_t i = 0; i < group.size(); ++i) {
    steps[i].synced = platform::endSync(group[i].ticket) == 0;
    steps[i].expected = group[i].copied;
    steps[i].asCopied = steps[i].synced && holds(group[i].names, steps[i].expected);
  }
  if (context_.settings.createBackup) keepBackups(group, steps);
  for (std::size_t i = 0; i < group.size(); ++i) settle(group[i], steps[i]);
}


void ReplacementQueue::keepBackups(const std::vector<Waiting>& group, std::vector<Step>& steps) {
  std::map<std::string, bool> synced;  // folder -> its sync succeeded
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (!steps[i].asCopied) continue;
    steps[i].made = keepBackup(group[i].names);
    // A second name changes the file's change time, and nothing else of it.
    platform::FileVersion linked;
    if (steps[i].made == Backup::linked &&
        platform::fileVersion(group[i].names.drawingPath, linked) && sameButChangeTime(linked, steps[i].expected))
      steps[i].expected = linked;
  }
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (steps[i].made == Backup::failed) continue;
    const char* drawing = group[i].names.drawingPath;
    auto [folder, first] = synced.try_emplace(folderOf(drawing), false);
    if (first) folder->second = platform::syncFolderOf(drawing) == 0;
    steps[i].folderSynced = folder->second;
  }
}

void ReplacementQueue::leaveToOtherProgram(const Waiting& w) {
  const bool deleted = platform::deleteFile(w.names.tempPath) == 0;
  std::printf("\n%s left as it is: another program changed it after it was copied (or it "
              "could not be looked at), so the new copy %s%s.\n",
              w.names.drawingPath, w.names.tempPath, deleted ? " is deleted" : " is not used");
}

void ReplacementQueue::settle(const Waiting& w, const Step& step) {
  Settled settled{false, false};
  if (!step.synced)
    std::printf("\nUnable to write %s to the disk: %s left unchanged.\n", w.names.tempPath,
                w.names.drawingPath);
  else
    settled = putInPlace(w, step);
  // A new copy that did not take the drawing's name is no longer this run's work.
  platform::releaseOwnedFile(w.names.tempPath);
  if (settled_) settled_(settled);
}

ReplacementQueue::Settled ReplacementQueue::putInPlace(const Waiting& w, const Step& step) {
  const bool backups = context_.settings.createBackup;
  // Just before the replacement: the name must still hold the file that was
  // copied, else another program's save would be lost (a backup made for it goes
  // again: no backup is made of a drawing left to another program).
  if (!step.asCopied || !holds(w.names, step.expected)) {
    if (backups) forgetBackup(w.names, step.made);
    leaveToOtherProgram(w);
    return {false, false};
  }
  const bool placed =
      backups ? replaceKept(w.names, step.made, step.folderSynced) : replaceWithoutBackup(w.names);
  // The backup name holds the original also when a failed replacement leaves it there.
  platform::FileIdentity backup;
  const bool backupKept =
      backups && (placed || (w.identified && platform::fileIdentity(w.names.backupPath, backup) &&
                             backup == w.identity));
  if (backupKept) done_.backups.add(w.names.backupPath);
  if (!placed) return {false, backupKept};
  if (context_.settings.retainDate) restoreFileDate(w.names, w.haveStamp);
  done_.rewritten.add(w.names.drawingPath);
  folders_[folderOf(w.names.drawingPath)].push_back(w.names.drawingPath);
  // A drawing whose changes could not be logged does not count as done.
  if (context_.changeLog && !context_.changeLog->notePlaced(w.names, backups))
    return {false, backupKept};
  ++context_.totals.rewritten;
  return {true, backupKept};
}

void ReplacementQueue::finishRun() {
  finishAll();
  for (const auto& [folder, drawings] : folders_) {
    if (platform::syncFolderOf(drawings.front().c_str()) == 0) continue;
    std::string names;
    for (const std::string& drawing : drawings) names += (names.empty() ? "" : ", ") + drawing;
    std::printf("\nUnable to sync the folder of %s: the new names of %s may not be on the disk "
                "yet (each drawing holds its original or its new copy).\n",
                drawings.front().c_str(), names.c_str());
    context_.totals.unsynced += static_cast<int>(drawings.size());
  }
  folders_.clear();
}

}  // namespace driver
