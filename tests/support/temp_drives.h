#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Temporary host directories that stand in for drives, named in a drive map that PARVOLIN_DRIVES
// points to for the life of the object. Removes everything it made when it goes.

namespace test {

struct DriveSpec {
    char letter;
    std::string type = "removable";
    std::optional<std::uint64_t> capacity = std::nullopt;
    bool readOnly = false;
    // The drive's root relative to the drives' base directory: "" is the base itself (which holds
    // every other drive's root), another drive's "drive-A" makes two letters reach one directory.
    // By default each drive has a root of its own.
    std::optional<std::string> root = std::nullopt;
    // Fault words of the drive-map line ("fail-read-after=100000", "fail-close"), so that a test
    // can make the drive fail as a real device does.
    std::vector<std::string> faults = {};
};

// The UTF-8 form of a code page 932 text: host names in tests are written through it, since the
// tests' literals are code page 932 bytes.
std::string Utf8(std::string_view cp932);

// Bytes that look like a file's contents: size of them, the same for the same seed.
std::string Content(std::size_t size, std::uint32_t seed);

class TempDrives {
public:
    explicit TempDrives(std::initializer_list<DriveSpec> drives) : TempDrives(std::vector<DriveSpec>(drives)) {}
    explicit TempDrives(const std::vector<DriveSpec>& drives);
    ~TempDrives();
    TempDrives(const TempDrives&) = delete;
    TempDrives& operator=(const TempDrives&) = delete;

    // The host directory that is the drive's root when it has one of its own ("drive-X").
    std::filesystem::path Root(char letter) const;
    // The directory that holds every drive's own root.
    const std::filesystem::path& Base() const { return base_; }
    // A scratch directory beside the drives, on no drive.
    std::filesystem::path Outside() const;

    // Writes or reads a whole file below a drive's root; the path is relative to the root, with '/',
    // and in code page 932 like every text of the program.
    void Write(char letter, const std::string& path, const std::string& content) const;
    std::string Read(char letter, const std::string& path) const;

private:
    std::filesystem::path base_;
};

} // namespace test
