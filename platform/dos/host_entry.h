#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "platform/dos/drive_map.h"

// How host directory entries look through the DOS namespace: their attribute byte, whether they
// count as read-only, and the accounting of virtual media. Internal to the file services.

namespace dos {

// True when the entry's permission bits give the current user no write access. The superuser is
// judged by the bits too, so a read-only file stays read-only for every user, as on DOS.
bool IsReadOnlyEntry(const struct stat& status);

// True when nothing on the drive may be written: its write-protect tab or a read-only mount.
bool IsWriteProtected(const Drive& drive);

// The attribute byte of an entry: directory, read-only, hidden for names starting with '.'.
std::uint8_t AttributesOf(const struct stat& status, const std::string& hostName, bool writeProtected);

// True when a directory search with this attribute mask finds an entry of these attributes: its
// hidden, system, volume-label and directory bits must all be asked for (read-only and archive
// entries are always found).
bool FoundBySearch(std::uint8_t attributes, unsigned mask);

// True when the entry name of the open directory is the root of a mount: another file system, or a
// bind mount of a folder of the same file system, which only the mount's own flag tells apart.
bool IsMountRoot(int directoryFd, const char* name, const struct stat& status, dev_t directoryDevice);

// Bytes a virtual medium has in use below root: every file rounded up to whole clusters of the
// medium's size, one cluster for every directory below the root. Links are not followed, mount
// points not entered.
std::uint64_t UsedBytesBelow(const std::string& root, std::uint64_t clusterBytes);

// Directory entries the names directly in root take on a FAT file system (see DirectoryEntriesFor).
unsigned RootEntriesUsed(const std::string& root);

// A counter per drive letter that moves whenever an entry on the drive is created, grown, closed or
// removed, so that a handle knows when its view of the medium's free space is stale.
std::uint64_t MediumGeneration(char letter);
void NoteMediumChanged(char letter);

} // namespace dos
