/*
 * Recognises files belonging to the set being read, by host identity rather than by DOS spelling.
 * AddMedium collects device and inode pairs in files_ and host directories in mediaDirectories_,
 * and Hold compares a path with both, then looks for a record beside it. The first two checks know
 * only the media added so far, so each medium has to be added while it is still in its drive.
 */
#include "restore/set_places.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <sys/stat.h>

#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/file_io.h"
#include "platform/dos/places.h"
#include "run/copy_info.h"

namespace {

constexpr char kRecordName[] = "VARNO.$$$";

// The host file a DOS path resolves to, when it exists.
std::optional<struct stat> HostStatus(const char* dosPath)
{
    const std::optional<dos::HostLocation> location = dos::ResolvePath(dosPath);
    struct stat status {};
    if (!location || !location->exists || stat(location->hostPath.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return status;
}

// The directory part of a DOS path, its final backslash kept ("B:\" for "B:\NAME.EXT").
std::string_view DirectoryOf(const char* dosPath)
{
    const std::string_view path(dosPath);
    const std::size_t separator = path.find_last_of("\\:");
    return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator + 1);
}

} // namespace

void SetPlaces::AddMedium(char drive, const char* piecePath)
{
    AddFile(piecePath);
    const char record[] = {drive, ':', '\\', 'V', 'A', 'R', 'N', 'O', '.', '$', '$', '$', '\0'};
    AddFile(record);
    const std::optional<dos::Drive> found = dos::FindDrive(drive);
    // A drive of kind Directory contributes only its two files, so other names in that directory
    // stay usable as output. The search keeps one entry when several media pass through the same
    // drive.
    if (found && found->media != dos::MediaKind::Directory &&
        std::ranges::find(mediaDirectories_, found->mediaRoot) == mediaDirectories_.end()) {
        mediaDirectories_.push_back(found->mediaRoot);
    }
}

void SetPlaces::AddFile(const char* dosPath)
{
    // A path that does not resolve or does not exist adds nothing, and the caller is not told.
    if (const std::optional<struct stat> status = HostStatus(dosPath)) {
        files_.push_back({status->st_dev, status->st_ino});
    }
}

bool SetPlaces::Hold(const char* dosPath) const
{
    // A file not yet created has no inode to compare, so it is judged by the directory checks
    // below.
    if (const std::optional<struct stat> status = HostStatus(dosPath)) {
        const auto same = [&](const Place& place) {
            return place.device == status->st_dev && place.inode == status->st_ino;
        };
        if (std::ranges::any_of(files_, same)) {
            return true;
        }
    }
    const auto inside = [&](const std::string& directory) { return dos::HostDirectoryHolds(directory, dosPath); };
    return std::ranges::any_of(mediaDirectories_, inside) || IsBesideItsRecord(dosPath);
}

bool SetPlaces::IsBesideItsRecord(const char* dosPath) const
{
    const std::string_view directory = DirectoryOf(dosPath);
    char path[dos::kMaxPath + 1];
    // snprintf returns the full length it needed, so a result above kMaxPath means the path was
    // cut; exactly kMaxPath still fits beside the terminator.
    if (std::snprintf(path, sizeof path, "%.*s%s", static_cast<int>(directory.size()), directory.data(), kRecordName) >
        dos::kMaxPath) {
        return false;
    }
    const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        return false;
    }
    std::uint8_t bytes[kCopyInfoBytes];
    const bool read = dos::_lread(file, bytes, sizeof bytes) == kCopyInfoBytes;
    dos::_lclose(file);
    if (!read) {
        return false;
    }
    const CopyInfoRecord record = DecodeCopyInfo(bytes);
    std::string_view name = CopyInfoFileName(record);
    // A drive prefix would spoil the joined path: with directory "B:\", "C:DATA.BIN" must become
    // "DATA.BIN" to give "B:\DATA.BIN".
    if (name.size() >= 2 && name[1] == ':') {
        name.remove_prefix(2);
    }
    // The file the record names in that directory, compared by the host file it resolves to.
    if (std::snprintf(path, sizeof path, "%.*s%.*s", static_cast<int>(directory.size()), directory.data(),
                      static_cast<int>(name.size()), name.data()) > dos::kMaxPath) {
        return false;
    }
    // Host paths are compared, not inodes, because the asked file may not exist yet.
    const std::optional<dos::HostLocation> named = dos::ResolvePath(path);
    const std::optional<dos::HostLocation> asked = dos::ResolvePath(dosPath);
    return named && asked && named->hostPath == asked->hostPath;
}
