// DOS file services on a POSIX host: the only interface through which the rest of
// the program touches files, directories, dates, the environment and the console.
// Every name passed in or handed out here is a DOS name (drive, backslashes, 8.3
// aliases); the layer maps it onto the host file system.
//
// Drives and directories
// - C: is the host root "/"; its current directory is the process's current
//   directory; `currentDrive` is always 'C'.
// - TALVIREN_DRIVES='D=/mnt/cad;F=/srv/proj' maps other letters (either case) to
//   absolute host folders. An entry that is not "L=/folder", an entry for C (C: is
//   always the root) and a second entry for a letter are malformed: each is ignored
//   with one warning line on standard error, once per process. Empty entries
//   (";;") are skipped silently. A folder is taken as a plain path ("//", "." and
//   ".." folded). The map is read from the environment at every look-up. The current directory of a
//   mapped drive is its root ("D:FONTS" is "D:\FONTS"). An unmapped drive or a drive whose folder
//   is missing holds nothing.
// - '\' and '/' both separate; repeated separators count as one. "." and ".." are
//   applied to the text of the path, as DOS does (not through host symbolic links),
//   and ".." at a drive's root stays there.
// - A name with '*' or '?' in its last component names no file (only directory
//   search takes wildcards).
//
// Spelling of names
// - Each component is matched in its directory: the exact host spelling first, then
//   the first host name (byte order) equal ignoring ASCII case, then the first entry
//   whose DOS name equals it. Directory components match directories only.
// - DOS names: a valid 8.3 host name is itself in upper case. Valid means 1 to 8
//   characters, optionally a dot and 1 to 3 more, each a letter, digit or one of
//   ! # $ % & ' ( ) - @ ^ _ ` { } ~ ("plan." and names with bytes >= 0x80 are not
//   valid). Other names get an alias: up to six characters of the stem (the part
//   before the last dot), spaces and dots removed, other disallowed characters as
//   '_' (a UTF-8 sequence is one character), upper case ("_" when nothing is left); then "~N"; then
//   a dot and the first three characters of the last extension treated alike. N counts from 1 per
//   distinct host stem among the stems that shorten to the same six characters, in
//   byte order, so "site plan 2.dwg" and "site plan 2.bk1" share SITEPL~1. Numbers
//   whose alias stem is already a DOS stem of the directory are skipped; from ~10 on
//   the six characters are cut so that the stem keeps 8 characters.
// - Aliases are numbered per host directory path the first time it is read and kept
//   for the life of the process: stems that appear later take the next number of
//   their group, stems that disappear keep theirs. Creating files never renumbers.
// - Host names beginning with '.' (hidden files) are never reported by directory
//   search, but have DOS names like any other (".hidden.dwg" is HIDDEN~1.DWG).
// - Two host names whose DOS names coincide (e.g. "Plan.dwg" and "PLAN.DWG") are
//   reported once by directory search; a look-up of that name finds the first by the
//   matching order above.
// - A name to be created that matches an existing entry takes that entry's host name
//   (so "w+b" truncates it). Otherwise, when an entry has the same stem (exactly,
//   else ignoring case, else through its DOS name; byte order), the new name takes
//   the first such entry's host stem, and its extension takes the case of the first
//   of those entries' extensions that has letters ("plan.$$$" has none), else the
//   case of the stem; a mixed case leaves the extension as asked. Without such an
//   entry the name is used as given.
//
// Directory search
// - The matches are collected by findFirst, in byte order of the host names, so
//   files created or renamed during a search neither appear nor disturb it. A
//   pattern whose drive or directory names nothing, or that ends in a separator,
//   finds nothing. Pattern parts longer than 8 or 3 characters are cut, as DOS does.
//   When the host fails to list a folder on the way, to give the current
//   directory or to tell an entry's kind (an error other than a missing name),
//   findFirst sets FindData::failed: what it found may not be all there is.
//
// Files
// - `openRead` and reading streams ("r", "rb") open existing regular files only (a
//   symbolic link to one counts); directories, devices and pipes are refused (a pipe
//   without blocking). Writing streams ("w+b"; any mode beginning "w" or "a") create
//   or truncate; an existing entry of the name may be a device, so "\DEV\FULL"
//   opens /dev/full. A file this process owns (`createOwnedFile`) is written
//   through the descriptor the layer keeps, never by opening its name again.
//   Other modes are refused.
// - `readHandle` reads until the buffer is full or the file ends (retrying
//   interrupted reads); `seekHandle` refuses a negative position and a handle
//   that is not open. Reads go through a buffer of 64 KiB per handle, filled by
//   one pread at the position kept for the handle (the descriptor's own offset
//   is not moved); a read that reaches past the buffered bytes asks the system
//   again, so bytes appended meanwhile are seen, while bytes already buffered are
//   not read again. A read of 64 KiB or more goes straight into the caller's
//   buffer. `closeHandle` drops the buffer with the handle.
// - `deleteFile` fails for a missing name and for a directory. `renameFile` fails
//   when the target name exists, even when it names the source itself (a change of
//   case only); it may rename a directory. `replaceFile` is rename(2) onto the entry
//   the target names, or onto the spelling of a new file; a directory in the way
//   makes it fail.
// - `linkFile` gives an existing file a second name (a hard link to it, or to a
//   symbolic link itself); like `renameFile` it fails when the target name exists.
//   It also fails where the host file system keeps no hard links (FAT, some
//   network file systems) or refuses one (an immutable file; a file of another
//   user under fs.protected_hardlinks): callers then fall back to a rename.
// - Cost: a directory is read once and its listing kept for the life of the
//   process, indexed by stem, so a look-up costs a stat of the directory and a few
//   map searches however many entries it has (reading a folder of 10,000 entries
//   at every look-up made a batch over it quadratic: 371 s for 5,000 drawings).
//   The kept listing is used only while the directory's stamp (device, inode,
//   modification and change time, to the nanosecond) is as recorded; any change by
//   another program changes the stamp (Linux gives a change that follows a stat a
//   new fine-grained time), and the directory is read again. The layer's own
//   creates, deletes, renames and links update the kept listing and record the new
//   stamp. A change by another program in the microseconds between one of the
//   layer's own changes and that record is not seen until the directory changes
//   again (on kernels with coarse directory times: within one clock tick).
//   A busy folder, one that this process had to read again 32 times for changes
//   of other programs (runs side by side on other drawings of the folder), is read
//   again at most once a second: until then a change by another program may go
//   unseen, which costs nothing to runs on separate drawings (each looks up only
//   its own drawings' names) and otherwise makes a step fail safely (a file not
//   found, a rename or link refused because the target exists). A look-up there
//   is answered by the recent listing whenever it holds the name (its exact
//   spelling first); only a name it does not hold is looked for on the disk as
//   spelled. Directory search always reads the directory. After `shareFolders`
//   (a process whose worker processes change its folders, each on drawings of its
//   own) every folder is busy from the first change by another program.
// - `syncFile` fsyncs the file and then its directory; a descriptor that cannot be
//   synced by nature (EINVAL: a pipe, a device, a file system without sync; EROFS
//   on a device or pipe) counts as synced. EROFS on a regular file or a folder (a
//   file system turned read-only after an error) fails, as every sync here does.
// - `beginSync` opens the file. On a file system the host can sync whole (on
//   Linux ext2/3/4, XFS and Btrfs) the file waits, its writing to the disk started
//   at once (as for the write-behind stream's early writes), so that the disk
//   writes while the caller goes on: the first `endSync` among the
//   waiting files of one file system syncs it once for them all (syncfs), and
//   each file then checks that the writing of its own data met no error; a file
//   that waits alone is synced on its own. Where
//   the host cannot (or that sync fails), each file's fsync goes to one of
//   sixteen worker threads (started at the first call), so that many syncs run
//   side by side. `endSync` waits for the file's sync and closes the descriptor. The workers do nothing but fsync, so names are resolved and the
//   kept listings changed on the caller's thread only. Syncs still running at the
//   end of the process are finished before it ends (not after _Exit or a signal;
//   the file's data then reaches the disk in the system's own time).
// - `syncFolderOf` fsyncs the directory that holds the named entry, which makes
//   its creates, renames and links durable.
// - `openWriteBehindStream` creates or truncates like a "w+b" stream, but past
//   the first MiB of a regular file (written directly, as a small file gains
//   nothing) the writes run on a worker thread: what the stream's buffer
//   hands over is copied into chunks of 64 KiB, at most four waiting (a fifth
//   write waits for the worker), and written with pwrite in order. Seeks to the
//   end, `settleStream` and the close wait for every chunk; reads, fflush, ftell
//   and other seeks do not, so after a mere fflush another descriptor of the
//   file may not see the data yet. A read reads the file and lays over it the
//   chunks not yet written and the one being filled. A write of at most 4 KiB
//   away from the end of the data goes into the chunk being filled when it lies
//   inside it, else into the kept copy of the last block read from the file
//   (kept up to date by every write, written out when another block is read,
//   at a settle and at the close), else straight into the file once no waiting
//   chunk holds those bytes: the writer's rewrite of a record it wrote earlier
//   hands nothing to the worker. The C library does not count what such a
//   stream writes into the position it keeps, so ftell and relative seeks are
//   exact only right after a seek to a position or to the end; the drawing
//   writer counts its position on from there itself. (The C library also reads
//   a block at every seek; a read that memory answers gives it at most 512
//   bytes, and the C library seeks on for the rest.)
//   The first failed write is kept and fails every later call of the stream,
//   the close included. Every 4 MiB written the worker asks the system to start
//   writing the file to the disk without waiting (Linux's sync_file_range with
//   SYNC_FILE_RANGE_WRITE; elsewhere nothing), and every 16 MiB a second worker
//   thread syncs the data written so far (fdatasync) while the writing goes on,
//   so that the fsync before the replacement finds most of a large file on the
//   disk already, not merely on its way there. A failed early sync (with the
//   rule of `syncFile` for what counts as synced) is kept like a failed write; the close waits for a
//   sync in flight. A device is written directly.
//   Such a stream belongs to one thread: the C library takes no lock on it.
// - `fileIdentity` is the device and inode of an existing entry (symbolic links
//   followed).
// - Own files: `createOwnedFile` makes a new file that belongs to this process
//   (the new copy of a drawing), in a way no other user of the folder can turn
//   against it: the file is created exclusively (O_CREAT | O_EXCL, never through
//   a symbolic link, which is an entry of its own) with mode 0600, so nothing is
//   written into a file that was there before and no one else can read it;
//   then it takes the permission bits (0777), group and owner of the model file
//   (its drawing), as far as the user may set them: a user who may not give the
//   owner keeps the file as his own, and a user who may not give the group gets
//   his own group with no more group rights than the model gives everyone.
//   The file is marked as this process's by an advisory lock (flock) on an open
//   descriptor kept until the file is released: renamed away or deleted by the
//   layer, or `releaseOwnedFile`, or the end of the process. A forked process
//   closes the descriptors it inherits, so only the process that made a file
//   holds it. An entry already under the name is never written: a symbolic
//   link, device, pipe or socket is removed (the entry itself, never what a link
//   names); a regular file that no process holds (a leftover of an earlier run)
//   is removed; one that is held, by another run or by a worker of any run, is
//   left as it is (`inUse`); a file whose lock cannot be asked (a file system
//   without locks) is left too (`unknown`); a directory, or an entry the user
//   may not remove, makes it fail. A name this process owns already is made
//   afresh (its earlier file is given up as a leftover). The layer renames or
//   deletes an owned file only while its name still holds it.
// - `entryKind` says what stands under a name without following a symbolic
//   link. A regular file is read-only, as the host shows DOS's read-only
//   attribute, when its owner's write bit is clear, or when this user may not
//   write it (permission refused; a read-only file system is not counted here).
// - Stamps: the local-time modification time as the DOS pair. Before 1980 it reads
//   as 1 January 1980 00:00:00, after 2107 as 31 December 2107 23:59:58; odd seconds
//   round down (a leap second reads as 58; a time the host calendar cannot show
//   reads as the nearer end of the range). `setFileStamp` refuses a stamp that is no real date and
//   time (month 0, 30 February, hour 24, ...) and leaves the access time alone.
//
// Process
// - `programPath` gives the DOS form of /proc/self/exe ("C:\USR\BIN\TALVIREN"), each
//   component by its DOS name where that name leads back to it and by its host
//   spelling otherwise; without /proc, the real path of argv0, or argv0 itself.
// - `readConsoleLine` flushes standard output first (so a prompt shows even on a
//   pipe), then reads one line of standard input. A line longer than the buffer
//   keeps its first size - 1 characters and the rest of the line is read and
//   dropped. A final "\r" before the line end is dropped. A last line without a
//   line end is a line; only the end of the input with nothing read gives false.
//   In a process that catches the stop signals (platform/stop_signals.h) a stop
//   signal ends the wait too: false, and a line cut short is dropped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Current drive letter (always 'C': the host root directory).
char currentDrive();

