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

// One line of the file without its line end; false at the end of the file with
// nothing read. Zero bytes are kept.
bool readLine(std::FILE* file, std::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(file)) != EOF && c != '\n') line += static_cast<char>(c);
  return c != EOF || !line.empty();
}

// One name per line. A line that starts with a zero byte is ignored; otherwise
// a zero byte ends the name, a carriage return before the line end (the line
// end of DOS text files) is removed and the rest is added, even when it is now
// empty. A line longer than a name's field is added whole, to be refused as
// too long: a piece of it could name another file.
void readListFile(const char* listFileName, support::NameList& list) {
  std::FILE* file = platform::openStream(listFileName, "r");
  if (file == nullptr) {
    std::printf("\nUnable to open input file <%s>: %s.\n", listFileName,
                std::strerror(platform::lastError()));
    endProgram(kExitError);
  }
  std::string line;
  while (readLine(file, line)) {
    if (!line.empty() && line[0] == '\0') continue;
    std::string name(line.c_str());
    if (name.size() == line.size() && !name.empty() && name.back() == '\r') name.pop_back();
    list.add(name.c_str());
  }
  // A list cut short by a failed read is not the list: nothing is done with it.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    std::printf("\nUnable to read input file <%s>: no drawing was changed.\n", listFileName);
    endProgram(kExitError);
  }
}

// Every ordinary file matching the wildcard, with the wildcard's drive and directory.
void searchWildcard(const char* drawingPath, support::NameList& list) {
  support::PathParts pattern(drawingPath);
  char prefix[kDrawingPathRoom];
  pattern.driveAndDirectory(prefix, sizeof prefix);
  platform::FindData found;
  bool more = platform::findFirst(drawingPath, found);
  // A folder that could not be read is not a folder without (some) drawings.
  const bool failed = found.failed;
  for (; more; more = platform::findNext(found)) {
    std::string entry = std::string(prefix) + found.name;
    list.add(entry.c_str());
  }
  platform::findClose(found);
  if (failed) {
    std::printf(
        "\nUnable to search for %s: its folder could not be read, no drawing was changed.\n",
        drawingPath);
    endProgram(kExitIncomplete);
  }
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
