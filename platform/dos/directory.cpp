#include "platform/dos/directory.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/code_page.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/fat_attributes.h"
#include "platform/dos/file_io.h"
#include "platform/dos/host_entry.h"
#include "platform/dos/sjis.h"

namespace dos {

// What a search needs between find-first and find-next: the open listing and what it looks for.
struct SearchState {
    ~SearchState()
    {
        if (listing != nullptr) {
            closedir(listing);
        }
    }

    DIR* listing = nullptr;
    dev_t device = 0;
    bool atRoot = false;
    bool writeProtected = false;
    // The listing lies on FAT, whose entries carry attribute bits of their own.
    bool onFat = false;
    unsigned attributes = 0;
    std::string namePattern; // upper-cased code page 932
};

find_t::find_t() = default;
find_t::~find_t() = default;

namespace {

// Splits a text into its characters: one byte each, two for a double-byte character.
std::vector<std::string_view> Characters(std::string_view text)
{
    std::vector<std::string_view> characters;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t width = IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        characters.push_back(text.substr(i, width));
        i += width;
    }
    return characters;
}

// Wildcard match of upper-cased texts: '*' any run of characters, '?' one character.
bool MatchesWildcard(std::string_view pattern, std::string_view name)
{
    const std::vector<std::string_view> p = Characters(pattern);
    const std::vector<std::string_view> n = Characters(name);
    std::size_t pi = 0;
    std::size_t ni = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t resumeAt = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == "?" || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == "*") {
            starAt = pi++;
            resumeAt = ni;
        } else if (starAt != std::string_view::npos) {
            pi = starAt + 1;
            ni = ++resumeAt;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == "*") {
        ++pi;
    }
    return pi == p.size();
}

// As DOS matches: a name without an extension matches as if it ended in a dot, so "*.*" finds all.
bool MatchesPattern(const std::string& pattern, const std::string& upperName)
{
    return MatchesWildcard(pattern, upperName) ||
           (upperName.find('.') == std::string::npos && MatchesWildcard(pattern, upperName + "."));
}

bool NextEntry(find_t& record)
{
    SearchState& search = *record.state;
    while (const dirent* entry = readdir(search.listing)) {
        const std::string hostName = entry->d_name;
        const bool dotEntry = hostName == "." || hostName == "..";
        if (dotEntry && search.atRoot) {
            continue;
        }
        const std::optional<std::string> name = DosNameOfHostName(hostName);
        if (!name || name->size() > static_cast<std::size_t>(kMaxPath)) {
            continue;
        }
        struct stat status {};
        if (fstatat(dirfd(search.listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        // A mount point inside the medium belongs to another file system, or shows a folder that
        // lies elsewhere; a search never shows it, so nothing that walks the medium can enter it.
        if (!dotEntry && IsMountRoot(dirfd(search.listing), entry->d_name, status, search.device)) {
            continue;
        }
        std::uint8_t attributes = AttributesOf(status, hostName, search.writeProtected);
        // On a FAT medium its own bits hold: a hidden or system entry (such as a stick's
        // "System Volume Information") is never found, and so never cleared.
        if (search.onFat && !dotEntry) {
            if (const std::optional<std::uint32_t> bits = FatAttributeBits(dirfd(search.listing), entry->d_name)) {
                attributes = AttributesFromFat(*bits, search.writeProtected);
            }
        }
        if (!FoundBySearch(attributes, search.attributes) || !MatchesPattern(search.namePattern, ToUpperCp932(*name))) {
            continue;
        }
        const DosDateTime stamp = DosDateTimeFromUnix(status.st_mtime);
        record.attrib = attributes;
        record.wr_date = stamp.date;
        record.wr_time = stamp.time;
        record.size = S_ISDIR(status.st_mode) ? 0 : static_cast<std::uint64_t>(status.st_size);
        std::memcpy(record.name, name->c_str(), name->size() + 1);
        return true;
    }
    return false;
}

// The directory part of a search pattern ("A:\DIR" of "A:\DIR\*.*", "A:" of "A:*.*") and its name.
std::pair<std::string, std::string> SplitPattern(std::string_view pattern)
{
    const int separator = FindLastSeparator(pattern.data(), static_cast<int>(pattern.size()));
    const bool hasDrive = pattern.size() >= 2 && pattern[1] == ':';
    if (separator >= 0) {
        const bool rootSeparator = separator == 0 || (hasDrive && separator == 2);
        return {std::string(pattern.substr(0, rootSeparator ? separator + 1 : separator)),
                std::string(pattern.substr(separator + 1))};
    }
    if (hasDrive) {
        return {std::string(pattern.substr(0, 2)), std::string(pattern.substr(2))};
    }
    return {".", std::string(pattern)};
}

// The entry that a path names, if it exists on the host, on a drive that may be written.
std::optional<std::pair<HostLocation, struct stat>> WritableEntry(const char* path)
{
    const std::optional<HostLocation> location = ResolvePath(path);
    struct stat status {};
    if (!location || !location->exists || IsWriteProtected(location->drive) ||
        lstat(location->hostPath.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return std::make_pair(*location, status);
}

} // namespace

unsigned _dos_findfirst(const char* pattern, unsigned attributes, find_t* record)
{
    FlushGatheredWrites();
    record->state.reset();
    const auto [directory, name] = SplitPattern(pattern);
    const std::optional<ParsedPath> parsed = ParseDosPath(directory);
    const std::optional<HostLocation> location = ResolvePath(directory);
    if (!parsed || !location || !location->exists || name.empty()) {
        return 1;
    }
    const int fd = open(location->hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return 1;
    }
    auto search = std::make_unique<SearchState>();
    search->listing = fdopendir(fd);
    if (search->listing == nullptr) {
        close(fd);
        return 1;
    }
    search->device = status.st_dev;
    search->atRoot = parsed->components.empty();
    search->writeProtected = IsWriteProtected(location->drive);
    search->onFat = IsOnFatFileSystem(dirfd(search->listing));
    search->attributes = attributes;
    search->namePattern = ToUpperCp932(name);
    record->state = std::move(search);
    return _dos_findnext(record);
}

unsigned _dos_findnext(find_t* record)
{
    if (!record->state) {
        return 1;
    }
    FlushGatheredWrites();
    if (NextEntry(*record)) {
        return 0;
    }
    record->state.reset();
    return 1;
}

int _rmdir(const char* path)
{
    FlushGatheredWrites();
    const std::optional<ParsedPath> parsed = ParseDosPath(path);
    const auto entry = WritableEntry(path);
    if (!parsed || parsed->components.empty() || !entry || !S_ISDIR(entry->second.st_mode) ||
        rmdir(entry->first.hostPath.c_str()) != 0) {
        return -1;
    }
    NoteMediumChanged(entry->first.drive.letter);
    return 0;
}

int _unlink(const char* path)
{
    FlushGatheredWrites();
    const auto entry = WritableEntry(path);
    if (!entry || S_ISDIR(entry->second.st_mode) ||
        (!S_ISLNK(entry->second.st_mode) && IsReadOnlyEntry(entry->second)) ||
        IsOpenForReading(entry->second.st_dev, entry->second.st_ino) || unlink(entry->first.hostPath.c_str()) != 0) {
        return -1;
    }
    NoteMediumChanged(entry->first.drive.letter);
    return 0;
}

} // namespace dos