// Host path that a DOS name designates when the file exists (matched case-blind
// or through its alias, component by component); empty when nothing matches or
// the drive is not mapped.
std::string resolveExisting(const char* dosName);

// The DOS form of a name whose last component may be a host spelling that is no
// DOS name ("planning-old.dwg"): the drive and directory as given, and the DOS
// name (upper case, 8.3, an alias where needed) of the existing regular file
// that the last component names, matched as by a look-up (exact spelling first);
// empty when it names no regular file, holds a wildcard, or when that DOS name
// would lead a look-up to another entry.
std::string dosNameOf(const char* name);

// Host path under which a file of that DOS name is created (spelled after its
// siblings); empty when the directory does not exist or the drive is not mapped.
std::string resolveForCreate(const char* dosName);

// Directory search for ordinary files (find first / find next). The result
// carries the DOS name of the match (upper case, 8.3) without drive or directory.
// A FindData cannot be copied; its search ends with findClose, when findNext
// answers false, or when the FindData goes away.
struct FindData;
void findClose(FindData& data);
struct FindData {
  char name[13] = {};
  void* state = nullptr;  // owned by the layer
  // Set by a findFirst when a folder on the way, or an entry of it, could not be
  // read: the matches found may not be all there are.
  bool failed = false;
  FindData() = default;
  FindData(const FindData&) = delete;
  FindData& operator=(const FindData&) = delete;
  ~FindData() { findClose(*this); }
};
bool findFirst(const char* dosPattern, FindData& data);
bool findNext(FindData& data);

