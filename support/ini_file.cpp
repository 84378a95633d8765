// The settings file reader: where the file is looked for, and the line rules of
// sections, comments, entries and values.
#include "support/ini_file.h"

#include <cstring>

#include "platform/dos.h"
#include "support/text_compare.h"

namespace support {
namespace {

constexpr int kLineRoom = 1024;  // lines of at most 1023 characters
constexpr int kDumpRoom = 512;   // DumpIni copies pieces of at most 511

// Shared by every IniFile: the line NextEntry read last.
char entryLine[kLineRoom];

bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// DOS name of an ordinary file matching `pattern`, or false; `failed` is set when
// the folder could not be searched.
bool findOrdinaryFile(const char* pattern, char (&found)[13], bool& failed) {
  platform::FindData data;
  bool ok = platform::findFirst(pattern, data);
  failed = failed || data.failed;
  if (ok) std::memcpy(found, data.name, sizeof found);
  platform::findClose(data);
  return ok;
}

}  // namespace

IniFile::IniFile(const char* fileName, const char* programPath) : namePath_(fileName) {
  char wanted[kPathRoom];
  namePath_.fileNameAndExtension(wanted, sizeof wanted);
  PathParts candidate(programPath);
  candidate.setFileName(namePath_.fileName());
  candidate.setExtension(namePath_.extension());
  char found[13] = {};
  bool failed = false;
  if (findOrdinaryFile(wanted, found, failed)) {
    settingsPath_ = PathParts(found);
  } else if (bool besideUnsearchable = false;
             !failed && !candidate.cut() &&
             findOrdinaryFile(candidate.fullPath(), found, besideUnsearchable)) {
    // A program path that did not fit the path rules names no directory
    // reliably, so nothing is looked for beside such a program.
    settingsPath_ = candidate;
    std::printf("  %s\n", found);
  }
  if (*settingsPath_.fullPath()) {
    settingsFile_ = platform::openStream(settingsPath_.fullPath(), "r");
    unreadable_ = settingsFile_ == nullptr;
  }
  // A current folder that could not be searched may hold the file: its values are
  // unknown. (A program's folder that cannot be listed holds no settings, as before.)
  if (failed) {
    settingsPath_ = PathParts(wanted);
    unreadable_ = true;
  }
}

bool IniFile::readLine(char* line, int room) {
  if (std::fgets(line, room, settingsFile_)) return true;
  if (std::ferror(settingsFile_)) unreadable_ = true;
  return false;
}

IniFile::~IniFile() {
  if (settingsFile_) std::fclose(settingsFile_);
}

void IniFile::Rewind() {
  if (settingsFile_ && std::fseek(settingsFile_, 0, SEEK_SET) != 0) unreadable_ = true;
  if (settingsFile_) std::clearerr(settingsFile_);
}

bool IniFile::FindSection(const char* section) {
  if (!settingsFile_) return false;
  Rewind();
  char line[kLineRoom];
  std::size_t length = std::strlen(section);
  while (readLine(line, sizeof line))
    if (sameIgnoringCase(line, section, length)) break;
  return true;
}

std::optional<String> IniFile::NextEntry() {
  if (!settingsFile_) return std::nullopt;
  while (readLine(entryLine, sizeof entryLine)) {
    const char* c = entryLine;
    while (isWhite(*c)) ++c;
    if (*c == '[') return std::nullopt;
    if (*c == '\0' || *c == ';') continue;
    return String(entryLine);
  }
  return std::nullopt;
}

std::optional<String> IniFile::GetValue(const char* section, const char* key) {
  if (!FindSection(section)) return std::nullopt;
  std::size_t keyLength = std::strlen(key);
  while (std::optional<String> entry = NextEntry()) {
    char scratch[kLineRoom];
    copyText(scratch, sizeof scratch, entry->c_str());
    entry.reset();
    if (!sameIgnoringCase(scratch, key, keyLength)) continue;
    const char* equals = std::strchr(scratch + keyLength, '=');
    if (equals == nullptr) continue;
    const char* value = equals + 1;
    while (isLineEnd(*value)) ++value;
    std::size_t valueLength = std::strcspn(value, "\r\n");
    if (valueLength == 0) return std::nullopt;
    scratch[value - scratch + static_cast<std::ptrdiff_t>(valueLength)] = '\0';
    return String(value);
  }
  return std::nullopt;
}

bool IniFile::ValueMatches(const char* section, const char* key, const char* word) {
  std::optional<String> value = GetValue(section, key);
  if (!value) return false;
  char scratch[kLineRoom];
  copyText(scratch, sizeof scratch, value->c_str());
  value.reset();
  return sameIgnoringCase(scratch, word, std::strlen(word));
}

bool IniFile::DumpIni() {
  std::fputs("\n", stdout);
  if (!settingsFile_) {
    std::fputs("Unable to open ini file\n", stdout);
    return false;
  }
  Rewind();
  std::printf("DumpIni file <%s>\n", namePath_.fullPath());
  char piece[kDumpRoom];
  while (std::fgets(piece, sizeof piece, settingsFile_)) std::fputs(piece, stdout);
  return true;
}

}  // namespace support
