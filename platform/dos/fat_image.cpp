/*
 * Turns each image operation into one mtools command line and judges it by the child's exit
 * status. RunMtools is the common path: it builds the environment, spawns the tool, collects its
 * output if wanted and reaps it. Only the boot sector check reads the image directly, without a
 * child process. The functions share no state, so each call stands alone and sees what the image
 * file holds at that moment.
 */
#include "platform/dos/fat_image.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dos {
namespace {

// Runs an mtools command without a shell; true when it succeeded. Its standard output goes to
// output when one is given, and is dropped otherwise.
bool RunMtools(const std::vector<std::string>& arguments, std::string* output = nullptr)
{
    // The fixed settings replace inherited ones: MTOOLS* and LC_ALL entries of the caller are
    // skipped below, since a variable given twice leaves it open which one counts. The UTF-8
    // locale lets names pass in the form the callers use.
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
    // Pointers are taken only once environment is complete, because a later push_back could move
    // the strings. Both pointer arrays end in a null, as exec requires.
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (output != nullptr && pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A tool that asks a question reads end of file instead of waiting for the user's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        // The parent's write end must go first, or the read below would never see end of file.
        close(pipeFds[1]);
        char buffer[4096];
        // Output is drained before waitpid: a child blocked on a full pipe would never exit. After
        // a failed spawn nobody holds the write end, so this ends at once.
        for (ssize_t got = 0; (got = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
            if (got > 0) {
                output->append(buffer, static_cast<std::size_t>(got));
            } else if (errno != EINTR) {
                break;
            }
        }
        close(pipeFds[0]);
    }
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    // A child ended by a signal counts as failed, like a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string InImage(const std::string& path)
{
    return "::/" + path;
}

// The last byte is the highest: 00 02 gives 2, then 2 << 8 | 0 = 512. An unsigned holds at most
// four bytes.
unsigned LittleEndian(const unsigned char* bytes, int count)
{
    unsigned value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

} // namespace

bool IsFloppyImageOf(const std::string& image, std::uint64_t capacity)
{
    unsigned char boot[512];
    struct stat status {};
    const int fd = open(image.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // The order matters: the size and type are checked before boot is filled, and boot is looked
    // at only when all 512 bytes arrived.
    const bool read = fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                      static_cast<std::uint64_t>(status.st_size) == capacity &&
                      pread(fd, boot, sizeof boot, 0) == static_cast<ssize_t>(sizeof boot);
    if (fd >= 0) {
        close(fd);
    }
    if (!read || boot[510] != 0x55 || boot[511] != 0xAA) {
        return false;
    }
    const unsigned bytesPerSector = LittleEndian(boot + 11, 2);
    const unsigned sectorsPerCluster = boot[13];
    const unsigned reserved = LittleEndian(boot + 14, 2);
    const unsigned fats = boot[16];
    const unsigned rootEntries = LittleEndian(boot + 17, 2);
    const unsigned sectors = LittleEndian(boot + 19, 2);
    const unsigned sectorsPerFat = LittleEndian(boot + 22, 2);
    // Zero sectors per cluster would divide by zero below. For 1474560 bytes the sector count must
    // be 2880.
    if (bytesPerSector != 512 || sectorsPerCluster == 0 || sectors != capacity / 512) {
        return false;
    }
    // The root directory is rounded up to whole sectors. With 1 reserved sector, 2 FATs of 9 and
    // 224 root entries this is 1 + 18 + 14 = 33, leaving 2847 one-sector clusters of 2880. The
    // first test below keeps the unsigned subtraction from wrapping.
    const unsigned systemSectors = reserved + fats * sectorsPerFat + (rootEntries * 32 + 511) / 512;
    // FAT12 is told from FAT16 by its number of clusters alone.
    return systemSectors < sectors && (sectors - systemSectors) / sectorsPerCluster < 4085;
}

bool FormatImage(const std::string& image, unsigned floppyKilobytes)
{
    return RunMtools({"mformat", "-C", "-f", std::to_string(floppyKilobytes), "-i", image, "::"});
}

std::optional<std::vector<ImageEntry>> ListImage(const std::string& image)
{
    // mattrib lists "  A  S H R    ::/path", one entry a line, the root first and a directory
    // before its contents. It fails on an image with nothing in it after listing the root, which
    // an image it cannot read never reaches.
    std::string listing;
    if (!RunMtools({"mattrib", "-/", "-i", image, "::"}, &listing) && listing.find("::/\n") == std::string::npos) {
        return std::nullopt;
    }
    std::vector<ImageEntry> entries;
    for (std::size_t start = 0; start < listing.size();) {
        std::size_t end = listing.find('\n', start);
        end = end == std::string::npos ? listing.size() : end;
        const std::string line = listing.substr(start, end - start);
        start = end + 1;
        const std::size_t name = line.find("::/");
        // The root's own line ends right after "::/" and is no entry.
        if (name == std::string::npos || name + 3 == line.size()) {
            continue;
        }
        // Only the text before the path is searched, so an R, H or S in a name sets no bit.
        const std::string flags = line.substr(0, name);
        ImageEntry entry;
        entry.path = line.substr(name + 3);
        entry.attributes = static_cast<std::uint8_t>((flags.find('R') != std::string::npos ? kFatReadOnly : 0) |
                                                     (flags.find('H') != std::string::npos ? kFatHidden : 0) |
                                                     (flags.find('S') != std::string::npos ? kFatSystem : 0));
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool ExtractImage(const std::string& image, const std::string& folder)
{
    return RunMtools({"mcopy", "-s", "-n", "-m", "-i", image, "::/", folder + "/"});
}

bool ReadImageFile(const std::string& image, const std::string& path, const std::string& hostFile)
{
    return RunMtools({"mcopy", "-n", "-i", image, InImage(path), hostFile});
}

bool ImageHoldsName(const std::string& image, const std::string& path)
{
    const std::optional<std::vector<ImageEntry>> entries = ListImage(image);
    if (!entries) {
        return false;
    }
    for (const ImageEntry& entry : *entries) {
        if (entry.path == path) {
            return true;
        }
    }
    return false;
}

bool PutImageFile(const std::string& image, const std::string& hostFile, const std::string& path)
{
    return RunMtools({"mcopy", "-o", "-m", "-i", image, hostFile, InImage(path)});
}

bool MakeImageDirectory(const std::string& image, const std::string& path)
{
    return RunMtools({"mmd", "-i", image, InImage(path)});
}

bool RemoveImageFiles(const std::string& image, const std::vector<std::string>& paths)
{
    std::vector<std::string> command = {"mdel", "-i", image};
    for (const std::string& path : paths) {
        command.push_back(InImage(path));
    }
    // An empty list succeeds without running the tool, which would fail without a name.
    return paths.empty() || RunMtools(command);
}

// Since mrd refuses a directory that still holds something, nested paths must come deepest first,
// the reverse of ListImage's order.
bool RemoveImageDirectories(const std::string& image, const std::vector<std::string>& paths)
{
    std::vector<std::string> command = {"mrd", "-i", image};
    for (const std::string& path : paths) {
        command.push_back(InImage(path));
    }
    return paths.empty() || RunMtools(command);
}

bool SetImageReadOnly(const std::string& image, const std::string& path, bool readOnly)
{
    return RunMtools({"mattrib", "-i", image, readOnly ? "+r" : "-r", InImage(path)});
}

} // namespace dos