// Operating-system file handles (input drawings). openRead returns -1 on failure;
// readHandle returns the number of bytes read (0 at the end, -1 on error).
int openRead(const char* dosName);
int32_t readHandle(int handle, void* buffer, uint32_t size);
bool seekHandle(int handle, int32_t position);
int closeHandle(int handle);
int64_t handleSize(int handle);

// Buffered streams: "rb", "r" (text) and "w+b" (create or truncate).
std::FILE* openStream(const char* dosName, const char* mode);
// A "w+b" stream whose writing into the file runs on a worker thread (output
// drawings); nullptr when the file cannot be created.
std::FILE* openWriteBehindStream(const char* dosName);
// Flushes a stream and, for a write-behind stream, waits until all it was given
// is in the file; 0 on success, -1 when a write failed.
int settleStream(std::FILE* stream);
// The function that syncs a write-behind file early (its descriptor; 0 or the
// error). Tests put one of their own in its place; nullptr puts back the system's.
// Returns the one before.
using EarlySync = int (*)(int descriptor);
EarlySync replaceEarlySync(EarlySync sync);

// DOS date and time of an open file: high 16 bits the date, low 16 bits the time.
bool getFileStamp(int handle, uint32_t& stamp);
bool setFileStamp(int handle, uint32_t stamp);

