/*
 * Writes recovery pieces and their records for a whole set into host directories.
 * WriteRecoveryMedia opens the source, checks the number of directories and hands each group its
 * own run of them. WriteGroup then takes stripe after stripe from RecoveryStripes, which reads
 * through HostSource, and adds each to the piece files and their running CRCs. The records come
 * after the stripes, since each needs its piece's final CRC. The first failure ends the work with
 * false and leaves the files written so far.
 */
#include "recovery/recovery_set_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "format/piece_crc.h"
#include "format/recovery_record.h"
#include "recovery/recovery_stripes.h"

namespace recovery {

namespace {

// The source as a host file, read with pread.
class HostSource : public SourceReader {
public:
    explicit HostSource(const std::filesystem::path& path) : descriptor_(::open(path.c_str(), O_RDONLY)) {}
    ~HostSource()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    // The descriptor has one owner; a copy would close it a second time.
    HostSource(const HostSource&) = delete;
    HostSource& operator=(const HostSource&) = delete;

    bool IsOpen() const { return descriptor_ >= 0; }

    bool ReadAt(std::uint64_t offset, unsigned char* into, std::int64_t length) override
    {
        // pread may give fewer bytes than asked, so the rest is asked for again: 40000 of 65536
        // leave 25536 for the next turn. End of file returns 0 and counts as failure, since the
        // caller needs the full length.
        while (length > 0) {
            const ssize_t read =
                ::pread(descriptor_, into, static_cast<std::size_t>(length), static_cast<off_t>(offset));
            if (read <= 0) {
                return false;
            }
            into += read;
            offset += static_cast<std::uint64_t>(read);
            length -= read;
        }
        return true;
    }

private:
    int descriptor_;
};

// Closes files on the early returns and drops fclose's result; the successful paths therefore
// release the pointer and call fclose themselves.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool WriteAll(const std::filesystem::path& path, const unsigned char* bytes, std::size_t count)
{
    File file(std::fopen(path.c_str(), "wb"));
    // fclose may still write out buffered bytes, so its result is part of the answer. If fwrite
    // falls short, release is not reached and File closes the file.
    return file && std::fwrite(bytes, 1, count, file.get()) == count && std::fclose(file.release()) == 0;
}

bool WriteGroup(HostSource& source, const SetFacts& facts, int group,
                std::span<const std::filesystem::path> directories)
{
    const int count = facts.recoveryCount;
    std::vector<File> pieces;
    std::vector<std::uint32_t> crcs(static_cast<std::size_t>(count));
    for (int number = 1; number <= count; ++number) {
        pieces.emplace_back(
            std::fopen((directories[static_cast<std::size_t>(number - 1)] / kPieceFileName).c_str(), "wb"));
        if (!pieces.back()) {
            return false;
        }
    }
    RecoveryStripes stripes(facts, group, count);
    while (!stripes.Finished()) {
        const int length = stripes.Next(source);
        if (length < 0) {
            return false;
        }
        // Every medium's stripe is used up within this turn, because the next call of Next
        // overwrites the buffers.
        for (int number = 1; number <= count; ++number) {
            const auto index = static_cast<std::size_t>(number - 1);
            // Each CRC starts at 0 from the vector and carries on from stripe to stripe, ending as
            // the CRC of the whole piece.
            crcs[index] = UpdatePieceCrc(crcs[index], stripes.Stripe(number), length);
            if (std::fwrite(stripes.Stripe(number), 1, static_cast<std::size_t>(length), pieces[index].get()) !=
                static_cast<std::size_t>(length)) {
                return false;
            }
        }
    }
    for (int number = 1; number <= count; ++number) {
        const auto index = static_cast<std::size_t>(number - 1);
        // The piece is closed with success before its record is written, so a record never stands
        // beside a piece whose close failed.
        if (std::fclose(pieces[index].release()) != 0) {
            return false;
        }
        const std::vector<unsigned char> record = EncodeRecoveryRecord(facts, group, number, crcs[index]);
        if (!WriteAll(directories[index] / kRecordFileName, record.data(), record.size())) {
            return false;
        }
    }
    return true;
}

} // namespace

bool WriteRecoveryMedia(const std::filesystem::path& source, const SetFacts& facts,
                        std::span<const std::filesystem::path> directories)
{
    HostSource file(source);
    const int groups = GroupCountOf(facts);
    const auto count = static_cast<std::size_t>(facts.recoveryCount);
    // One directory for each medium, so 3 groups with 2 recovery media each need exactly 6;
    // subspan below relies on this.
    if (!file.IsOpen() || directories.size() != static_cast<std::size_t>(groups) * count) {
        return false;
    }
    for (int group = 1; group <= groups; ++group) {
        // Group 3 with 2 recovery media starts at index (3 - 1) * 2 = 4 and takes directories 4
        // and 5.
        if (!WriteGroup(file, facts, group, directories.subspan(static_cast<std::size_t>(group - 1) * count, count))) {
            return false;
        }
    }
    return true;
}

} // namespace recovery
