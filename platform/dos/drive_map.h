#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The drives A: to Z: and the host directories they stand for. Each drive is a host directory (its
// root), a type and, optionally, a capacity that makes it a virtual medium which fills up like a
// real one, and a write-protect tab. The map does not keep per-drive current directories; the path
// services do.

namespace dos {

// Results of the drive-type service.
enum class DriveType : unsigned {
    None = 0,
    Removable = 2,
    Fixed = 3,
};

struct Drive {
    char letter = 0; // 'A' .. 'Z'
    std::string hostRoot;
    DriveType type = DriveType::Fixed;
    std::optional<std::uint64_t> capacity;
    bool writeProtected = false;
};

// Bytes of one of the two virtual floppies that stand in when the machine has no removable medium.
inline constexpr std::uint64_t kVirtualFloppyBytes = 1'457'664;

// Parses a drive map: one drive a line, "letter host-directory type [capacity] [readonly]",
// the letter with or without a colon, the type "removable" or "fixed", the capacity in bytes,
// a directory with blanks in double quotes; blank lines and lines starting with '#' are skipped.
// On a malformed line, returns nothing and sets error to a message naming the line.
std::optional<std::vector<Drive>> ParseDriveMap(std::string_view text, std::string& error);

// The drives in force now, sorted by letter: the map named by PARVOLIN_DRIVES, otherwise the
// machine's own (C: the host root; mounted removable media from A:; two virtual floppies under the
// user's data directory when there is none). Resolved afresh at each call, so an exchanged or newly
// mounted medium is seen at the next access. A map file that cannot be read or parsed yields no
// drives and reports the reason once on standard error.
std::vector<Drive> CurrentDrives();

// The drive with this letter (either case), if it exists now.
std::optional<Drive> FindDrive(char letter);

} // namespace dos