// Delete and rename with DOS meaning: 0 on success; rename never replaces a file.
int deleteFile(const char* dosName);
int renameFile(const char* fromDosName, const char* toDosName);
// Replacing rename for putting a finished file in place in one atomic step.
int replaceFile(const char* fromDosName, const char* toDosName);
// A second name for an existing file (hard link); 0 on success; never replaces.
int linkFile(const char* fromDosName, const char* toDosName);
// Makes the data of a written file durable (fsync); 0 on success.
int syncFile(const char* dosName);
// The same sync on a worker thread: beginSync gives a ticket (above 0), or 0 when
// the file cannot be opened; endSync waits for the ticket's sync: 0 when the
// file's data is durable, -1 when not (or for a ticket not begun). Each ticket is
// ended once.
int beginSync(const char* dosName);
int endSync(int ticket);
// Makes the entries of the folder holding the named file durable; 0 on success.
int syncFolderOf(const char* dosName);
// Every folder counts as busy from the first change by another program (see above).
void shareFolders();
// Forgets every kept listing, so that names another process of the same run
// created or removed in a busy folder are seen at the next look-up.
void forgetListings();
// The identity of an existing file: two names designate one file exactly when
// their identities are equal. False when the name designates nothing.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
bool fileIdentity(const char* dosName, FileIdentity& identity);

