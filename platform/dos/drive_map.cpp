#include "platform/dos/drive_map.h"
#include "platform/identity/program_identity.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/dos/media_stack.h"
#include "platform/dos/medium_geometry.h"
#include "platform/dos/regular_file.h"
#include "platform/dos/removable_media.h"
#include "platform/dos/sjis.h"

namespace dos {
namespace {

// The file's bytes in reads of a page or more: a kernel table (the mount table, a device's flags)
// has no size to ask for beforehand.
std::string ReadWholeFile(const std::string& path, bool& ok)
{
    std::string content;
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ok = descriptor >= 0;
    if (!ok) {
        return content;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    close(descriptor);
    return content;
}

// Splits a drive-map line into fields: blanks separate them, double quotes group blanks into one.
std::optional<std::vector<std::string>> SplitFields(std::string_view line)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string field;
        if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            field = std::string(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                field += line[i++];
            }
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

std::optional<std::uint64_t> ParseNumber(const std::string& text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

// Sets the fault that a field names; false when it names none, or one already set.
bool ParseFault(const std::string& field, DriveFaults& faults)
{
    if (field == "fail-flush" && !faults.failFlush) {
        faults.failFlush = true;
        return true;
    }
    if (field == "fail-close" && !faults.failCloseAfter) {
        faults.failCloseAfter = 0;
        return true;
    }
    const std::size_t equals = field.find('=');
    const std::string name = field.substr(0, equals);
    std::optional<std::uint64_t>* count = name == "fail-read-after"    ? &faults.failReadAfter
                                          : name == "fail-write-after" ? &faults.failWriteAfter
                                          : name == "fail-close-after" ? &faults.failCloseAfter
                                          : name == "corrupt-read-at"  ? &faults.corruptReadAt
                                                                       : nullptr;
    if (equals == std::string::npos || count == nullptr || count->has_value()) {
        return false;
    }
    *count = ParseNumber(field.substr(equals + 1));
    return count->has_value();
}

std::optional<Drive> ParseDriveLine(const std::vector<std::string>& fields, std::string& problem)
{
    if (fields.size() < 3) {
        problem = "expected: letter directory removable|fixed|images [stack] [capacity] [readonly] [fault...]";
        return std::nullopt;
    }
    Drive drive;
    const std::string& letter = fields[0];
    const char upper = letter.empty() ? 0 : ToUpperAscii(letter[0]);
    if (upper < 'A' || upper > 'Z' || letter.size() > 2 || (letter.size() == 2 && letter[1] != ':')) {
        problem = "the drive letter must be A to Z";
        return std::nullopt;
    }
    drive.letter = upper;
    drive.hostRoot = fields[1];
    if (drive.hostRoot.empty() || drive.hostRoot[0] != '/') {
        problem = "the directory must be an absolute path";
        return std::nullopt;
    }
    // A directory that is a symbolic link, or is reached through one, is read as the link's target,
    // once here: every spelling of one directory ("link", "link/", "link/.") gives one drive, and no
    // service has to follow a link to reach a drive's root.
    if (char resolved[PATH_MAX]; realpath(drive.hostRoot.c_str(), resolved) != nullptr) {
        drive.hostRoot = resolved;
    }
    while (drive.hostRoot.size() > 1 && drive.hostRoot.back() == '/') {
        drive.hostRoot.pop_back();
    }
    if (fields[2] == "removable") {
        drive.type = DriveType::Removable;
    } else if (fields[2] == "fixed") {
        drive.type = DriveType::Fixed;
    } else if (fields[2] == "images") {
        drive.type = DriveType::Removable;
        drive.media = MediaKind::Images;
    } else {
        problem = "the type must be removable, fixed or images";
        return std::nullopt;
    }
    std::size_t capacityField = 3;
    if (fields.size() > 3 && fields[3] == "stack" && drive.media == MediaKind::Directory) {
        drive.media = MediaKind::Stack;
        capacityField = 4;
    }
    for (std::size_t i = capacityField; i < fields.size(); ++i) {
        if (fields[i] == "readonly" && !drive.writeProtected) {
            drive.writeProtected = true;
        } else if (auto capacity = ParseNumber(fields[i]); capacity && i == capacityField) {
            drive.capacity = capacity;
        } else if (!ParseFault(fields[i], drive.faults)) {
            problem = "unknown field '" + fields[i] + "'";
            return std::nullopt;
        }
    }
    if (drive.media == MediaKind::Images) {
        drive.capacity = drive.capacity.value_or(kVirtualFloppyBytes);
        if (GeometryOf(*drive.capacity).floppyKilobytes == 0) {
            problem = "an images drive's capacity must be 1457664, 1228800, 737280 or 368640";
            return std::nullopt;
        }
    }
    if (drive.media != MediaKind::Directory) {
        drive.mediaRoot = drive.hostRoot;
    }
    return drive;
}

// Undoes the octal escapes (\040 for a blank) of the mount table.
std::string UnescapeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool StartsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// True when the block device holding the mount is marked removable by the kernel (the partition's
// disk carries the flag), or the mount lies where desktops mount removable media.
bool IsRemovableMount(const std::string& mountPoint)
{
    if (StartsWith(mountPoint, "/media/") || StartsWith(mountPoint, "/run/media/")) {
        return true;
    }
    struct stat status {};
    if (stat(mountPoint.c_str(), &status) != 0) {
        return false;
    }
    const std::string device =
        "/sys/dev/block/" + std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
    for (const char* flag : {"/removable", "/../removable"}) {
        bool ok = false;
        const std::string value = ReadWholeFile(device + flag, ok);
        if (ok && !value.empty() && value[0] == '1') {
            return true;
        }
    }
    return false;
}

std::string UserDataDirectory()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        return std::string(data) + "/" + platform::Identity().name;
    }
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "/tmp") + "/.local/share/" + platform::Identity().name;
}

Drive MachineDrive(char letter, const std::string& hostRoot, DriveType type)
{
    Drive drive;
    drive.letter = letter;
    drive.hostRoot = hostRoot;
    drive.type = type;
    return drive;
}

// The mount points of the mounted removable media in the mount table's order.
std::vector<std::string> RemovableMountPoints()
{
    std::vector<std::string> mountPoints;
    for (const MountEntry& mount : MountTable()) {
        if (StartsWith(mount.device, "/dev/") && IsRemovableMount(mount.mountPoint)) {
            mountPoints.push_back(mount.mountPoint);
        }
    }
    return mountPoints;
}

std::vector<Drive> MachineDrives()
{
    std::vector<Drive> drives;
    drives.push_back(MachineDrive('C', "/", DriveType::Fixed));
    char next = 'A';
    auto nextLetter = [&]() {
        while (next == 'C') {
            ++next;
        }
        return next <= 'Z' ? next++ : 0;
    };
    if (const std::optional<std::vector<RemovableMedium>> media = CurrentRemovableMedia()) {
        // Media first: a backup disk plugged in since boot must not take the letter a medium
        // would get, nor be the first removable drive a dialog offers.
        for (const bool disks : {false, true}) {
            for (const RemovableMedium& medium : *media) {
                if ((medium.kind == RemovableDriveKind::Disk) != disks) {
                    continue;
                }
                if (const char letter = nextLetter()) {
                    Drive drive = MachineDrive(letter, medium.hostRoot, DriveType::Removable);
                    drive.mediumId = medium.id;
                    drive.label = medium.label;
                    drive.fileSystem = medium.fileSystem;
                    drive.removableKind = medium.kind;
                    drive.hasFileSystem = medium.hasFileSystem;
                    drives.push_back(std::move(drive));
                }
            }
        }
    } else {
        for (const std::string& mountPoint : RemovableMountPoints()) {
            if (const char letter = nextLetter()) {
                drives.push_back(MachineDrive(letter, mountPoint, DriveType::Removable));
            }
        }
    }
    // A letter the run has used for a real drive stays one: an empty drive, not a virtual floppy.
    for (const char letter : KeptLetters()) {
        if (std::none_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.letter == letter; })) {
            Drive empty = MachineDrive(letter, std::string(), DriveType::Removable);
            empty.noMedium = true;
            drives.push_back(std::move(empty));
        }
    }
    if (drives.size() == 1) {
        for (const char letter : {'A', 'B'}) {
            const std::string root = UserDataDirectory() + "/floppy-" + static_cast<char>(letter - 'A' + 'a');
            Drive floppies = MachineDrive(letter, root, DriveType::Removable);
            floppies.capacity = kVirtualFloppyBytes;
            floppies.media = MediaKind::Stack;
            floppies.mediaRoot = root;
            drives.push_back(std::move(floppies));
        }
    }
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return drives;
}

