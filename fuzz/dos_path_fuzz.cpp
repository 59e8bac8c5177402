// The DOS path parser and resolver, over drives in a temporary directory. Each line of the input is
// a path; a line that starts with '>' makes the rest of it the current directory of its drive, and
// that drive the current drive, first. A parsed path has components that are names (no separator,
// no "." or ".."), and its DOS text parses back to it. A resolved path stays below its drive's
// root and passes through real directories only (never a link); an existing one is found again
// from its host path.

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "fuzz/fuzz_check.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/sjis.h"
#include "tests/support/temp_drives.h"

namespace {

// "ソフト": each of its double-byte characters ends in 0x5C, the byte of '\'.
constexpr const char* kSoftware = "\x83\x5C\x83\x74\x83\x67";

// Drive A: holds files and directories in both cases, a name with 0x5C trail bytes and a link to a
// directory outside every drive; C: is fixed; D: is a write-protected medium. They go when the
// process ends.
void MakeDrives()
{
    static const test::TempDrives drives({{'A'}, {'C', "fixed"}, {'D', "removable", 1'457'664, true}});
    drives.Write('A', "DATA.BIN", "data");
    drives.Write('A', "Sub/Inner.txt", "inner");
    drives.Write('A', std::string(kSoftware) + "/README", "readme");
    drives.Write('C', "WORK/DEEP/FILE", "file");
    drives.Write('D', "DISK.TXT", "disk");
    std::filesystem::create_directory_symlink(drives.Outside(), drives.Root('A') / "LINK");
}

bool IsName(const std::string& component)
{
    return !component.empty() && component != "." && component != ".." &&
           dos::FindFirstSeparator(component.data(), static_cast<int>(component.size())) < 0;
}

// Every directory from the root down to the location's parent is a real directory.
bool ThroughRealDirectories(const dos::HostLocation& location)
{
    const std::string& root = location.drive.hostRoot;
    const std::string& path = location.hostPath;
    if (path == root) {
        return true;
    }
    if (path.compare(0, root.size(), root) != 0 || path[root.size()] != '/') {
        return false;
    }
    for (std::size_t slash = path.find('/', root.size() + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        struct stat status {};
        if (lstat(path.substr(0, slash).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            return false;
        }
    }
    return true;
}

void CheckPath(std::string_view path)
{
    const std::optional<dos::ParsedPath> parsed = dos::ParseDosPath(path);
    const std::optional<dos::HostLocation> location = dos::ResolvePath(path);
    if (!parsed) {
        fuzz::Require(!location, "a path that does not parse does not resolve");
        return;
    }
    fuzz::Require(parsed->drive >= 'A' && parsed->drive <= 'Z', "the drive is A to Z");
    for (const std::string& component : parsed->components) {
        fuzz::Require(IsName(component), "components are names");
    }
    const std::string text = dos::FormatDosPath(*parsed);
    if (text.size() <= static_cast<std::size_t>(dos::kMaxPath)) {
        const std::optional<dos::ParsedPath> again = dos::ParseDosPath(text);
        fuzz::Require(again && again->drive == parsed->drive && again->components == parsed->components,
                      "the DOS text of a path parses back to it");
    }
    if (!location) {
        return;
    }
    fuzz::Require(location->drive.letter == parsed->drive, "the path resolves on its own drive");
    fuzz::Require(ThroughRealDirectories(*location), "the host path stays below the root, through real directories");
    if (!location->exists) {
        return;
    }
    struct stat status {};
    fuzz::Require(lstat(location->hostPath.c_str(), &status) == 0, "an existing location exists");
    if (const std::optional<std::string> dosPath = dos::HostPathToDos(location->hostPath)) {
        const std::optional<dos::HostLocation> back = dos::ResolvePath(*dosPath);
        fuzz::Require(back && back->hostPath == location->hostPath, "the host path's DOS form resolves back to it");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MakeDrives();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every input starts on A:, at the root of each drive.
    for (const char* root : {"A:\\", "C:\\", "D:\\"}) {
        dos::_chdir(root);
    }
    dos::_chdrive(1);
    fuzz::ForEachLine(std::string_view(reinterpret_cast<const char*>(data), size), [](std::string_view line) {
        if (!line.empty() && line[0] == '>') {
            const std::string directory(line.substr(1));
            if (dos::_chdir(directory.c_str()) == 0) {
                dos::_chdrive(dos::ParseDosPath(directory.c_str())->drive - 'A' + 1);
            }
            return;
        }
        CheckPath(line);
    });
    return 0;
}