// What tells one state of a file's content from another: its identity, size and
// modification and change times (nanoseconds where the host keeps them). Another
// program that writes to the file, or puts another file in its name, changes it.
struct FileVersion {
  FileIdentity identity;
  int64_t size = 0;
  int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
  int64_t changedSeconds = 0, changedNanoseconds = 0;
  bool operator==(const FileVersion&) const = default;
};
// False when the entry cannot be looked at (an interrupted call is made again).
bool fileVersion(const char* dosName, FileVersion& version);

// Why the last open or create of a file failed, as the host's errno value
// (ENOENT for a name that names nothing, EISDIR for a directory, EINVAL for
// another entry that is no regular file, else the system's own): the DOS
// "last error", kept per thread and set by openRead, openStream,
// openWriteBehindStream, resolveExisting and resolveForCreate when they fail.
// Read it before the next call of the layer.
int lastError();

// True when standard output is a terminal (then a line can be overwritten by
// returning the cursor; a file or pipe gets one line for each).
bool outputIsTerminal();

// A new file that belongs to this process (see "Own files" above): created
// exclusively with the model's permissions and marked by a lock. `failed` keeps
// the system's reason in errno.
enum class OwnedFile { created, inUse, unknown, failed };
OwnedFile createOwnedFile(const char* dosName, const char* modelDosName);
// Drops the mark of an owned file that stays where it is (a new copy left under
// its temporary name); nothing for a name that is not owned.
void releaseOwnedFile(const char* dosName);

// Folders this run works in (see platform/run_folders.cpp): a run holds each
// folder in which it rewrites drawings, alone (a run over a wildcard or a
// drawing name) or beside other runs that hold it shared (runs over parts of a
// list), from its first look at the folder to the end of the run, its worker
// processes included (they share the hold with it, and keep it while any of them
// lives on). `held`: another run holds the folder in a way this one may not
// share, also after waiting a few seconds for a run that was killed to end;
// `unheld`: the folder could not be held (a file system or host that keeps no
// such locks, the Windows host among them; the run goes on without).
// Asking again for a folder gives the first answer.
enum class FolderHold { taken, held, unheld };
FolderHold holdFolderOf(const char* dosName, bool shared);
// True when holdFolderOf said `held` for the folder of this name.
bool folderHeldElsewhere(const char* dosName);
// Gives up every folder held (the end of a run).
void releaseFolders();

// What stands under a name, a symbolic link not followed.
enum class EntryKind { missing, writable, readOnly, link, other };
EntryKind entryKind(const char* dosName);

// Environment variable value, or nullptr.
const char* getEnv(const char* name);

// A value that a run makes once, before it starts worker processes, and that its
// workers must share (the name of the run in a change log): `made` in the run, and
// in a worker the run's own. A worker made by a fork holds it already; a worker
// that is the program started again (Windows) is handed it by the host.
std::string sharedWithWorkers(const char* name, const std::string& made);

// Full path of the running executable, as the program path of the settings reader.
std::string programPath(const char* argv0);

// One line of console input without its line end, at most size - 1 characters;
// false at the end of the input (the buffer then holds an empty text).
bool readConsoleLine(char* buffer, std::size_t size);

// The DOS form (C:\DIR\NAME.EXT) of a host path, absolute or relative to the
// current directory, "." and ".." applied to its text: each component by its
// DOS name where that name leads back to it, else by its host spelling (so a
// name that does not exist yet keeps its spelling). Empty for an empty path.
std::string dosNameOfHostPath(const std::string& hostPath);
// DOS names of the sub-folders of a folder (not those beginning with "."), in
// byte order of their host names; empty when the name is no folder.
std::vector<std::string> listSubfolders(const char* dosFolder);
// Appends `text` to the file (created when missing; `header` first when the file
// is empty) in one write under an exclusive advisory lock that every appender
// takes, then syncs its data: appends of processes running at once never mix.
// 0 on success.
int appendWhole(const char* dosName, const std::string& header, const std::string& text);

}  // namespace platform
