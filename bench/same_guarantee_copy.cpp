// Splits a file onto media with the same guarantees as the program's copy, but with nothing but
// the system's calls and a library CRC, in one process for the whole set: the yardstick that
// run-copy-restore sets the copy against. For each medium it writes a record and the piece, flushes
// both and the medium's directory, drops the piece's cached pages, reads the piece back computing
// its CRC-32, compares it with the CRC of what it wrote, and rewrites the record with that CRC and
// flushes it. It knows nothing of the program's record layout, prompts or drives; the media are
// the directories SET_DIR/DISK01, DISK02 ..., made when missing.
//
//   same-guarantee-copy FILE PIECE_BYTES RECORD_BYTES SET_DIR
//
// The last medium holds what is left of the file. Status 1, with the reason, on a failed call or a
// piece that reads back otherwise than it was written.

#include <fcntl.h>
#include <isa-l/crc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBuffer = 1 << 20;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "same-guarantee-copy: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void WriteAll(int file, const unsigned char* data, std::size_t count, off_t at, const std::string& name)
{
    while (count > 0) {
        const ssize_t written = ::pwrite(file, data, count, at);
        if (written <= 0) {
            Fail("cannot write " + name);
        }
        data += written;
        at += written;
        count -= static_cast<std::size_t>(written);
    }
}

int Open(const std::string& path, int flags)
{
    const int file = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (file < 0) {
        Fail("cannot open " + path);
    }
    return file;
}

void Flush(int file, const std::string& name, bool withMetadata)
{
    if ((withMetadata ? ::fsync(file) : ::fdatasync(file)) != 0) {
        Fail("cannot flush " + name);
    }
}

// Writes one medium's record and piece; the piece's bytes come from source at its current offset.
void WriteMedium(const std::string& directory, int source, std::uint64_t pieceBytes, std::size_t recordBytes,
                 int number, std::vector<unsigned char>& buffer)
{
    if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
        Fail("cannot make " + directory);
    }
    const std::string recordPath = directory + "/SET.REC";
    const std::string piecePath = directory + "/PIECE.DAT";
    std::vector<unsigned char> record(recordBytes, 0);
    std::memcpy(record.data(), &number, sizeof number);
    const int recordFile = Open(recordPath, O_WRONLY | O_CREAT | O_TRUNC);
    WriteAll(recordFile, record.data(), record.size(), 0, recordPath);

    const int piece = Open(piecePath, O_RDWR | O_CREAT | O_TRUNC);
    std::uint32_t written = 0;
    std::uint64_t at = 0;
    while (at < pieceBytes) {
        const ssize_t count = ::read(source, buffer.data(), std::min<std::uint64_t>(kBuffer, pieceBytes - at));
        if (count < 0) {
            Fail("cannot read the file");
        }
        if (count == 0) {
            break;
        }
        written = crc32_gzip_refl(written, buffer.data(), static_cast<std::uint64_t>(count));
        WriteAll(piece, buffer.data(), static_cast<std::size_t>(count), static_cast<off_t>(at), piecePath);
        at += static_cast<std::uint64_t>(count);
    }
    Flush(recordFile, recordPath, false);
    Flush(piece, piecePath, false);
    const int folder = Open(directory, O_RDONLY | O_DIRECTORY);
    Flush(folder, directory, true);
    ::close(folder);

    // What reads back is what the medium holds, not what the cache kept of the writing.
    if (::posix_fadvise(piece, 0, 0, POSIX_FADV_DONTNEED) != 0) {
        Fail("cannot drop the cached pages of " + piecePath);
    }
    std::uint32_t read = 0;
    for (off_t back = 0;;) {
        const ssize_t count = ::pread(piece, buffer.data(), kBuffer, back);
        if (count < 0) {
            Fail("cannot read back " + piecePath);
        }
        if (count == 0) {
            break;
        }
        read = crc32_gzip_refl(read, buffer.data(), static_cast<std::uint64_t>(count));
        back += count;
    }
    ::close(piece);
    if (read != written) {
        errno = EIO;
        Fail(piecePath + " reads back otherwise than it was written");
    }
    std::memcpy(record.data() + sizeof number, &read, sizeof read);
    WriteAll(recordFile, record.data(), record.size(), 0, recordPath);
    Flush(recordFile, recordPath, false);
    ::close(recordFile);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: same-guarantee-copy FILE PIECE_BYTES RECORD_BYTES SET_DIR\n");
        return 2;
    }
    const std::uint64_t pieceBytes = std::strtoull(argv[2], nullptr, 10);
    const std::size_t recordBytes = std::strtoull(argv[3], nullptr, 10);
    if (pieceBytes == 0 || recordBytes < 8) {
        std::fprintf(stderr, "same-guarantee-copy: a piece of at least a byte, a record of at least 8\n");
        return 2;
    }
    const int source = Open(argv[1], O_RDONLY);
    struct stat status {};
    if (::fstat(source, &status) != 0) {
        Fail(std::string("cannot read ") + argv[1]);
    }
    const std::uint64_t length = static_cast<std::uint64_t>(status.st_size);
    std::vector<unsigned char> buffer(kBuffer);
    int number = 1;
    for (std::uint64_t done = 0; done < length || number == 1; done += pieceBytes, ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "/DISK%02d", number);
        WriteMedium(argv[4] + std::string(name), source, pieceBytes, recordBytes, number, buffer);
    }
    ::close(source);
    return 0;
}