// A drive map file as parsed: its drives, or the reason it has none.
struct ParsedMap {
    std::optional<std::vector<Drive>> drives;
    std::string error;
};

// The map a run has read, while a DriveMapKeptForRun lives (null before its first read), and the
// file it came from.
struct KeptMap {
    bool kept = false;
    const ParsedMap* map = nullptr;
    std::string path;
};

KeptMap& TheKeptMap()
{
    static KeptMap kept;
    return kept;
}

} // namespace

std::vector<MountEntry> MountTable()
{
    // The kernel marks an open mount table with a priority event when a file system is mounted or
    // unmounted: while none came, the table read last is the table. Without the mark (the file
    // could not be kept open) it is read at every call.
    static int watched = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    static std::optional<std::vector<MountEntry>> known;
    pollfd change{watched, POLLPRI, 0};
    const bool changed = watched < 0 || poll(&change, 1, 0) != 0 || !known;
    if (!changed) {
        return *known;
    }
    std::vector<MountEntry> table;
    bool ok = false;
    std::istringstream mounts(ReadWholeFile("/proc/self/mounts", ok));
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        MountEntry mount;
        fields >> mount.device >> mount.mountPoint;
        mount.mountPoint = UnescapeMountField(mount.mountPoint);
        table.push_back(std::move(mount));
    }
    if (ok && watched >= 0) {
        known = table;
    }
    return table;
}

