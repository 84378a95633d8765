// The Windows calls that a Windows host of the DOS layer is made of, each with
// the rule it keeps: names between the DOS code page of drawings and the wide
// paths of the file system, short names, the replacing rename, durable data and
// file times. Compiled in Windows builds only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::win32 {

// A name as drawings and the console hold it (bytes of the DOS code page, the
// system's OEM code page) as the file system's wide characters, and back. Every
// byte has a character; a character without a byte of the code page makes
// dosFromWide fail (such a host name is then shown by its alias), rather than
// be replaced by a look-alike that would name another file.
std::wstring wideFromDos(std::string_view bytes);
bool dosFromWide(std::wstring_view wide, std::string& bytes);

// The short (8.3) name that the file system keeps for the last component of
// `path` when it differs from the long one; empty when it keeps none (short
// names turned off, a file system without them, or a name that is its own
// short name), in which case the layer's alias rule names the file.
std::wstring shortNameOf(const std::wstring& path);

// Gives the file `from` the name `to`, replacing a file of that name in one
// step, so the name is never missing, and returns only once the change is on
// the disk. A target that another handle holds open for a moment is waited for
// (about half a second at most). False with the system's error left for GetLastError.
bool replaceName(const std::wstring& from, const std::wstring& to);

// Makes the data and size of an open file durable.
bool flushFile(HANDLE file);

// File times (100-nanosecond ticks since 1601) and seconds since 1970 (UTC).
int64_t unixSecondsOf(const FILETIME& time);
FILETIME fileTimeOf(int64_t unixSeconds);

}  // namespace platform::win32
