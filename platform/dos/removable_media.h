#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dos/drive_map.h"

// Where the machine's removable media come from when a media service runs (UDisks2 on a desktop):
// the file services ask it for the media and their mount points, have it mount a medium the user
// has put in, and release a medium that is finished. The service lives outside the file services
// (it needs a message bus); the program installs it at start-up. Without one, or when it does not
// answer, the machine's drives come from the mount table and nothing is mounted or released.

namespace dos {

// One medium as the service sees it.
struct RemovableMedium {
    std::string id;         // the service's own name for the medium
    std::string hostRoot;   // where it is mounted; empty while it is not
    std::string label;      // the file system's label, UTF-8, may be empty
    std::string fileSystem; // the file system's kind: vfat, exfat, ext4 ...; empty without one
    RemovableDriveKind kind = RemovableDriveKind::Stick;
    bool hasFileSystem = true;
};

enum class ReleaseResult {
    Released, // unmounted, and the medium ejected or the stick's drive powered off where it can be
    Busy,     // something on it is still open: it stays mounted
    Failed,   // the service refused, or there is none
};

class RemovableMediaService {
public:
    virtual ~RemovableMediaService() = default;

    // The media in a stable order, or nothing when the service does not answer.
    virtual std::optional<std::vector<RemovableMedium>> Media() = 0;
    // Mounts the medium; gives its mount point, or nothing when it could not be mounted.
    virtual std::optional<std::string> Mount(const std::string& id) = 0;
    // Unmounts the medium; then a reader's medium is ejected (the reader stays, for the next card or
    // floppy), and any other drive is powered off where it can be.
    virtual ReleaseResult Release(const std::string& id) = 0;
};

// The service the file services use from now on; nullptr for none. The caller keeps it alive.
void InstallRemovableMediaService(RemovableMediaService* service);

// The service's media, or nothing without a service or an answer. Every path the program resolves
// asks for the drives, so an answer is kept for a second; mounting and releasing through the
// services below ask afresh.
std::optional<std::vector<RemovableMedium>> CurrentRemovableMedia();

enum class MountResult {
    Ready,        // the medium is mounted, or the drive is none of the service's
    NoMedium,     // a letter the run keeps for a real drive, with no medium in it now
    NoFileSystem, // the medium holds no file system that could be mounted
    Failed,       // the service refused to mount it
};

// Called when the user has answered a prompt for the drive with this letter (either case): a
// medium of the service that is in the drive but not mounted is mounted now, and the letter keeps
// meaning a real drive until the run ends (see LettersKeptForRun).
MountResult MountMedium(char letter);

// While one of these lives (an operation's run), a letter that a prompt used for a medium of the
// service stays a real drive: with no medium in, it is listed as an empty drive, never given to
// another medium's absence or to the virtual floppies that stand in when there is no medium.
class LettersKeptForRun {
public:
    LettersKeptForRun();
    ~LettersKeptForRun();
    LettersKeptForRun(const LettersKeptForRun&) = delete;
    LettersKeptForRun& operator=(const LettersKeptForRun&) = delete;
};

// The letters the run keeps for real drives, in order (empty outside a run).
std::string KeptLetters();

// Called when the program is done with the medium in the drive, after every file on it is closed
// and flushed: the medium is unmounted and its drive powered off where it can be, so that it may be
// taken out. A busy medium stays mounted. Failed for a drive that is none of the service's.
ReleaseResult ReleaseMedium(char letter);

} // namespace dos
