#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The drives A: to Z: and the host directories they stand for. Each drive is a host directory (its
// root), a type and, optionally, a capacity that makes it a virtual medium which fills up like a
// real one, a write-protect tab and, for tests, the faults of a failing device. The map does not keep
// per-drive current directories; the path services do.

namespace dos {

// Results of the drive-type service.
enum class DriveType : unsigned {
    None = 0,
    Removable = 2,
    Fixed = 3,
};

// The failures a drive shows so that tests can make a medium fail as a real one does: an I/O error
// in the middle of a read or a write, a failed flush or close, a byte that reads back wrong. Read and
// write counts are per open handle. No drive of the machine's own has any.
struct DriveFaults {
    // Once a handle has read (written) this many bytes, its next host read (write) fails with EIO;
    // the call that would cross the count transfers the bytes up to it.
    std::optional<std::uint64_t> failReadAfter;
    std::optional<std::uint64_t> failWriteAfter;
    // Every fsync of a file on the drive fails with EIO.
    bool failFlush = false;
    // Closing a file opened for writing on the drive, once this many bytes were written through its
    // handle, reports EIO after really closing it ("fail-close" is a count of 0).
    std::optional<std::uint64_t> failCloseAfter;
    // The byte at this offset of every file read through the drive comes back with its bits inverted.
    std::optional<std::uint64_t> corruptReadAt;
};

// How a drive's directory holds its media (see media_stack.h): it is the medium itself, or it holds
// one folder per medium (a stack), or one floppy image per medium.
enum class MediaKind {
    Directory,
    Stack,
    Images,
};

// What kind of drive holds a medium of the media service: a stick (its own medium), a reader whose
// media come out of it (a card reader, a floppy drive), or a drive that looks like a disk rather than
// a medium (it spins, or it is larger than any stick) and is never offered first.
enum class RemovableDriveKind {
    Stick,
    MediaReader,
    Disk,
};

struct Drive {
    char letter = 0; // 'A' .. 'Z'
    // The medium in the drive; for a stack or images drive, the folder of the medium it holds now.
    std::string hostRoot;
    DriveType type = DriveType::Fixed;
    std::optional<std::uint64_t> capacity;
    bool writeProtected = false;
    DriveFaults faults;
    MediaKind media = MediaKind::Directory;
    // A stack's or images drive's own directory, which holds its media.
    std::string mediaRoot;
    // A medium of the machine's media service (see removable_media.h): the service's name for it,
    // and its label and file system kind (UTF-8). While such a medium is not mounted, hostRoot is
    // empty and nothing on the drive can be reached.
    std::string mediumId;
    std::string label;
    std::string fileSystem;
    RemovableDriveKind removableKind = RemovableDriveKind::Stick;
    // False for a medium of the service that holds no file system the service knows: it is listed,
    // and nothing on it can be reached.
    bool hasFileSystem = true;
    // A letter the run keeps for a real drive that holds no medium now: nothing can be reached.
    bool noMedium = false;
};

// Bytes of one of the two virtual floppies that stand in when the machine has no removable medium.
inline constexpr std::uint64_t kVirtualFloppyBytes = 1'457'664;

// Parses a drive map: one drive a line, "letter host-directory type [stack] [capacity] [readonly]
// [fault...]", the letter with or without a colon, the type "removable", "fixed" or "images", the
// capacity in bytes, a directory with blanks in double quotes; blank lines and lines starting with
// '#' are skipped. An existing directory is taken with its symbolic links resolved: a drive whose
// directory is a link is the link's target. "stack" after the type makes the directory hold one folder per medium;
// "images" is a removable drive whose directory holds one floppy image per medium, of a standard floppy's capacity
// (1,457,664 unless given). The faults are "fail-read-after=N", "fail-write-after=N", "fail-flush", "fail-close" and
// "corrupt-read-at=N" (see DriveFaults), each at most once.
// On a malformed line, returns nothing and sets error to a message naming the line.
std::optional<std::vector<Drive>> ParseDriveMap(std::string_view text, std::string& error);

// One line of this process's mount table: what is mounted (a device, or a file system's name) and
// where.
struct MountEntry {
    std::string device;
    std::string mountPoint;
};
std::vector<MountEntry> MountTable();

// The drives in force now, sorted by letter: the map named by the variable <NAME>_DRIVES, otherwise the
// machine's own (C: the host root; from A:, the removable media of the media service in its order,
// mounted or not, the drives that look like disks after the others, or without a service the mounted removable media of
// the mount table; when there is none, two stacks of virtual floppies under the user's data directory). Stack and
// images drives hold their current medium. Resolved afresh at each call, so an exchanged or newly mounted medium is
// seen at the next access; a map file is read again only when stat shows it changed. A map file that cannot be read or
// parsed, or is no regular file (a FIFO, a directory, a device), yields no drives and reports the reason once on
// standard error.
std::vector<Drive> CurrentDrives();

// The drive with this letter (either case), if it exists now.
std::optional<Drive> FindDrive(char letter);

// While one of these lives (an operation's run), a map file is taken as the run first read it: a
// letter keeps its meaning for the run, and the run's many path resolutions look at the file once
// instead of each time. The media the drives hold are still seen afresh at each call.
class DriveMapKeptForRun {
public:
    DriveMapKeptForRun();
    ~DriveMapKeptForRun();
    DriveMapKeptForRun(const DriveMapKeptForRun&) = delete;
    DriveMapKeptForRun& operator=(const DriveMapKeptForRun&) = delete;
};

} // namespace dos
