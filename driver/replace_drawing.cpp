// Putting a finished new drawing in the place of the old one so that the
// drawing's name holds a complete drawing at every instant, whatever fails and
// whenever the program is stopped:
//
// 1. The new file (closed by the copy pass) has been made durable before anything
//    else happens (driver/replacement_queue.cpp).
// 2. Without backups it replaces the drawing in one atomic rename.
// 3. With backups the drawing first gets its backup name as a second name (a hard
//    link; when that is refused, an old backup file is deleted and the link tried
//    once more, so an old backup may be lost where no new one can be made, the
//    drawing never). Where the file system keeps no second names (FAT, some
//    shares) or the link fails, the drawing's bytes are copied to a file of its
//    own (".$B$"), made durable and renamed to the backup name. The folder is
//    then synced, so that the backup's name is on the disk before the drawing's
//    name points at the new file (a power cut may otherwise keep the one and
//    lose the other), and the new file replaces the drawing in one atomic
//    rename. The drawing's own name never goes missing, and the end result is
//    the one of "rename to the backup name, then rename the new file": the
//    backup holds the old file's data and date.
// A group of drawings takes step 3 in two halves (keepBackup for each, one sync
// of each folder, then replaceKept for each), so the folder is synced once for
// the group instead of once per drawing.
// Every failure is one line that names the drawing, what failed and where each
// file is; the drawing then counts as not rewritten.
#include <cstdio>
#include <string>

#include "driver/batch.h"
#include "driver/replace_drawing.h"
#include "platform/dos.h"

namespace driver {
namespace {

// The name of the copy of the drawing that becomes its backup where no second
// name can be made: the temporary name with ".$B$" for ".$$$".
std::string backupCopyOf(const DrawingNames& n) {
  std::string path = n.tempPath;
  if (path.size() >= 3) path.replace(path.size() - 3, 3, "$B$");
  return path;
}

// Copies the drawing's bytes and date into `copy` (made by the caller), made
// durable; false on failure.
bool copyDrawing(const char* drawing, const char* copy) {
  const int in = platform::openRead(drawing);
  if (in < 0) return false;
  uint32_t stamp = 0;
  const bool stamped = platform::getFileStamp(in, stamp);
  std::FILE* out = platform::openStream(copy, "w+b");
  bool ok = out != nullptr;
  char buffer[1 << 16];
  for (int32_t got = 0; ok && (got = platform::readHandle(in, buffer, sizeof buffer)) != 0;)
    ok = got > 0 && std::fwrite(buffer, 1, static_cast<std::size_t>(got), out) ==
                        static_cast<std::size_t>(got);
  platform::closeHandle(in);
  if (out != nullptr) ok = std::fclose(out) == 0 && ok;
  if (ok && stamped) {
    const int handle = platform::openRead(copy);
    ok = handle >= 0 && platform::setFileStamp(handle, stamp);
    if (handle >= 0) platform::closeHandle(handle);
  }
  return ok && platform::syncFile(copy) == 0;
}

// The backup as a copy of the drawing under a name of its own, renamed to the
// backup name (which only an old backup can hold by now).
// The copy is made as this run's own file (see platform::createOwnedFile): a
// leftover of a stopped run is removed, an entry planted under its name is never
// written through, one another run is making is left to it, and the copy gets
// the drawing's permissions, owner and group before any byte of it is written,
// so the backup is no more readable than the drawing.
bool copyToBackup(const DrawingNames& n) {
  const std::string copy = backupCopyOf(n);
  if (platform::createOwnedFile(copy.c_str(), n.drawingPath) != platform::OwnedFile::created)
    return false;
  if (copyDrawing(n.drawingPath, copy.c_str()) &&
      platform::replaceFile(copy.c_str(), n.backupPath) == 0)
    return true;
  platform::deleteFile(copy.c_str());
  return false;
}

// One line: what failed, then where the files are.
void report(const std::string& failed, const std::string& where) {
  std::printf("\n%s: %s.\n", failed.c_str(), where.c_str());
}

std::string unchanged(const DrawingNames& n, const std::string& note = "") {
  return std::string(n.drawingPath) + " left unchanged" + note +
         ", the new drawing stays under " + n.tempPath;
}

std::string replacing(const DrawingNames& n) {
  return std::string("Unable to replace ") + n.drawingPath + " by " + n.tempPath;
}

// A backup that is a second name is no independent backup: it goes again where
// it can. One line says where the files are.
void dropBackup(const DrawingNames& n, Backup made, const std::string& failed) {
  if (platform::deleteFile(n.backupPath) == 0 || made == Backup::copied)
    report(failed, unchanged(n));
  else
    report(failed, unchanged(n, std::string(" (") + n.backupPath + " is a second name of it)"));
}

}  // namespace

bool replaceWithoutBackup(const DrawingNames& n) {
  if (platform::replaceFile(n.tempPath, n.drawingPath) == 0) return true;
  report(replacing(n), unchanged(n));
  return false;
}

Backup keepBackup(const DrawingNames& n) {
  if (platform::linkFile(n.drawingPath, n.backupPath) == 0) return Backup::linked;
  // An old backup file in the way is deleted (a directory never is); the link is
  // then tried again, and a copy is the last resort.
  if (platform::deleteFile(n.backupPath) == 0 &&
      platform::linkFile(n.drawingPath, n.backupPath) == 0)
    return Backup::linked;
  if (copyToBackup(n)) return Backup::copied;
  return Backup::failed;
}

bool replaceKept(const DrawingNames& n, Backup made, bool folderSynced) {
  if (made == Backup::failed) {
    report(std::string("Unable to make ") + n.backupPath + " the backup of " + n.drawingPath,
           unchanged(n));
    return false;
  }
  if (!folderSynced) {
    dropBackup(n, made, std::string("Unable to write the name ") + n.backupPath + " to the disk");
    return false;
  }
  if (platform::replaceFile(n.tempPath, n.drawingPath) == 0) return true;
  dropBackup(n, made, replacing(n));
  return false;
}

void forgetBackup(const DrawingNames& n, Backup made) {
  if (made != Backup::failed) platform::deleteFile(n.backupPath);
}

bool replaceDrawing(const DrawingNames& names, bool createBackup) {
  if (!createBackup) return replaceWithoutBackup(names);
  const Backup made = keepBackup(names);
  return replaceKept(names, made,
                     made != Backup::failed && platform::syncFolderOf(names.drawingPath) == 0);
}

}  // namespace driver
