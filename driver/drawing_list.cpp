// The list file reader and the wildcard search of the batch.
#include "driver/drawing_list.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/program_exit.h"
#include "platform/dos.h"
#include "support/path_parts.h"

namespace driver {
namespace {

// One name per line. A piece of length 0 (a line that starts with a zero byte)
// is ignored; otherwise the final line end is removed (a carriage return before
// it too, the line end of DOS text files) and the rest is added, even when it is
// now empty. A zero byte inside a line ends the name there.
void readListFile(const char* listFileName, support::NameList& list) {
  std::FILE* file = platform::openStream(listFileName, "r");
  if (file == nullptr) {
    std::printf("\nUnable to open input file <%s>.", listFileName);
    endProgram(kExitError);
  }
  char line[kListLinePiece + 1];
  while (std::fgets(line, sizeof line, file)) {
    std::size_t length = std::strlen(line);
    if (length == 0) continue;
    if (line[length - 1] == '\n') {
      line[--length] = '\0';
      if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    }
    list.add(line);
  }
  std::fclose(file);
}

// Every ordinary file matching the wildcard, with the wildcard's drive and directory.
void searchWildcard(const char* drawingPath, support::NameList& list) {
  support::PathParts pattern(drawingPath);
  char prefix[kDrawingPathRoom];
  pattern.driveAndDirectory(prefix, sizeof prefix);
  platform::FindData found;
  for (bool more = platform::findFirst(drawingPath, found); more; more = platform::findNext(found)) {
    std::string entry = std::string(prefix) + found.name;
    list.add(entry.c_str());
  }
  platform::findClose(found);
}

}  // namespace

void buildDrawingList(const BatchOptions& options, const char* drawingPath,
                      support::NameList& list) {
  if (options.listFileName[0] != '\0')
    readListFile(options.listFileName, list);
  else
    searchWildcard(drawingPath, list);
}

}  // namespace driver
