// The argument walk: names are skipped, ";" and spaces separate, "@" names the
// list file, "/" starts a switch.
#include "driver/arguments.h"

#include <cstdio>
#include <cstring>

#include "driver/program_exit.h"
#include "driver/usage.h"
#include "support/text_compare.h"

namespace driver {
namespace {

[[noreturn]] void usageError() {
  printUsage();
  endProgram(kExitError);
}

// "@name": the name runs up to the next " /;".
char* takeListFileName(char* p, BatchOptions& options) {
  std::size_t length = std::strcspn(p, " /;");
  options.listFileName[0] = '\0';
  if (length == 0) {
    std::fputs("\nInput file name not specified.\n", stdout);
    endProgram(kExitError);
  }
  if (length >= kListFileNameRoom) {
    std::printf("\nInput file name longer than %zu characters: <%.*s>.\n", kListFileNameRoom - 1,
                static_cast<int>(length), p);
    endProgram(kExitError);
  }
  std::memcpy(options.listFileName, p, length);
  options.listFileName[length] = '\0';
  return p + length;
}

// A drive is one letter, with or without its colon, and nothing else up to the
// next separator: "/D1", "/DGG" or "/DC:X" would name no drive a drawing can hold.
bool isDriveText(const char* p) {
  if (!(*p >= 'A' && *p <= 'Z')) return false;
  if (p[1] == ':') ++p;
  return p[1] == '\0' || std::strchr(" /;", p[1]) != nullptr;
}

// "/D<letter>": parsing goes on at the letter, so the rest is skipped as a name.
char* takeDrive(char* p, BatchOptions& options) {
  if (!isDriveText(p)) {
    std::fputs("\nError:  /d option used but no drive letter was specified.", stdout);
    usageError();
  }
  options.newDrive = *p;
  options.changeDrive = true;
  return p;
}

// "/P<path>": the path runs up to the next "/" (spaces and semicolons included);
// a backslash is appended unless it ends with a backslash or a colon.
char* takePrefix(char* p, BatchOptions& options) {
  std::size_t length = std::strcspn(p, "/");
  options.xrefPrefix[0] = '\0';
  if (length == 0) return p;
  char last = p[length - 1];
  bool addSeparator = last == '.' || (last != '\\' && last != ':');
  if (length + (addSeparator ? 1 : 0) >= kXrefPrefixRoom) {
    std::printf("\nError:  /p path longer than %zu characters.", kXrefPrefixRoom - 1);
    usageError();
  }
  std::memcpy(options.xrefPrefix, p, length);
  options.xrefPrefix[length] = '\0';
  if (addSeparator) std::strcat(options.xrefPrefix, "\\");
  return p + length;
}

char* takeSwitch(char* p, BatchOptions& options) {
  char letter = *p;
  if (letter == '\0') usageError();
  ++p;
  switch (letter) {
    case 'A':
      options.stripXrefPaths = true;
      options.pathMode = PathMode::Reset;
      return p;
    case 'R':
      options.pathMode = PathMode::Reset;
      return p;
    case 'X':
      options.stripXrefPaths = true;
      options.pathMode = PathMode::PartialReset;
      return p;
    case 'I':
      options.pathMode = PathMode::Interactive;
      return p;
    case 'B':
      options.searchFonts = true;
      options.pathMode = PathMode::Interactive;
      return p;
    case 'D':
      return takeDrive(p, options);
    case 'P':
      return takePrefix(p, options);
    default:
      usageError();
  }
}

}  // namespace

InfoRequest infoRequest(int argc, const char* const* argv) {
  if (argc != 2) return InfoRequest::None;
  if (std::strcmp(argv[1], "--help") == 0) return InfoRequest::Usage;
  if (std::strcmp(argv[1], "--version") == 0) return InfoRequest::Version;
  return InfoRequest::None;
}

void parseArgument(char* argument, BatchOptions& options) {
  if (argument[0] == '\0') return;
  if (argument[0] == '?') usageError();
  support::upperCaseInPlace(argument);
  char* p = argument;
  while (*p) {
    p += std::strcspn(p, "; /@");
    switch (*p) {
      case ';':
      case ' ':
        ++p;
        break;
      case '@':
        p = takeListFileName(p + 1, options);
        break;
      case '/':
        p = takeSwitch(p + 1, options);
        break;
      default:
        break;
    }
  }
}

}  // namespace driver