std::optional<std::vector<Drive>> ParseDriveMap(std::string_view text, std::string& error)
{
    std::vector<Drive> drives;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        std::string problem = "unbalanced double quote";
        std::optional<Drive> drive;
        if (auto fields = SplitFields(line)) {
            drive = ParseDriveLine(*fields, problem);
        }
        if (drive &&
            std::any_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.letter == drive->letter; })) {
            drive.reset();
            problem = "the drive letter is given twice";
        }
        if (!drive) {
            error = "line " + std::to_string(number) + ": " + problem;
            return std::nullopt;
        }
        drives.push_back(std::move(*drive));
    }
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return drives;
}

std::vector<Drive> CurrentDrives()
{
    const char* mapPath = std::getenv(platform::EnvironmentVariable("DRIVES").c_str());
    if (mapPath == nullptr || mapPath[0] == '\0') {
        std::vector<Drive> drives = MachineDrives();
        HoldCurrentMedia(drives);
        return drives;
    }
    // Every path resolution asks for the drives: the map is read again only when it changed, and
    // during a run not at all.
    static RegularFileCache<ParsedMap> cache;
    KeptMap& kept = TheKeptMap();
    const ParsedMap* map = kept.map != nullptr && kept.path == mapPath ? kept.map : nullptr;
    if (map == nullptr) {
        map = cache.Get(mapPath, [](const std::string& text) {
            ParsedMap parsed;
            parsed.drives = ParseDriveMap(text, parsed.error);
            return parsed;
        });
        if (kept.kept) {
            kept.map = map;
            kept.path = mapPath;
        }
    }
    if (map == nullptr || !map->drives) {
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "%s: drive map %s: %s\n", platform::Identity().executable.c_str(), mapPath,
                         map ? map->error.c_str() : "cannot be read");
        }
        return {};
    }
    std::vector<Drive> drives = *map->drives;
    HoldCurrentMedia(drives);
    return drives;
}

std::optional<Drive> FindDrive(char letter)
{
    const char upper = ToUpperAscii(letter);
    for (Drive& drive : CurrentDrives()) {
        if (drive.letter == upper) {
            return std::move(drive);
        }
    }
    return std::nullopt;
}

DriveMapKeptForRun::DriveMapKeptForRun()
{
    TheKeptMap() = KeptMap{true, nullptr, {}};
}

DriveMapKeptForRun::~DriveMapKeptForRun()
{
    TheKeptMap() = KeptMap{};
}

} // namespace dos
