#include "platform/dos/file_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/host_entry.h"
#include "platform/dos/host_file.h"
#include "platform/dos/media_stack.h"
#include "platform/dos/medium_geometry.h"

namespace dos {
namespace {

// Reads from a file opened for reading go through a buffer of this size, so that small block reads
// cost one system call per buffer, not per block.
constexpr std::int64_t kReadAheadBytes = 64 * 1024;

// Consecutive writes through a handle are gathered up to this many bytes and handed to the host in
// one call, while it is certain that the host takes them all (see MayGather).
constexpr std::int64_t kGatherBytes = 128 * 1024;

// Free space kept beyond the gathered bytes when the host's free space is what proves they fit: the
// partial block at the file's end and the blocks a file system spends on a file's growth.
constexpr std::uint64_t kHostSlackBytes = 64 * 1024;

// A file written to a removable medium is written out to the device while it is written: once the
// host holds a step of bytes that it was not yet asked to write out, it is asked to, and the writer
// waits until everything up to a window before the end is on the device. What the host holds
// unwritten stays within window plus step, so a writer's progress follows the device and the flush
// at the close is short; each wait lasts about as long as the device takes for one step.
constexpr std::int64_t kWriteOutStep = 256 * 1024;
constexpr std::int64_t kWriteOutWindow = 1024 * 1024;

// A FAT file holds at most 4 GiB - 1 bytes: the write that crosses that must come up short itself.
constexpr std::uint64_t kFatFileLimit = 0xFFFF'FFFF;
constexpr decltype(statfs::f_type) kFatMagic = 0x4d44;

// Handles start above the numbers of the standard streams, as on DOS.
constexpr HFILE kFirstHandle = 5;

struct OpenFile {
    explicit OpenFile(HostFile file) : host(file) {}

    HostFile host;
    char letter = 0;
    bool removable = false;
    bool writable = false;
    // The host file's identity, so that no other name or letter reaching it can empty it.
    dev_t device = 0;
    ino_t inode = 0;
    std::string hostDirectory;

    // A virtual medium's geometry, and the bytes the rest of the medium uses, as last counted. The
    // handle keeps its file's position and size itself, so a write costs no extra system call.
    std::optional<MediumGeometry> geometry;
    std::int64_t position = 0;
    std::int64_t size = 0;
    std::uint64_t usedByOthers = 0;
    std::optional<std::uint64_t> countedGeneration;

    // Read-ahead: bytes [bufferStart, bufferEnd) of buffer are the next bytes of the file.
    std::unique_ptr<char[]> buffer;
    std::int64_t bufferStart = 0;
    std::int64_t bufferEnd = 0;

    // Gathered writes: the first gathered bytes of gather come next after the host file's position,
    // and _lwrite has reported them written. gatherRoom is how far past the position where this
    // gathering began the host was shown to take bytes. When a hand-over to the host fails, the
    // handle has lost writes it reported: every later write and its close fail. lostToFullMedium
    // says that the host refused them for want of room.
    std::unique_ptr<char[]> gather;
    std::int64_t gathered = 0;
    std::uint64_t gatherRoom = 0;
    bool lostWrites = false;
    bool lostToFullMedium = false;

