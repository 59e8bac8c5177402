#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>

#include "platform/dos/regular_file.h"

// File handles with the results the program relies on: a handle or -1, byte counts or -1, 0 for a
// successful close. A short count means the end of the file (read) or a full medium (write), nothing
// else. A full medium is never a failure: a write stores what fits and reports that count, possibly
// 0. Consecutive writes are gathered and handed to the host together only while the host certainly
// takes them (a virtual medium's capacity, the host's free space and a drive's write fault show it),
// so the write that fills a medium is still the one that comes up short; every other service on
// the handle, and every service that looks at files by name, sees the gathered bytes first.
// _lclose makes a file on a removable drive durable before it reports success, as _commit does.
// One thread only: the handle table is not locked.

namespace dos {

using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;

// Access modes of _lopen.
inline constexpr int OF_READ = 0;
inline constexpr int OF_READWRITE = 2;

// Origins of _llseek.
inline constexpr int FILE_BEGIN = 0;
inline constexpr int FILE_CURRENT = 1;
inline constexpr int FILE_END = 2;

// Opens an existing file for reading (OF_READ) or reading and writing (OF_READWRITE). Opening for
// writing a file that a handle has open for reading fails.
HFILE _lopen(const char* path, int mode);

// Creates a file with ordinary attributes (attribute 0), emptying an existing one. Fails on a file
// that a handle has open for reading. An existing file that another name shares (a hard link) is
// not emptied: the name gets a new file and the other name keeps the bytes.
HFILE _lcreat(const char* path, int attribute);

// Creates a file as _lcreat does, but only where no entry is: fails when the name (in any case)
// is there already, as DOS's create-new service does. One look at the directory both asks whether
// the file exists and makes it.
HFILE CreateNewFile(const char* path);

// True when path names a file not yet there, in the root of a medium whose root directory has no
// room left for its name (a floppy's root holds a fixed number of entries): why _lcreat fails.
bool RootDirectoryFull(const char* path);

// The bytes read, fewer than count only at the end of the file, 0 there; -1 when a host read failed,
// whatever was read before it in this call (those bytes are consumed).
std::int64_t _lread(HFILE file, void* buffer, std::int64_t count);
// The bytes written, fewer than count only when the medium is full (ENOSPC, EDQUOT, EFBIG or a
// virtual medium's capacity); -1 for any other failure, even after part of the bytes were written.
std::int64_t _lwrite(HFILE file, const void* buffer, std::int64_t count);
std::int64_t _llseek(HFILE file, std::int64_t offset, int origin);
int _lclose(HFILE file);

// Closes the handle as _lclose does but flushes nothing: for a file on a removable medium that its
// writer flushes later, before the medium may be taken out (it writes the file again and commits
// it, and a later file's close in the same directory flushes the directory).
int CloseLeavingFlush(HFILE file);

// True when bytes that _lwrite reported written through the handle were lost because the medium
// had no room for them by the time they were handed to the host (another program filled it
// meanwhile): why the handle's later writes and its close fail. Ask before the close.
bool WritesLostToFullMedium(HFILE file);

// Makes everything written through the handle durable on its medium (the file's data, and its
// directory entry when _lcreat made it: a file opened by name keeps the entry it had), as DOS's
// commit service does; 0 on success, -1 when the flush failed.
int _commit(HFILE file);

// Asks the host to write the pages it caches of the open file out to its medium and to drop them,
// so that the handle's next reads reach the device and not the memory a write left them in; it
// changes nothing in the file, and on a host that keeps the pages anyway the reads come from
// memory. False when the file cannot be reached or the write-out failed. A file on a removable
// drive is taken as flushed already: the close of the handle that wrote it made it durable.
bool DropCachedPages(HFILE file);

// Writes the next step of what the host still holds unwritten for a file on a removable medium
// out to the device, and waits for it: true when it did, false when nothing is left to write out
// (or it failed, which the close reports). A writer calls it until false before _lclose, handling
// window messages between the calls, so that its windows answer while the medium is flushed.
bool WriteOutStep(HFILE file);

// True when a handle opened for reading (OF_READ) holds the host file with this device and inode,
// whatever letter or host path reached it. No service empties, writes into or removes such a file.
bool IsOpenForReading(dev_t device, ino_t inode);

// Closes every handle still open, each as _lclose does, for a program that ends in the middle of
// its work: what was written stays, flushed to its medium. 0 when every close succeeded.
int CloseAllFiles();

// Hands the writes every handle has gathered to the host, for the services that look at files by
// name (open, create, search, free space, removal, exchanging a medium), so that they see each byte
// _lwrite reported written. A hand-over that fails (an I/O error the host reports only now) breaks
// its handle: its next write, and its close, fail.
void FlushGatheredWrites();

// Length of an open file in bytes, or -1.
std::int64_t _filelength(HFILE file);

// What the host says of an open file now (its device, inode, size and times), so that a reader can
// tell whether another program changed the file while it was read; nothing for a bad handle.
std::optional<FileIdentity> OpenFileIdentity(HFILE file);

// DOS packed date and time of an open file's last write; 0 on success.
unsigned _dos_getftime(HFILE file, std::uint16_t* date, std::uint16_t* time);
unsigned _dos_setftime(HFILE file, std::uint16_t date, std::uint16_t time);

} // namespace dos
