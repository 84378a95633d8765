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
//    drawing never), and then the new file replaces the drawing in one atomic
//    rename. The drawing's own name never goes missing, and the end result is the
//    one of "rename to the backup name, then rename the new file": the backup is
//    the old file itself (same data, same date). Where the file system keeps no
//    hard links (FAT), the drawing is renamed to its backup name instead; if the
//    new file then cannot take the name, the old drawing is moved back.
// Every failure is one line that names the drawing, what failed and where each
// file is; the drawing then counts as not rewritten.
#include <cstdio>
#include <string>

#include "driver/batch.h"
#include "platform/dos.h"

namespace driver {
namespace {

enum class Backup { linked, moved, failed };

// The drawing also (or only) under its backup name.
Backup keepBackup(const DrawingNames& n) {
  if (platform::linkFile(n.drawingPath, n.backupPath) == 0) return Backup::linked;
  // An old backup file in the way is deleted (a directory never is); the link is
  // then tried again, and a rename is the last resort.
  if (platform::deleteFile(n.backupPath) == 0 &&
      platform::linkFile(n.drawingPath, n.backupPath) == 0)
    return Backup::linked;
  if (platform::renameFile(n.drawingPath, n.backupPath) == 0) return Backup::moved;
  return Backup::failed;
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

bool replaceWithoutBackup(const DrawingNames& n) {
  if (platform::replaceFile(n.tempPath, n.drawingPath) == 0) return true;
  report(replacing(n), unchanged(n));
  return false;
}

bool replaceWithBackup(const DrawingNames& n) {
  switch (keepBackup(n)) {
    case Backup::linked:
      if (platform::replaceFile(n.tempPath, n.drawingPath) == 0) return true;
      // A second name is no independent backup: it goes again where it can.
      if (platform::deleteFile(n.backupPath) == 0)
        report(replacing(n), unchanged(n));
      else
        report(replacing(n),
               unchanged(n, std::string(" (") + n.backupPath + " is a second name of it)"));
      return false;
    case Backup::moved: {
      if (platform::renameFile(n.tempPath, n.drawingPath) == 0) return true;
      const std::string failed =
          std::string("Unable to rename ") + n.tempPath + " to " + n.drawingPath;
      if (platform::renameFile(n.backupPath, n.drawingPath) == 0)
        report(failed, unchanged(n));
      else
        report(failed, std::string("the old drawing is now ") + n.backupPath +
                           ", the new drawing stays under " + n.tempPath);
      return false;
    }
    case Backup::failed:
      break;
  }
  report(std::string("Unable to make ") + n.backupPath + " the backup of " + n.drawingPath,
         unchanged(n));
  return false;
}

}  // namespace

bool replaceDrawing(const DrawingNames& names, bool createBackup) {
  return createBackup ? replaceWithBackup(names) : replaceWithoutBackup(names);
}

}  // namespace driver