    // Write-out on a removable medium: the host was asked to write bytes [0, startedOut) of the file
    // to the device and has written [0, waitedOut). Whether a device stands behind the host's cache
    // at all (not on a file system in memory) is asked once the file reaches its first step.
    std::optional<bool> deviceBehind;
    std::int64_t startedOut = 0;
    std::int64_t waitedOut = 0;
    // Nothing was written through the handle since it was last made durable (_commit), so its
    // close has nothing to flush.
    bool durable = false;
    // The handle made its directory entry (_lcreat), so the directory is flushed with the file; a
    // file opened by its name changes nothing in its directory.
    bool madeEntry = false;
};

std::vector<std::optional<OpenFile>>& Table()
{
    static std::vector<std::optional<OpenFile>> table;
    return table;
}

OpenFile* Lookup(HFILE file)
{
    std::vector<std::optional<OpenFile>>& table = Table();
    const std::int64_t slot = static_cast<std::int64_t>(file) - kFirstHandle;
    if (slot < 0 || slot >= static_cast<std::int64_t>(table.size()) || !table[static_cast<std::size_t>(slot)]) {
        return nullptr;
    }
    return &*table[static_cast<std::size_t>(slot)];
}

HFILE Register(OpenFile file)
{
    std::vector<std::optional<OpenFile>>& table = Table();
    auto free = std::find_if(table.begin(), table.end(), [](const auto& slot) { return !slot.has_value(); });
    if (free == table.end()) {
        free = table.insert(table.end(), std::nullopt);
    }
    free->emplace(std::move(file));
    return kFirstHandle + static_cast<HFILE>(free - table.begin());
}

std::string ParentDirectory(const std::string& hostPath)
{
    const std::size_t slash = hostPath.rfind('/');
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// Opens a resolved location and files it in the handle table. Only regular files are opened: a
// device or a pipe that stands in a directory is refused rather than read.
HFILE OpenLocation(const HostLocation& location, int flags, bool readAhead)
{
    const int fd = open(location.hostPath.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return HFILE_ERROR;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
        close(fd);
        return HFILE_ERROR;
    }
    const bool writable = (flags & O_ACCMODE) != O_RDONLY;
    OpenFile file(HostFile(fd, location.drive.faults, writable));
    file.letter = location.drive.letter;
    file.removable = location.drive.type == DriveType::Removable;
    file.writable = writable;
    file.device = status.st_dev;
    file.inode = status.st_ino;
    file.hostDirectory = ParentDirectory(location.hostPath);
    if (location.drive.capacity) {
        file.geometry = GeometryOf(*location.drive.capacity);
    }
    file.size = status.st_size;
    if (file.writable) {
        NoteMediumChanged(file.letter);
    }
    if (readAhead) {
        file.buffer = std::make_unique<char[]>(kReadAheadBytes);
    }
    return Register(std::move(file));
}

// True when the entry may be created, emptied or written: the drive takes writes, and an existing
// file is neither read-only nor open for reading. status receives the existing entry's state.
bool MayWriteEntry(const HostLocation& location, struct stat& status)
{
    if (IsWriteProtected(location.drive)) {
        return false;
    }
    return !location.exists || lstat(location.hostPath.c_str(), &status) != 0 ||
           (!IsReadOnlyEntry(status) && !IsOpenForReading(status.st_dev, status.st_ino));
}

// True when a new entry at location has room in its directory: a floppy's root holds a fixed number
// of entries, and a long name takes several.
bool RootHasRoomFor(const HostLocation& location)
{
    if (location.exists || !location.drive.capacity || ParentDirectory(location.hostPath) != location.drive.hostRoot) {
        return true;
    }
    const unsigned limit = GeometryOf(*location.drive.capacity).rootEntries;
    const std::string name = location.hostPath.substr(location.hostPath.rfind('/') + 1);
    // The listing that found the name missing counted the root already.
    const unsigned used =
        location.rootEntriesUsed ? *location.rootEntriesUsed : RootEntriesUsed(location.drive.hostRoot);
    return limit == 0 || used + DirectoryEntriesFor(name.c_str()) <= limit;
}

// How many of count bytes written at the file's position fit on its virtual medium.
std::int64_t BytesThatFit(OpenFile& file, std::int64_t count)
{
    if (file.position + count <= file.size) {
        return count;
    }
    const std::uint64_t clusterBytes = file.geometry->clusterBytes;
    if (file.countedGeneration != MediumGeneration(file.letter)) {
        // The other files' sizes on the host must hold everything reported written.
        FlushGatheredWrites();
        const std::uint64_t own = RoundUpToCluster(static_cast<std::uint64_t>(file.size), clusterBytes);
        const std::optional<Drive> drive = FindDrive(file.letter);
        const std::uint64_t all = drive ? UsedBytesBelow(drive->hostRoot, clusterBytes) : 0;
        file.usedByOthers = all > own ? all - own : 0;
        file.countedGeneration = MediumGeneration(file.letter);
    }
    const std::uint64_t capacity = file.geometry->clusters * clusterBytes;
    // Whole clusters: the capacity is, and so is every size counted for the other files.
    const std::uint64_t room = capacity > file.usedByOthers ? capacity - file.usedByOthers : 0;
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(room) - file.position, 0, count);
}

bool IsFull(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Gives the host the gathered bytes; false when it did not take them all, which loses them.
bool HandOver(OpenFile& file)
{
    std::int64_t done = 0;
    while (done < file.gathered) {
        const ssize_t put = file.host.Write(file.gather.get() + done, static_cast<std::size_t>(file.gathered - done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            file.lostWrites = true;
            file.lostToFullMedium = put == 0 || IsFull(errno);
            break;
        }
        done += put;
    }
    file.gathered = 0;
    return !file.lostWrites;
}

// True when count more bytes may join the gathered ones: the host certainly takes them all, so the
// short count of a full medium (and the failure of a failing one) still comes at the _lwrite that
// meets it. The host's free space, less what every handle has gathered, shows it at the start of
// each gathering; a drive's write fault lets through the bytes before it; a FAT file stops at its
// limit. A virtual medium's capacity is counted before this (BytesThatFit).
bool MayGather(OpenFile& file, std::int64_t count)
{
    const std::uint64_t after = static_cast<std::uint64_t>(file.gathered + count);
    const std::optional<std::uint64_t> beforeFault = file.host.WritableBeforeFault();
    if (after > static_cast<std::uint64_t>(kGatherBytes) || (beforeFault && after > *beforeFault)) {
        return false;
    }
    if (file.gathered == 0) {
        struct statfs fileSystem {};
        if (fstatfs(file.host.Descriptor(), &fileSystem) != 0) {
            return false;
        }
        std::uint64_t reserved = kHostSlackBytes;
        for (const std::optional<OpenFile>& other : Table()) {
            reserved += other ? static_cast<std::uint64_t>(other->gathered) : 0;
        }
        const std::uint64_t blockBytes = fileSystem.f_frsize != 0 ? fileSystem.f_frsize : fileSystem.f_bsize;
        const std::uint64_t free = static_cast<std::uint64_t>(fileSystem.f_bavail) * blockBytes;
        file.gatherRoom = free > reserved ? free - reserved : 0;
        if (fileSystem.f_type == kFatMagic) {
            const std::uint64_t position = static_cast<std::uint64_t>(file.position);
            file.gatherRoom = std::min(file.gatherRoom, position < kFatFileLimit ? kFatFileLimit - position : 0);
        }
    }
    return after <= file.gatherRoom;
}

// True when the host writes a file on this descriptor's file system to a device: not on a file
// system that lives in memory, where a write-out has nothing to do.
bool HasDeviceBehind(int descriptor)
{
    struct statfs fileSystem {};
    return fstatfs(descriptor, &fileSystem) != 0 ||
           (fileSystem.f_type != TMPFS_MAGIC && fileSystem.f_type != RAMFS_MAGIC);
}

// Asks the host to write out the handed-over bytes it was not yet asked to, and with waitUpTo
// beyond what is on the device already, waits until the bytes up to there are on it. A write-out
// that fails loses the handle's writes: the host reports the failure only once, so the close's
// flush would not see it again.
void WriteOut(OpenFile& file, std::int64_t waitUpTo)
{
    const std::int64_t handed = file.position - file.gathered;
    int result = 0;
    if (handed > file.startedOut) {
        do {
            result = file.host.WriteOut(file.startedOut, handed - file.startedOut, false);
        } while (result != 0 && errno == EINTR);
        file.startedOut = handed;
    }
    if (result == 0 && waitUpTo > file.waitedOut) {
        do {
            result = file.host.WriteOut(file.waitedOut, waitUpTo - file.waitedOut, true);
        } while (result != 0 && errno == EINTR);
        file.waitedOut = waitUpTo;
    }
    file.lostWrites = file.lostWrites || result != 0;
}

// The write-behind of a file on a removable medium (see kWriteOutStep), after a write.
void WriteBehind(OpenFile& file)
{
    if (!file.removable || file.position - file.gathered - file.startedOut < kWriteOutStep) {
        return;
    }
    if (!file.deviceBehind) {
        file.deviceBehind = HasDeviceBehind(file.host.Descriptor());
    }
    if (*file.deviceBehind) {
        WriteOut(file, file.position - file.gathered - kWriteOutWindow);
    }
}

// Makes the file's data durable, and its directory entry when the handle made it.
bool FlushFile(OpenFile& file)
{
    bool ok = file.host.Sync() == 0;
    if (!file.madeEntry) {
        return ok;
    }
    const int directory = open(file.hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = directory >= 0 && fsync(directory) == 0 && ok;
    if (directory >= 0) {
        close(directory);
    }
    return ok;
}

} // namespace

HFILE _lopen(const char* path, int mode)
{
    FlushGatheredWrites();
    if (mode != OF_READ && mode != OF_READWRITE) {
        return HFILE_ERROR;
    }
    const std::optional<HostLocation> location = ResolvePath(path);
    struct stat status {};
    if (!location || !location->exists || (mode == OF_READWRITE && !MayWriteEntry(*location, status))) {
        return HFILE_ERROR;
    }
    return mode == OF_READ ? OpenLocation(*location, O_RDONLY, true) : OpenLocation(*location, O_RDWR, false);
}

namespace {

HFILE Create(const char* path, bool onlyNew)
{
    FlushGatheredWrites();
    const std::optional<HostLocation> location = ResolvePath(path);
    struct stat status {};
    if (!location || (onlyNew && location->exists) || !MayWriteEntry(*location, status) || !RootHasRoomFor(*location)) {
        return HFILE_ERROR;
    }
    // A file that another name shares keeps its bytes under that name: this name gets a new file.
    if (location->exists && S_ISREG(status.st_mode) && status.st_nlink > 1 && unlink(location->hostPath.c_str()) != 0) {
        return HFILE_ERROR;
    }
    // A name that appeared since the look is not emptied by a create-new.
    const HFILE created = OpenLocation(*location, O_RDWR | O_CREAT | (onlyNew ? O_EXCL : O_TRUNC), false);
    if (OpenFile* file = Lookup(created)) {
        file->madeEntry = true;
    }
    return created;
}

} // namespace

HFILE _lcreat(const char* path, int attribute)
{
    return attribute == 0 ? Create(path, false) : HFILE_ERROR;
}

HFILE CreateNewFile(const char* path)
{
    return Create(path, true);
}

std::int64_t _lread(HFILE handle, void* buffer, std::int64_t count)
{
    OpenFile* file = Lookup(handle);
    if (file == nullptr || count < 0 || !HandOver(*file)) {
        return -1;
    }
    char* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        if (file->buffer && file->bufferStart < file->bufferEnd) {
            const std::int64_t take = std::min(count - done, file->bufferEnd - file->bufferStart);
            std::copy_n(file->buffer.get() + file->bufferStart, take, out + done);
            file->bufferStart += take;
            done += take;
            continue;
        }
        const bool direct = !file->buffer || count - done >= kReadAheadBytes;
        char* target = direct ? out + done : file->buffer.get();
        const std::int64_t want = direct ? count - done : kReadAheadBytes;
        const ssize_t got = file->host.Read(target, static_cast<std::size_t>(want));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // What was gathered before a failed read is not the end of the file.
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        if (direct) {
            done += got;
            file->position += got;
        } else {
            file->bufferStart = 0;
            file->bufferEnd = got;
        }
    }
    return done;
}

std::int64_t _lwrite(HFILE handle, const void* buffer, std::int64_t count)
{
    OpenFile* file = Lookup(handle);
    if (file == nullptr || !file->writable || count < 0 || file->lostWrites) {
        return -1;
    }
    const std::int64_t allowed = file->geometry ? BytesThatFit(*file, count) : count;
    if (file->gathered + count > kGatherBytes && !HandOver(*file)) {
        return -1;
    }
    const char* in = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    if (allowed == count && count > 0 && MayGather(*file, count)) {
        if (!file->gather) {
            file->gather = std::make_unique<char[]>(kGatherBytes);
        }
        std::copy_n(in, count, file->gather.get() + file->gathered);
        file->gathered += count;
        done = count;
        if (file->gathered == kGatherBytes && !HandOver(*file)) {
            return -1;
        }
    } else if (!HandOver(*file)) {
        return -1;
    }
    while (done < allowed) {
        const ssize_t put = file->host.Write(in + done, static_cast<std::size_t>(allowed - done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            if (IsFull(errno)) {
                break;
            }
            // A part written before an I/O error is no full medium.
            return -1;
        }
        done += put;
    }
    file->position += done;
    file->size = std::max(file->size, file->position);
    // This handle's own growth is in its own size; only other handles need to count again.
    if (done > 0) {
        file->durable = false;
        const bool current = file->countedGeneration == MediumGeneration(file->letter);
        NoteMediumChanged(file->letter);
        if (current) {
            file->countedGeneration = MediumGeneration(file->letter);
        }
        WriteBehind(*file);
    }
    return done;
}

std::int64_t _llseek(HFILE handle, std::int64_t offset, int origin)
{
    OpenFile* file = Lookup(handle);
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (file == nullptr || origin < FILE_BEGIN || origin > FILE_END || !HandOver(*file)) {
        return -1;
    }
    if (origin == FILE_CURRENT) {
        // The file's own position runs ahead of the caller's by what is still buffered.
        offset -= file->bufferEnd - file->bufferStart;
    }
    const off_t position = file->host.Seek(offset, kWhence[origin]);
    if (position < 0) {
        return -1;
    }
    file->bufferStart = file->bufferEnd = 0;
    file->position = position;
    // Bytes rewritten behind the write-out's marks are left to the close's flush.
    file->startedOut = file->waitedOut = position;
    return position;
}

bool WritesLostToFullMedium(HFILE handle)
{
    const OpenFile* file = Lookup(handle);
    return file != nullptr && file->lostToFullMedium;
}

namespace {

int Close(HFILE handle, bool flush)
{
    OpenFile* file = Lookup(handle);
    if (file == nullptr) {
        return -1;
    }
    // A medium the user is asked to exchange next must hold everything it was told it holds.
    bool ok = HandOver(*file);
    ok = (!flush || !(file->writable && file->removable) || file->durable || FlushFile(*file)) && ok;
    ok = file->host.Close() == 0 && ok;
    if (file->writable) {
        NoteMediumChanged(file->letter);
        FlushGatheredWrites();
        // An images drive's image takes what was written, before anyone may ask for the next medium.
        ok = SaveMedium(file->letter) && ok;
    }
    Table()[static_cast<std::size_t>(handle - kFirstHandle)].reset();
    return ok ? 0 : -1;
}

} // namespace

int _lclose(HFILE handle)
{
    return Close(handle, true);
}

int CloseLeavingFlush(HFILE handle)
{
    return Close(handle, false);
}

int _commit(HFILE handle)
{
    OpenFile* file = Lookup(handle);
    if (file == nullptr || !HandOver(*file) || !FlushFile(*file)) {
        return -1;
    }
    file->durable = true;
    return 0;
}

bool DropCachedPages(HFILE handle)
{
    OpenFile* file = Lookup(handle);
    if (file == nullptr || !HandOver(*file)) {
        return false;
    }
    // Dirty pages are not dropped: they are written out first. A file on a removable drive was
    // made durable when the handle that wrote it closed.
    const int descriptor = file->host.Descriptor();
    const bool synced = file->removable || fdatasync(descriptor) == 0;
    const bool dropped = posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED) == 0;
    file->bufferStart = file->bufferEnd = 0;
    return synced && dropped;
}

bool WriteOutStep(HFILE handle)
{
    OpenFile* file = Lookup(handle);
    if (file == nullptr || !file->deviceBehind || !*file->deviceBehind || !HandOver(*file) ||
        file->waitedOut >= file->position) {
        return false;
    }
    WriteOut(*file, std::min(file->position, file->waitedOut + kWriteOutStep));
    return !file->lostWrites;
}

void FlushGatheredWrites()
{
    for (std::optional<OpenFile>& file : Table()) {
        if (file) {
            HandOver(*file);
        }
    }
}

bool IsOpenForReading(dev_t device, ino_t inode)
{
    return std::any_of(Table().begin(), Table().end(), [&](const std::optional<OpenFile>& file) {
        return file && !file->writable && file->device == device && file->inode == inode;
    });
}

int CloseAllFiles()
{
    int result = 0;
    const std::size_t slots = Table().size();
    for (std::size_t slot = 0; slot < slots; ++slot) {
        if (Table()[slot] && _lclose(kFirstHandle + static_cast<HFILE>(slot)) != 0) {
            result = -1;
        }
    }
    return result;
}

std::int64_t _filelength(HFILE handle)
{
    OpenFile* file = Lookup(handle);
    struct stat status {};
    if (file == nullptr || !HandOver(*file) || fstat(file->host.Descriptor(), &status) != 0) {
        return -1;
    }
    return status.st_size;
}

std::optional<FileIdentity> OpenFileIdentity(HFILE handle)
{
    OpenFile* file = Lookup(handle);
    if (file == nullptr || !HandOver(*file)) {
        return std::nullopt;
    }
    return DescriptorIdentity(file->host.Descriptor());
}

unsigned _dos_getftime(HFILE handle, std::uint16_t* date, std::uint16_t* time)
{
    OpenFile* file = Lookup(handle);
    struct stat status {};
    if (file == nullptr || !HandOver(*file) || fstat(file->host.Descriptor(), &status) != 0) {
        return 1;
    }
    const DosDateTime stamp = DosDateTimeFromUnix(status.st_mtime);
    *date = stamp.date;
    *time = stamp.time;
    return 0;
}

unsigned _dos_setftime(HFILE handle, std::uint16_t date, std::uint16_t time)
{
    OpenFile* file = Lookup(handle);
    // A write handed over after the date was set would set it to now.
    if (file == nullptr || !HandOver(*file)) {
        return 1;
    }
    file->durable = false;
    const timespec times[2] = {{0, UTIME_OMIT}, {UnixFromDosDateTime(date, time), 0}};
    return futimens(file->host.Descriptor(), times) == 0 ? 0 : 1;
}

bool RootDirectoryFull(const char* path)
{
    const std::optional<HostLocation> location = ResolvePath(path);
    return location && !RootHasRoomFor(*location);
}

} // namespace dos
