#include "tests/support/recovery_media.h"

#include <algorithm>
#include <cstring>

#include "format/piece_crc.h"
#include "format/recovery_record.h"
#include "recovery/erasure_code.h"

namespace test {

namespace {

using recovery::WriteNumber;

std::uint32_t Crc(const std::string& bytes)
{
    return UpdatePieceCrc(0, bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

} // namespace

std::string WithRecordCrc(std::string record)
{
    const auto covered = static_cast<int>(record.size()) - recovery::kRecordCrcBytes;
    auto* bytes = reinterpret_cast<unsigned char*>(record.data());
    WriteNumber(bytes, {covered, 4}, UpdatePieceCrc(0, bytes, covered));
    return record;
}

std::vector<RecoveryMediumBytes> MakeRecoveryMedia(const std::vector<std::string>& pieces, int recoveryCount,
                                                   std::uint32_t identity, const std::string& name)
{
    const int dataMedia = static_cast<int>(pieces.size());
    std::uint64_t fileSize = 0;
    for (const std::string& piece : pieces) {
        fileSize += piece.size();
    }
    std::vector<RecoveryMediumBytes> media;
    const int groups = recovery::GroupCount(dataMedia, recoveryCount);
    for (int group = 1; group <= groups; ++group) {
        const int first = recovery::GroupFirstDisk(group, recoveryCount);
        const int k = recovery::GroupDataCount(group, dataMedia, recoveryCount);
        std::size_t longest = 0;
        for (int i = 0; i < k; ++i) {
            longest = std::max(longest, pieces[static_cast<std::size_t>(first - 1 + i)].size());
        }
        std::vector<std::string> padded;
        for (int i = 0; i < k; ++i) {
            std::string piece = pieces[static_cast<std::size_t>(first - 1 + i)];
            piece.resize(longest, '\0');
            padded.push_back(piece);
        }
        std::vector<std::string> recoveryPieces(static_cast<std::size_t>(recoveryCount), std::string(longest, '\0'));
        std::vector<const unsigned char*> in;
        std::vector<unsigned char*> out;
        for (const std::string& piece : padded) {
            in.push_back(reinterpret_cast<const unsigned char*>(piece.data()));
        }
        for (std::string& piece : recoveryPieces) {
            out.push_back(reinterpret_cast<unsigned char*>(piece.data()));
        }
        if (longest > 0) {
            ErasureEncoder(k, recoveryCount).Encode(static_cast<int>(longest), in, out);
        }
        for (int r = 1; r <= recoveryCount; ++r) {
            std::string record(static_cast<std::size_t>(recovery::RecordBytes(k)), '\0');
            auto* bytes = reinterpret_cast<unsigned char*>(record.data());
            std::memcpy(bytes, recovery::kMagic, 4);
            WriteNumber(bytes, recovery::kLayout, recovery::kLayoutVersion);
            WriteNumber(bytes, recovery::kSetIdentity, identity);
            WriteNumber(bytes, recovery::kRecoveryNumber, static_cast<std::uint64_t>(r));
            WriteNumber(bytes, recovery::kRecoveryCount, static_cast<std::uint64_t>(recoveryCount));
            WriteNumber(bytes, recovery::kGroupNumber, static_cast<std::uint64_t>(group));
            WriteNumber(bytes, recovery::kGroupCount, static_cast<std::uint64_t>(groups));
            WriteNumber(bytes, recovery::kFirstDisk, static_cast<std::uint64_t>(first));
            WriteNumber(bytes, recovery::kGroupDataCount, static_cast<std::uint64_t>(k));
            WriteNumber(bytes, recovery::kDataMediaCount, static_cast<std::uint64_t>(dataMedia));
            WriteNumber(bytes, recovery::kFileSize, fileSize);
            const std::string& piece = recoveryPieces[static_cast<std::size_t>(r - 1)];
            WriteNumber(bytes, recovery::kPieceLength, piece.size());
            WriteNumber(bytes, recovery::kPieceCrc, Crc(piece));
            std::memcpy(bytes + recovery::kFileName.offset, name.data(), name.size());
            for (int i = 0; i < k; ++i) {
                const std::string& data = pieces[static_cast<std::size_t>(first - 1 + i)];
                WriteNumber(bytes, recovery::kEntryLength, data.size(), recovery::EntryOffset(i));
                WriteNumber(bytes, recovery::kEntryCrc, Crc(data), recovery::EntryOffset(i));
            }
            media.push_back({group, r, WithRecordCrc(record), piece});
        }
    }
    return media;
}

} // namespace test
