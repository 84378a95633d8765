// Replacements an earlier run left half done: a drawing's name missing while its
// new copy (".$$$") and its backup are there, as a run stopped between renaming
// the drawing to its backup name and renaming the new copy to the drawing's name
// could leave it. (This program never leaves a drawing without its name; older
// ones, and other tools, may.)
#pragma once

namespace driver {

// For every ".$$$" that matches the drawing wildcard `drawingPattern` (with
// ".$$$" for its extension) and whose drawing is missing while its backup
// (`backupExtension`) is there, the backup, which is the old drawing, is put back
// under the drawing's name, so the wildcard finds the drawing and this run
// rewrites it; one line says so. Returns the number that could not be put back
// (each named in a line): the run then cannot end as complete.
int restoreInterruptedReplacements(const char* drawingPattern, const char* backupExtension);

}  // namespace driver
