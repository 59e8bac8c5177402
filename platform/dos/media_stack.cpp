#include "platform/dos/media_stack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/file_io.h"
#include "platform/dos/host_entry.h"
#include "platform/dos/medium_geometry.h"
#include "platform/dos/sjis.h"

extern char** environ;

// Images are read and written with mtools (mformat, mcopy), which know FAT12, VFAT long names and
// short aliases as DOS and the emulators expect them; a writer of our own would have to get all of
// that right again. An image is never written in place: a new one is made beside it and renamed over
// it, so an image is always whole and consistent, even after a failure or a crash.

namespace dos {
namespace {

namespace fs = std::filesystem;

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
                              "/parvolin-media-XXXXXX";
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

// Runs an mtools command without a shell and without its output; true when it succeeded.
bool RunMtools(const std::vector<std::string>& arguments)
{
    std::vector<std::string> environment = {"MTOOLS_SKIP_CHECK=1", "MTOOLSRC=/dev/null", "LC_ALL=C.UTF-8"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("MTOOLS", 0) != 0 && text.rfind("LC_ALL=", 0) != 0) {
            environment.push_back(text);
        }
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0) {
        return false;
    }
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

// Writes the working folder as a new image of the drive's floppy size and puts it in place of the
// medium's image.
bool WriteImage(const HeldMedium& held)
{
    const std::string image = ImagePath(held);
    const std::string fresh = image + ".new";
    std::error_code error;
    fs::remove(fresh, error);
    if (!RunMtools({"mformat", "-C", "-f", std::to_string(held.floppyKilobytes), "-i", fresh, "::"})) {
        fs::remove(fresh, error);
        return false;
    }
    std::vector<std::string> copy = {"mcopy", "-s", "-m", "-o", "-i", fresh};
    for (const fs::directory_entry& entry : fs::directory_iterator(held.workingFolder, error)) {
        copy.push_back(entry.path().string());
    }
    copy.push_back("::");
    const bool written = (copy.size() == 7 || RunMtools(copy)) && SyncPath(fresh, O_RDONLY) &&
                         std::rename(fresh.c_str(), image.c_str()) == 0 &&
                         SyncPath(held.mediaRoot, O_RDONLY | O_DIRECTORY);
    if (!written) {
        fs::remove(fresh, error);
    }
    return written;
}

// Empties the working folder and fills it from the medium's image, made first when it is missing.
bool LoadImage(HeldMedium& held)
{
    std::error_code error;
    fs::remove_all(held.workingFolder, error);
    if (!MakeDirectories(held.workingFolder)) {
        return false;
    }
    if (!fs::exists(ImagePath(held), error) && !WriteImage(held)) {
        return false;
    }
    return RunMtools({"mcopy", "-s", "-n", "-m", "-i", ImagePath(held), "::/", held.workingFolder + "/"});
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
    if (!WriteImage(held)) {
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
        if (name.size() == 6 + suffix.size() && name.starts_with("DISK") && name.ends_with(suffix) &&
            std::sscanf(name.c_str() + 4, "%2d", &number) == 1 && number >= 1 && MediumName(number) + suffix == name) {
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
