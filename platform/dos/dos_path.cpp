#include "platform/dos/dos_path.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/code_page.h"
#include "platform/dos/medium_geometry.h"
#include "platform/dos/sjis.h"

namespace dos {
namespace {

// The current drive and each drive's current directory. A directory is remembered together with
// the host root it was set on: when the drive's medium (its root) changes, the drive starts at its
// root again, as after exchanging a disk.
struct CurrentDirectory {
    std::string hostRoot;
    std::vector<std::string> components;
};

struct PathState {
    char currentDrive = 0;
    std::array<CurrentDirectory, 26> directories;
};

std::vector<std::string> SplitHostPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        const std::string_view part = path.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = slash + 1;
    }
    return parts;
}

// The drive (of the type, when one is given) whose root is the longest prefix of the host path, and
// the components below that root.
std::optional<std::pair<Drive, std::vector<std::string>>> FindHostDrive(std::string_view hostPath,
                                                                        std::optional<DriveType> type = std::nullopt)
{
    const std::vector<std::string> parts = SplitHostPath(hostPath);
    std::optional<std::pair<Drive, std::vector<std::string>>> best;
    std::size_t bestLength = 0;
    for (Drive& drive : CurrentDrives()) {
        const std::vector<std::string> rootParts = SplitHostPath(drive.hostRoot);
        // A drive whose medium is not mounted has no place on the host at all.
        if (drive.hostRoot.empty() || (type && drive.type != *type) || rootParts.size() > parts.size() ||
            (best && rootParts.size() < bestLength)) {
            continue;
        }
        if (!std::equal(rootParts.begin(), rootParts.end(), parts.begin())) {
            continue;
        }
        bestLength = rootParts.size();
        best.emplace(std::move(drive),
                     std::vector<std::string>(parts.begin() + static_cast<long>(rootParts.size()), parts.end()));
    }
    return best;
}

PathState& State()
{
    static PathState state;
    if (state.currentDrive == 0) {
        // Start where the process stands: the fixed drive that holds its working directory becomes
        // the current drive, at that directory. A removable drive starts at its root, as a medium
        // just put in does: a run must never take a medium's subdirectory for the medium. Only when
        // no fixed drive holds the directory is the removable drive holding it the current drive.
        state.currentDrive = 'C';
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) {
            const auto fixed = FindHostDrive(cwd, DriveType::Fixed);
            const auto found = fixed ? fixed : FindHostDrive(cwd);
            if (found) {
                state.currentDrive = found->first.letter;
            }
            if (fixed) {
                std::vector<std::string> components;
                bool representable = true;
                for (const std::string& part : fixed->second) {
                    auto name = DosNameOfHostName(part);
                    representable = representable && name.has_value();
                    components.push_back(name.value_or(""));
                }
                if (representable) {
                    state.directories[state.currentDrive - 'A'] = {fixed->first.hostRoot, components};
                }
            }
        }
    }
    return state;
}

// The current directory of a drive as components, reset to the root when its medium changed.
std::vector<std::string> CurrentComponents(char letter)
{
    CurrentDirectory& directory = State().directories[letter - 'A'];
    const std::optional<Drive> drive = FindDrive(letter);
    if (!drive || drive->hostRoot != directory.hostRoot) {
        directory = {drive ? drive->hostRoot : std::string(), {}};
    }
    return directory.components;
}

bool IsDirectoryEntry(const std::string& hostPath)
{
    struct stat status {};
    return lstat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string JoinHost(const std::string& directory, const std::string& name)
{
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The host name in directory that stands for the DOS name: the same bytes if such an entry exists,
// else the first entry whose DOS name matches without regard to case. Nothing when the DOS name's
// host form is no name of the namespace (it holds a ':'), so that no such entry is made or reached.
// isDirectory tells whether the entry found is a real directory (a link is none). When the name is
// missing, entriesUsed (if given) receives what the directory's names take (see DirectoryEntriesFor).
std::optional<std::string> FindHostName(const std::string& directory, const std::string& dosName, bool& exists,
                                        bool& isDirectory, std::optional<unsigned>* entriesUsed)
{
    const std::optional<std::string> exact = Cp932ToUtf8(dosName);
    if (!exact || !DosNameOfHostName(*exact)) {
        return std::nullopt;
    }
    struct stat status {};
    exists = true;
    if (lstat(JoinHost(directory, *exact).c_str(), &status) == 0) {
        isDirectory = S_ISDIR(status.st_mode);
        return exact;
    }
    unsigned used = 0;
    DIR* listing = opendir(directory.c_str());
    if (listing != nullptr) {
        while (const dirent* entry = readdir(listing)) {
            const std::optional<std::string> name = DosNameOfHostName(entry->d_name);
            if (name && EqualsIgnoringCase(*name, dosName)) {
                std::string found = entry->d_name;
                closedir(listing);
                isDirectory = IsDirectoryEntry(JoinHost(directory, found));
                return found;
            }
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                used += DirectoryEntriesFor(entry->d_name);
            }
        }
        closedir(listing);
        if (entriesUsed != nullptr) {
            *entriesUsed = used;
        }
    }
    exists = false;
    return exact;
}

} // namespace

