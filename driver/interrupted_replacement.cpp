// Putting back the drawings of replacements an earlier run left half done.
#include "driver/interrupted_replacement.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/drawing_names.h"
#include "platform/dos.h"
#include "support/path_parts.h"

namespace driver {
namespace {

bool hasWildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// A file whose identity cannot be read counts as absent, whatever the reason.
bool present(const std::string& dosName) {
  platform::FileIdentity identity;
  return platform::fileIdentity(dosName.c_str(), identity);
}

}  // namespace

int restoreInterruptedReplacements(const char* drawingPattern, const char* backupExtension) {
  const support::SplitPath parts = support::splitPath(drawingPattern);
  // A cut pattern could match other files, so nothing is searched; the caller reads the 0 as no
  // failure.
  if (parts.cut) return 0;
  // The drawing's extension is the pattern's where it names one.
  const char* extension = hasWildcard(parts.extension) || parts.extension[0] == '\0'
                              ? kDrawingExtension
                              : parts.extension;
  // Only the extension changes: C:\DWG\A*.DWG searches for C:\DWG\A*.$$$.
  char tempPattern[support::kPathRoom];
  if (!support::mergePath(tempPattern, sizeof tempPattern, parts.drive, parts.directory,
                          parts.fileName, kTempExtension))
    return 0;
  int failed = 0;
  platform::FindData found;
  for (bool more = platform::findFirst(tempPattern, found); more; more = platform::findNext(found)) {
    // The folder comes from the pattern, only the base name from the file found: A1.$$$ gives
    // C:\DWG\A1.DWG, with its backup name beside it.
    const support::SplitPath temp = support::splitPath(found.name);
    char drawing[support::kPathRoom], backup[support::kPathRoom];
    // Both names must fit whole before present() looks at them. An existing drawing is left alone,
    // and without a backup there is nothing to put back; neither case counts as failed.
    if (!support::mergePath(drawing, sizeof drawing, parts.drive, parts.directory, temp.fileName,
                            extension) ||
        !support::mergePath(backup, sizeof backup, parts.drive, parts.directory, temp.fileName,
                            backupExtension) ||
        present(drawing) || !present(backup))
      continue;
    if (platform::renameFile(backup, drawing) == 0) {
      std::printf("\nAn interrupted replacement left %s without its drawing: its backup %s is "
                  "put back under its name.\n",
                  drawing, backup);
    } else {
      std::printf("\nAn interrupted replacement left %s without its drawing: unable to put its "
                  "backup %s back under its name; the new drawing stays under %s%s%s.\n",
                  drawing, backup, parts.drive, parts.directory, found.name);
      // Counted without leaving the loop, so one failed rename does not keep later drawings from
      // being restored.
      ++failed;
    }
  }
  return failed;
}

}  // namespace driver
