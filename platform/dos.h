// DOS file services on a POSIX host: the only interface through which the rest of
// the program touches files, directories, dates, the environment and the console.
// Every name passed in or handed out here is a DOS name (drive, backslashes, 8.3
// aliases); the layer maps it onto the host file system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Current drive letter (always 'C': the host root directory).
char currentDrive();

// Host path that a DOS name designates when the file exists (matched case-blind
// or through its alias, component by component); empty when nothing matches or
// the drive is not mapped.
std::string resolveExisting(const char* dosName);

// Host path under which a file of that DOS name is created (spelled after its
// siblings); empty when the directory does not exist or the drive is not mapped.
std::string resolveForCreate(const char* dosName);

// Directory search for ordinary files (find first / find next). The result
// carries the DOS name of the match (upper case, 8.3) without drive or directory.
struct FindData {
  char name[13] = {};
  void* state = nullptr;  // owned by the layer; released by findClose or at the end
};
bool findFirst(const char* dosPattern, FindData& data);
bool findNext(FindData& data);
void findClose(FindData& data);

// Operating-system file handles (input drawings). openRead returns -1 on failure;
// readHandle returns the number of bytes read (0 at the end, -1 on error).
int openRead(const char* dosName);
int32_t readHandle(int handle, void* buffer, uint32_t size);
bool seekHandle(int handle, int32_t position);
int closeHandle(int handle);
int64_t handleSize(int handle);

// Buffered streams: "rb", "r" (text) and "w+b" (create or truncate).
std::FILE* openStream(const char* dosName, const char* mode);

// DOS date and time of an open file: high 16 bits the date, low 16 bits the time.
bool getFileStamp(int handle, uint32_t& stamp);
bool setFileStamp(int handle, uint32_t stamp);

// Delete and rename with DOS meaning: 0 on success; rename never replaces a file.
int deleteFile(const char* dosName);
int renameFile(const char* fromDosName, const char* toDosName);
// Replacing rename for putting a finished file in place in one atomic step.
int replaceFile(const char* fromDosName, const char* toDosName);
// Makes the data of a written file durable (fsync); 0 on success.
int syncFile(const char* dosName);

// Environment variable value, or nullptr.
const char* getEnv(const char* name);

// Full path of the running executable, as the program path of the settings reader.
std::string programPath(const char* argv0);

// One line of console input without its line end, at most size - 1 characters;
// false at the end of the input (the buffer then holds an empty text).
bool readConsoleLine(char* buffer, std::size_t size);

}  // namespace platform
