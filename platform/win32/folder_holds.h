// The hold of a folder by a run on Windows, which has no lock of a folder (flock
// on POSIX): named kernel objects of the login session, named after the folder's
// identity (its volume's serial number and its file ID), so that every spelling
// of one folder (another case, its short name, another path to it) meets the
// same hold, and nothing is made in the folder itself.
//
// A hold is a handle of a named object (an event that is never signalled): the
// object, and with it its name, exists while any process keeps a handle of it,
// and the system closes every handle of a process that ends, however it ends. So
// a killed run never leaves its folders held. The handles are inheritable: the
// worker processes of a run (this program started again) keep its holds until
// they end too, as forked workers share the run's lock on POSIX.
//
// A hold alone is the object "...-alone"; a shared hold is a handle of the
// object "...-shared", which all the shared holders of the folder hold together.
// One process at a time looks at the two and makes its own, in the folder's gate:
// a named mutex, which the system gives to the next comer (as abandoned) when
// its owner dies in it. Compiled in Windows builds only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace platform::win32 {

// The folder's identity as text for the names of its objects: the serial number
// of its volume and its file ID. Empty (the system's error left for
// GetLastError) when the system gives none.
std::wstring folderIdentity(HANDLE folder);
// The text of an identity. A file system that gives every file the ID 0 (some
// servers of network shares do) would give every folder of a volume one
// identity: the folder's full path names it there instead.
std::wstring identityText(uint64_t serial, uint64_t idHigh, uint64_t idLow,
                          const std::wstring& fullPath);

// Takes the hold of the folder with this identity, without waiting for other
// holders: alone, or shared with others that take it shared. The hold's handle,
// or nullptr with errno EWOULDBLOCK while another holds the folder in a way that
// excludes this one (or is in its gate for longer than a moment), ENOLCK when
// the system makes no such objects. CloseHandle gives it up.
HANDLE takeFolderHold(const std::wstring& identity, bool shared);

// The gate of a folder's holds: the calling thread is in it from the
// constructor (when entered() says so) to the destructor.
class FolderGate {
 public:
  FolderGate(const std::wstring& identity, DWORD waitMilliseconds);
  ~FolderGate();
  FolderGate(const FolderGate&) = delete;
  FolderGate& operator=(const FolderGate&) = delete;
  bool entered() const { return entered_; }
  bool madeNoMutex() const { return mutex_ == nullptr; }

 private:
  HANDLE mutex_ = nullptr;
  bool entered_ = false;
};

}  // namespace platform::win32
