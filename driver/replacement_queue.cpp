// The drawings waiting for their new copy to reach the disk, and putting each in
// place once it has.
#include "driver/replacement_queue.h"

#include <cstdio>
#include <cstring>

#include "driver/change_log.h"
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
  while (waiting_.size() > waitingAtMost_) finishOldest();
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

void ReplacementQueue::finishAll() {
  while (!waiting_.empty()) finishOldest();
}

void ReplacementQueue::finishOldest() {
  const Waiting w = waiting_.front();
  waiting_.pop_front();
  if (platform::endSync(w.ticket) != 0)
    std::printf("\nUnable to write %s to the disk: %s left unchanged.\n", w.names.tempPath,
                w.names.drawingPath);
  else
    putInPlace(w);
  // A new copy that did not take the drawing's name is no longer this run's work.
  platform::releaseOwnedFile(w.names.tempPath);
}

void ReplacementQueue::putInPlace(const Waiting& w) {
  // Just before the replacement: the name must still hold the file that was
  // copied, else another program's save would be lost.
  platform::FileVersion now;
  if (!platform::fileVersion(w.names.drawingPath, now) || !(now == w.copied)) {
    const bool deleted = platform::deleteFile(w.names.tempPath) == 0;
    std::printf("\n%s left as it is: another program changed it after it was copied (or it "
                "could not be looked at), so the new copy %s%s.\n",
                w.names.drawingPath, w.names.tempPath,
                deleted ? " is deleted" : " is not used");
    return;
  }
  const bool backups = context_.settings.createBackup;
  const bool placed = replaceDrawing(w.names, backups);
  // The backup name holds the original also when a failed replacement leaves it there.
  platform::FileIdentity backup;
  if (backups && (placed || (w.identified && platform::fileIdentity(w.names.backupPath, backup) &&
                             backup == w.identity)))
    done_.backups.add(w.names.backupPath);
  if (!placed) return;
  if (context_.settings.retainDate) restoreFileDate(w.names, w.haveStamp);
  done_.rewritten.add(w.names.drawingPath);
  folders_[folderOf(w.names.drawingPath)].push_back(w.names.drawingPath);
  // A drawing whose changes could not be logged does not count as done.
  if (context_.changeLog && !context_.changeLog->notePlaced(w.names, context_.settings.createBackup))
    return;
  ++context_.totals.rewritten;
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
