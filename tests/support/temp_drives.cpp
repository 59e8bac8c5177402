/*
 * Sets up a temporary directory tree and a drive map describing it, publishes the map through
 * PARVOLIN_DRIVES, and undoes both on destruction. The variable belongs to the whole process, so
 * only one TempDrives should be alive at a time. File paths given in code page 932 are converted
 * before they touch the host.
 */
#include "tests/support/temp_drives.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/dos/code_page.h"
#include "tests/support/host_file.h"

namespace test {

std::string Utf8(std::string_view cp932)
{
    const std::optional<std::string> text = dos::Cp932ToUtf8(cp932);
    if (!text) {
        throw std::invalid_argument("not a code page 932 text");
    }
    return *text;
}

std::string Content(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        // A linear congruential step modulo 2^32. The top byte is used because the low bits of
        // such a sequence repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

TempDrives::TempDrives(const std::vector<DriveSpec>& drives)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "parvolin-drives-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    base_ = pattern;
    std::filesystem::create_directory(Outside());
    std::ofstream map(base_ / "drives.map");
    for (const DriveSpec& drive : drives) {
        const std::filesystem::path root = drive.root ? base_ / *drive.root : Root(drive.letter);
        // An existing directory is accepted, as when two letters share one root.
        std::filesystem::create_directories(root);
        map << drive.letter << " \"" << root.lexically_normal().string() << "\" " << drive.type;
        if (drive.capacity) {
            map << ' ' << *drive.capacity;
        }
        if (drive.readOnly) {
            map << " readonly";
        }
        for (const std::string& fault : drive.faults) {
            map << ' ' << fault;
        }
        map << '\n';
    }
    // Map text may still be buffered here; the stream closes when the constructor ends, so the
    // file is complete once the object exists.
    setenv("PARVOLIN_DRIVES", (base_ / "drives.map").c_str(), 1);
}

TempDrives::~TempDrives()
{
    unsetenv("PARVOLIN_DRIVES");
    std::error_code ignored;
    std::filesystem::permissions(base_, std::filesystem::perms::owner_all, ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base_, ignored)) {
        // Owner rights come back before the iterator steps into the directory, so trees a test
        // locked can be walked and removed. Symlinks are skipped because permissions would change
        // their targets.
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(base_, ignored);
}

std::filesystem::path TempDrives::Root(char letter) const
{
    return base_ / (std::string("drive-") + letter);
}

std::filesystem::path TempDrives::Outside() const
{
    return base_ / "outside";
}

void TempDrives::Write(char letter, const std::string& path, const std::string& content) const
{
    const std::filesystem::path file = Root(letter) / Utf8(path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

std::string TempDrives::Read(char letter, const std::string& path) const
{
    return ReadHostFile(Root(letter) / Utf8(path));
}

} // namespace test
