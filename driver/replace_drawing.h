// The replacement of a drawing by its new copy in steps (driver/replace_drawing.cpp),
// for a group of drawings that shares one sync of their folder: with backups,
// keepBackup gives each drawing its backup name, the folder is synced once, and
// replaceKept then puts each new copy in place. replaceDrawing (driver/batch.h)
// is the same for one drawing.
#pragma once

#include "driver/batch.h"

namespace driver {

// How the backup name came to hold the drawing: as a second name of its file, as
// a copy of its own, or not at all.
enum class Backup { linked, copied, failed };

// The drawing also under its backup name (a second name, or else a durable copy);
// prints nothing.
Backup keepBackup(const DrawingNames& names);
// Once the sync of the folder that holds the backup name is done (`folderSynced`:
// it succeeded), the new copy replaces the drawing. True when it did; otherwise
// one line has said what failed (also a backup that could not be made) and where
// each file is, and a backup that is a second name is gone again where it can be.
bool replaceKept(const DrawingNames& names, Backup made, bool folderSynced);
// The new copy replaces the drawing in one rename; false after one line.
bool replaceWithoutBackup(const DrawingNames& names);
// A backup made for a drawing that is then not replaced goes again (its name
// holds no backup of this run).
void forgetBackup(const DrawingNames& names, Backup made);

}  // namespace driver
