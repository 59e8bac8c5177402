#include "platform/dos/media_stack.h"
#include "platform/identity/program_identity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/fat_image.h"
#include "platform/dos/file_io.h"
#include "platform/dos/host_entry.h"
#include "platform/dos/medium_geometry.h"
#include "platform/dos/sjis.h"

// Images are read and changed with mtools (see fat_image.h). A medium's image is the user's medium:
// it is changed in place, entry by entry, so that its boot sector, its label and every entry the
// program does not touch stay as they were.

namespace dos {
namespace {

namespace fs = std::filesystem;

// An entry of an images drive's working folder as it was when last loaded or saved, so that a save
// carries only what changed into the image.
struct WorkingEntry {
    bool directory = false;
    ino_t inode = 0;
    off_t size = 0;
    long long modified = 0; // nanoseconds
    bool readOnly = false;
};

// What one stack or images drive holds in this process.
struct HeldMedium {
    MediaKind media = MediaKind::Directory;
    std::string mediaRoot;
    int number = 1;
    bool ready = false;
    // An images drive's working folder, and the medium generation it was last loaded or saved at.
    std::string workingFolder;
    std::uint64_t savedGeneration = 0;
    unsigned floppyKilobytes = 0;
    // What the working folder held when the image was last loaded or saved.
    std::map<std::string, WorkingEntry> loaded;
    // The medium's image exists and is no image of the drive's floppy: it was refused.
    bool foreignImage = false;
};

std::map<char, HeldMedium>& Held()
{
    static std::map<char, HeldMedium> held;
    return held;
}

std::string MediumName(int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "DISK%02d", number);
    return name;
}

std::string ImagePath(const HeldMedium& held)
{
    return held.mediaRoot + "/" + MediumName(held.number) + ".IMG";
}

bool MakeDirectories(const std::string& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    return fs::is_directory(path, error);
}

// The folder under which this process keeps the working folders of images drives; removed with
// everything in it when the process ends.
class WorkingArea {
public:
    WorkingArea()
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(runtime && runtime[0] == '/'       ? runtime
                                          : temporary && temporary[0] == '/' ? temporary
                                                                             : "/tmp") +
                              "/" + platform::Identity().name + "-media-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~WorkingArea()
    {
        std::error_code error;
        if (!path_.empty()) {
            fs::remove_all(path_, error);
        }
    }
    WorkingArea(const WorkingArea&) = delete;
    WorkingArea& operator=(const WorkingArea&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string WorkingFolderFor(char letter)
{
    static WorkingArea area;
    return area.path().empty() ? std::string() : area.path() + "/" + letter;
}

bool SyncPath(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    const bool ok = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return ok;
}

// An entry of the image that the search must never find (hidden or system) waits in the working
// folder under a name that starts with this mark: a name starting with a dot is hidden there too,
// so nothing finds or deletes it, and its folder cannot be removed while it holds it, as on DOS.
const std::string& HiddenMark()
{
    static const std::string mark = "." + platform::Identity().name + "-hidden~";
    return mark;
}

bool IsHiddenMark(const fs::path& name)
{
    return name.filename().string().rfind(HiddenMark(), 0) == 0;
}

// What the working folder holds below its root, hidden entries left out, as paths relative to it.
std::map<std::string, WorkingEntry> Snapshot(const std::string& workingFolder)
{
    std::map<std::string, WorkingEntry> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(workingFolder, error); !error && it != fs::end(it);
         it.increment(error)) {
        struct stat status {};
        if (IsHiddenMark(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        if (lstat(it->path().c_str(), &status) != 0) {
            continue;
        }
        WorkingEntry entry;
        entry.directory = S_ISDIR(status.st_mode);
        entry.inode = status.st_ino;
        entry.size = status.st_size;
        entry.modified = status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec;
        entry.readOnly = !entry.directory && IsReadOnlyEntry(status);
        entries.emplace(fs::relative(it->path(), workingFolder).generic_string(), entry);
    }
    return entries;
}

// Makes a new formatted image for a medium that has none yet, in place at once (a new name renamed
// over), so a crash never leaves half an image.
bool CreateImage(const HeldMedium& held)
{
    const std::string image = ImagePath(held);
    const std::string fresh = image + ".new";
    std::error_code error;
    fs::remove(fresh, error);
    const bool made = FormatImage(fresh, held.floppyKilobytes) && SyncPath(fresh, O_RDONLY) &&
                      std::rename(fresh.c_str(), image.c_str()) == 0 &&
                      SyncPath(held.mediaRoot, O_RDONLY | O_DIRECTORY);
    if (!made) {
        fs::remove(fresh, error);
    }
    return made;
}

// Carries what changed in the working folder since it was loaded or last saved into the image, entry
// by entry: removed entries removed, new directories made, new and rewritten files written, the
// read-only bit set as the file's. Nothing else of the image is touched.
bool SaveInPlace(HeldMedium& held)
{
    const std::string image = ImagePath(held);
    std::map<std::string, WorkingEntry> now = Snapshot(held.workingFolder);
    std::vector<std::string> removedFiles;
    std::vector<std::string> removedDirectories;
    for (const auto& [path, before] : held.loaded) {
        const auto found = now.find(path);
        if (found != now.end() && found->second.directory == before.directory) {
            continue;
        }
        (before.directory ? removedDirectories : removedFiles).push_back(path);
    }
    // A directory's contents sort after it: the reverse order removes them first.
    std::reverse(removedDirectories.begin(), removedDirectories.end());
    bool saved = RemoveImageFiles(image, removedFiles) && RemoveImageDirectories(image, removedDirectories);
    for (auto it = now.begin(); saved && it != now.end(); ++it) {
        const auto& [path, entry] = *it;
        const auto found = held.loaded.find(path);
        const bool known = found != held.loaded.end() && found->second.directory == entry.directory;
        if (entry.directory) {
            saved = known || MakeImageDirectory(image, path);
            continue;
        }
        const bool wasReadOnly = known && found->second.readOnly;
        const bool rewritten = !known || found->second.inode != entry.inode || found->second.size != entry.size ||
                               found->second.modified != entry.modified;
        if (rewritten) {
            saved = (!wasReadOnly || SetImageReadOnly(image, path, false)) &&
                    PutImageFile(image, held.workingFolder + "/" + path, path) &&
                    (!entry.readOnly || SetImageReadOnly(image, path, true));
        } else if (wasReadOnly != entry.readOnly) {
            saved = SetImageReadOnly(image, path, entry.readOnly);
        }
    }
    saved = saved && SyncPath(image, O_RDONLY);
    // What did reach the image is what the next save compares with, even after a failure.
    held.loaded = Snapshot(held.workingFolder);
    return saved;
}

// Empties the working folder and fills it from the medium's image, made first when it is missing.
// An image that is no FAT12 image of the drive's floppy is somebody else's: it is refused and left
// as it is.
bool LoadImage(HeldMedium& held)
{
    std::error_code error;
    fs::remove_all(held.workingFolder, error);
    held.loaded.clear();
    held.foreignImage = false;
    const std::string image = ImagePath(held);
    if (fs::exists(fs::symlink_status(image, error)) &&
        !IsFloppyImageOf(image, std::uint64_t{held.floppyKilobytes} * 1024)) {
        held.foreignImage = true;
        return false;
    }
    if (!MakeDirectories(held.workingFolder) || (!fs::exists(image, error) && !CreateImage(held))) {
        return false;
    }
    const std::optional<std::vector<ImageEntry>> entries = ListImage(image);
    if (!entries || !ExtractImage(image, held.workingFolder)) {
        return false;
    }
    std::vector<std::string> hiddenFolders;
    for (const ImageEntry& entry : *entries) {
        if (std::any_of(hiddenFolders.begin(), hiddenFolders.end(),
                        [&entry](const std::string& folder) { return entry.path.rfind(folder + "/", 0) == 0; })) {
            continue;
        }
        const fs::path loaded = fs::path(held.workingFolder) / entry.path;
        if ((entry.attributes & (kFatHidden | kFatSystem)) != 0) {
            fs::rename(loaded, loaded.parent_path() / (HiddenMark() + loaded.filename().string()), error);
            hiddenFolders.push_back(entry.path);
        } else if ((entry.attributes & kFatReadOnly) != 0 && !fs::is_directory(loaded, error)) {
            fs::permissions(loaded, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove, error);
        }
    }
    held.loaded = Snapshot(held.workingFolder);
    return true;
}

// Makes the medium of held.number ready in the drive with this letter.
bool Prepare(char letter, HeldMedium& held)
{
    held.ready = MakeDirectories(held.mediaRoot);
    if (held.ready && held.media == MediaKind::Stack) {
        held.ready = MakeDirectories(held.mediaRoot + "/" + MediumName(held.number));
    } else if (held.ready) {
        held.ready = !held.workingFolder.empty() && LoadImage(held);
    }
    NoteMediumChanged(letter);
    held.savedGeneration = MediumGeneration(letter);
    return held.ready;
}

// The drive's entry in this process, begun (with medium 1) when the drive is new or its directory
// or kind changed.
HeldMedium& HeldFor(const Drive& drive)
{
    HeldMedium& held = Held()[drive.letter];
    if (held.mediaRoot != drive.mediaRoot || held.media != drive.media) {
        held = HeldMedium{};
        held.media = drive.media;
        held.mediaRoot = drive.mediaRoot;
        held.workingFolder = drive.media == MediaKind::Images ? WorkingFolderFor(drive.letter) : std::string();
        held.floppyKilobytes = drive.capacity ? GeometryOf(*drive.capacity).floppyKilobytes : 0;
    }
    return held;
}

} // namespace

void HoldCurrentMedia(std::vector<Drive>& drives)
{
    // A letter that is no stack or images drive any more holds nothing of this process.
    std::erase_if(Held(), [&drives](const auto& entry) {
        return std::none_of(drives.begin(), drives.end(), [&entry](const Drive& drive) {
            return drive.letter == entry.first && drive.media != MediaKind::Directory;
        });
    });
    for (Drive& drive : drives) {
        if (drive.media == MediaKind::Directory) {
            continue;
        }
        HeldMedium& held = HeldFor(drive);
        if (!held.ready && held.savedGeneration == 0) {
            Prepare(drive.letter, held);
        }
        drive.hostRoot =
            held.media == MediaKind::Stack ? held.mediaRoot + "/" + MediumName(held.number) : held.workingFolder;
    }
}

bool SaveMedium(char letter)
{
    const auto found = Held().find(ToUpperAscii(letter));
    if (found == Held().end() || found->second.media != MediaKind::Images || !found->second.ready ||
        found->second.savedGeneration == MediumGeneration(found->first)) {
        return true;
    }
    HeldMedium& held = found->second;
    if (!SaveInPlace(held)) {
        return false;
    }
    held.savedGeneration = MediumGeneration(found->first);
    return true;
}

bool InsertMedium(char letter, int number)
{
    FlushGatheredWrites();
    const std::optional<Drive> drive = FindDrive(letter);
    if (!drive || drive->media == MediaKind::Directory) {
        return true;
    }
    if (number < 1 || !SaveMedium(drive->letter)) {
        return false;
    }
    HeldMedium& held = HeldFor(*drive);
    if (held.ready && held.number == number && held.media == MediaKind::Images) {
        return true;
    }
    held.number = number;
    return Prepare(drive->letter, held);
}

std::string ImageOfMedium(char letter)
{
    const auto found = Held().find(ToUpperAscii(letter));
    return found != Held().end() && found->second.media == MediaKind::Images ? ImagePath(found->second) : std::string();
}

bool RefusedForeignImage(char letter)
{
    const auto found = Held().find(ToUpperAscii(letter));
    return found != Held().end() && found->second.foreignImage;
}

std::vector<int> MediaOnStack(char letter)
{
    std::vector<int> numbers;
    const std::optional<Drive> drive = FindDrive(letter);
    std::error_code error;
    if (!drive || drive->media == MediaKind::Directory || !fs::is_directory(drive->mediaRoot, error)) {
        return numbers;
    }
    const std::string suffix = drive->media == MediaKind::Images ? ".IMG" : "";
    for (const fs::directory_entry& entry : fs::directory_iterator(drive->mediaRoot, error)) {
        const std::string name = entry.path().filename().string();
        int number = 0;
        // MediumName's own form only: DISK01 to DISK99, then DISK100 and on.
        if (name.size() > 4 + suffix.size() && name.starts_with("DISK") && name.ends_with(suffix) &&
            std::sscanf(name.c_str() + 4, "%4d", &number) == 1 && number >= 1 && MediumName(number) + suffix == name) {
            numbers.push_back(number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool RemoveStackMedium(char letter, int number)
{
    const std::optional<Drive> drive = FindDrive(letter);
    if (!drive || drive->media == MediaKind::Directory || number < 1) {
        return false;
    }
    const std::string suffix = drive->media == MediaKind::Images ? ".IMG" : "";
    std::error_code error;
    fs::remove_all(drive->mediaRoot + "/" + MediumName(number) + suffix, error);
    return !error;
}

namespace {

int& AskedMedium()
{
    static int number = 0;
    return number;
}

} // namespace

void NoteAskedMedium(int number)
{
    AskedMedium() = number;
}

std::string PlaceOfAskedMedium(const Drive& drive)
{
    if (drive.media == MediaKind::Directory || AskedMedium() < 1) {
        return drive.hostRoot;
    }
    return drive.mediaRoot + "/" + MediumName(AskedMedium()) + (drive.media == MediaKind::Images ? ".IMG" : "");
}

} // namespace dos
