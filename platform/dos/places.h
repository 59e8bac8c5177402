#pragma once

// Where a DOS path lies on the host, compared by place rather than by letter. Letters overlap on
// this host (C: is the host root and holds every medium's directory, and two letters may name one
// directory), so a rule that keeps two places apart asks here, never by comparing drive letters.

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

namespace dos {

// The host path with every symbolic link and ".." resolved, so that its textual parents are its
// real parents; nothing when it does not exist.
std::optional<std::string> PhysicalPath(const std::string& hostPath);

// True when the file or directory that dosPath names lies at or below the root directory of the
// drive with this letter, whatever letter or host path reaches it: directories are compared by
// device and inode, and what lies below a folder mounted inside the drive (a bind mount) lies on it
// by any path. A path whose last name does not exist yet counts by the directory it would be
// created in. False when the drive does not exist or the path does not resolve.
bool DriveRootHolds(char letter, const char* dosPath);

// The same for a host directory (an absolute host path) instead of a drive's root.
bool HostDirectoryHolds(const std::string& hostDirectory, const char* dosPath);

// The device and inode of the directory that is the drive's root now (the medium it holds), so that
// a caller can tell later whether the drive still holds that medium; nothing when the drive does not
// exist or its root cannot be reached (a medium that is not mounted, a directory taken away).
std::optional<std::pair<dev_t, ino_t>> DriveRootPlace(char letter);

} // namespace dos
