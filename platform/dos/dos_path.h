#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drive_map.h"

// DOS paths in code page 932: "X:\DIR\NAME", "X:NAME" (relative to the drive's current directory),
// "\NAME" and "NAME" (on the current drive), "." and ".." (never above a drive's root). Parsing gives
// a drive and the components from its root; resolution maps them onto the host, exact name first,
// then a case-insensitive match in the directory. Symbolic links are never followed: a link is an
// entry of its own and never a directory on the way.

namespace dos {

// Longest DOS path the namespace takes, in bytes; longer paths are refused, never cut.
inline constexpr int kMaxPath = 255;

struct ParsedPath {
    char drive = 0;                      // 'A' .. 'Z'
    std::vector<std::string> components; // from the drive's root, no "." or ".."
};

// Parses path against the current drive and that drive's current directory. Nothing when the path
// is empty, longer than kMaxPath, names no valid drive letter or has an empty component.
std::optional<ParsedPath> ParseDosPath(std::string_view path);

// The DOS text of a parsed path: "X:\" for a root, else "X:\A\B".
std::string FormatDosPath(const ParsedPath& path);

// A resolved path: the drive and the host path it stands for. When the last component does not
// exist on the host, hostPath ends in its UTF-8 name (where a file would be created) and exists is
// false; every component before it exists as a real directory.
struct HostLocation {
    Drive drive;
    std::string hostPath;
    bool exists = false;
    // For a missing name in the drive's root: the directory entries that the root's names take on
    // FAT (see DirectoryEntriesFor), counted by the listing that looked for the name.
    std::optional<unsigned> rootEntriesUsed;
};

// Resolves a DOS path onto the host. Nothing when the drive does not exist, a directory on the way
// is missing or is not a real directory, or a name has no UTF-8 form that is a DOS name again (see
// DosNameOfHostName). Host names that are no DOS names are never matched.
std::optional<HostLocation> ResolvePath(std::string_view path);

// The DOS form of a host path through the drive whose root is the longest prefix of it, or nothing
// when no drive holds it or a name on the way is no DOS name (see DosNameOfHostName). The host path
// must be absolute.
std::optional<std::string> HostPathToDos(std::string_view hostPath);

// The current drive, 1 for A:, and the service that changes it (0 on success). A process starts on
// the fixed drive that holds its working directory, with that directory as the drive's current
// directory; every removable drive starts at its root.
int _getdrive();
int _chdrive(int drive);

// Makes path the current directory of its drive (not the current drive); 0 on success, -1 when it
// is not an existing directory.
int _chdir(const char* path);

// The current directory of a drive (1 for A:, 0 for the current drive) as "X:\DIR", or nothing when
// the drive does not exist.
std::optional<std::string> GetCurrentDirectory(int drive);

} // namespace dos