std::optional<ParsedPath> ParseDosPath(std::string_view path)
{
    if (path.empty() || path.size() > static_cast<std::size_t>(kMaxPath)) {
        return std::nullopt;
    }
    ParsedPath parsed;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        parsed.drive = ToUpperAscii(path[0]);
        if (parsed.drive < 'A' || parsed.drive > 'Z') {
            return std::nullopt;
        }
        rest = path.substr(2);
    } else {
        parsed.drive = State().currentDrive;
    }
    if (rest.empty() || !IsSeparator(rest[0])) {
        parsed.components = CurrentComponents(parsed.drive);
    }
    const int length = static_cast<int>(rest.size());
    int start = 0;
    while (start < length) {
        int end = FindFirstSeparator(rest.data(), length, start);
        if (end < 0) {
            end = length;
        }
        const std::string_view name = rest.substr(start, end - start);
        if (name.empty()) {
            // A leading separator makes the path absolute and a trailing one closes a directory
            // name; anywhere else an empty name is an error.
            if (start != 0 && end != length) {
                return std::nullopt;
            }
        } else if (name == "..") {
            if (!parsed.components.empty()) {
                parsed.components.pop_back();
            }
        } else if (name != ".") {
            for (const char byte : name) {
                if (static_cast<unsigned char>(byte) < 0x20) {
                    return std::nullopt;
                }
            }
            parsed.components.emplace_back(name);
        }
        start = end + 1;
    }
    return parsed;
}

std::string FormatDosPath(const ParsedPath& path)
{
    std::string text{path.drive, ':'};
    if (path.components.empty()) {
        text += '\\';
    }
    for (const std::string& component : path.components) {
        text += '\\';
        text += component;
    }
    return text;
}

std::optional<HostLocation> ResolvePath(std::string_view path)
{
    const std::optional<ParsedPath> parsed = ParseDosPath(path);
    if (!parsed) {
        return std::nullopt;
    }
    std::optional<Drive> drive = FindDrive(parsed->drive);
    if (!drive || !IsDirectoryEntry(drive->hostRoot)) {
        return std::nullopt;
    }
    HostLocation location{std::move(*drive), {}, true, std::nullopt};
    location.hostPath = location.drive.hostRoot;
    for (std::size_t i = 0; i < parsed->components.size(); ++i) {
        const bool last = i + 1 == parsed->components.size();
        bool exists = false;
        bool isDirectory = false;
        const std::optional<std::string> name = FindHostName(location.hostPath, parsed->components[i], exists,
                                                             isDirectory, i == 0 ? &location.rootEntriesUsed : nullptr);
        if (!name || (!exists && !last)) {
            return std::nullopt;
        }
        location.hostPath = JoinHost(location.hostPath, *name);
        if (!last && !isDirectory) {
            return std::nullopt;
        }
        location.exists = exists;
    }
    return location;
}

std::optional<std::string> HostPathToDos(std::string_view hostPath)
{
    if (hostPath.empty() || hostPath[0] != '/') {
        return std::nullopt;
    }
    const auto found = FindHostDrive(hostPath);
    if (!found) {
        return std::nullopt;
    }
    ParsedPath path{found->first.letter, {}};
    for (const std::string& part : found->second) {
        std::optional<std::string> name = DosNameOfHostName(part);
        if (!name) {
            return std::nullopt;
        }
        path.components.push_back(std::move(*name));
    }
    std::string text = FormatDosPath(path);
    if (text.size() > static_cast<std::size_t>(kMaxPath)) {
        return std::nullopt;
    }
    return text;
}

int _getdrive()
{
    return State().currentDrive - 'A' + 1;
}

int _chdrive(int drive)
{
    if (drive < 1 || drive > 26 || !FindDrive(static_cast<char>('A' + drive - 1))) {
        return -1;
    }
    State().currentDrive = static_cast<char>('A' + drive - 1);
    return 0;
}

int _chdir(const char* path)
{
    const std::optional<HostLocation> location = ResolvePath(path);
    if (!location || !location->exists || !IsDirectoryEntry(location->hostPath)) {
        return -1;
    }
    // Remember the names as the medium spells them, not as they were typed.
    const std::vector<std::string> rootParts = SplitHostPath(location->drive.hostRoot);
    const std::vector<std::string> parts = SplitHostPath(location->hostPath);
    std::vector<std::string> components;
    for (std::size_t i = rootParts.size(); i < parts.size(); ++i) {
        std::optional<std::string> name = DosNameOfHostName(parts[i]);
        if (!name) {
            return -1;
        }
        components.push_back(std::move(*name));
    }
    State().directories[location->drive.letter - 'A'] = {location->drive.hostRoot, std::move(components)};
    return 0;
}

std::optional<std::string> GetCurrentDirectory(int drive)
{
    const char letter = drive == 0 ? State().currentDrive : static_cast<char>('A' + drive - 1);
    if (drive < 0 || drive > 26 || !FindDrive(letter)) {
        return std::nullopt;
    }
    return FormatDosPath(ParsedPath{letter, CurrentComponents(letter)});
}

} // namespace dos
