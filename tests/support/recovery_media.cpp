/*
 * Builds a set's recovery media in memory. Each group's data pieces are zero-padded to the group's
 * longest and encoded in one call, and each resulting recovery piece is paired with its record.
 * The set's facts must be complete before the first record, since every record is encoded from
 * them.
 */
#include "tests/support/recovery_media.h"

#include <algorithm>
#include <cstring>

#include "format/piece_crc.h"
#include "format/recovery_record.h"
#include "recovery/erasure_code.h"
#include "recovery/recovery_writer.h"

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
    // The closing CRC field stays outside its own sum, so the record must be at least that long.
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
    recovery::SetFacts facts{identity, recoveryCount, fileSize, name, {}};
    for (const std::string& piece : pieces) {
        // Length and CRC are those of the piece as given, before any padding.
        facts.pieces.push_back({piece.size(), Crc(piece)});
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
            // Disks count from 1 and the vector from 0: with first = 4, i = 0 reads pieces[3].
            // Padding is done on a copy.
            std::string piece = pieces[static_cast<std::size_t>(first - 1 + i)];
            piece.resize(longest, '\0');
            padded.push_back(piece);
        }
        std::vector<std::string> recoveryPieces(static_cast<std::size_t>(recoveryCount), std::string(longest, '\0'));
        std::vector<const unsigned char*> in;
        std::vector<unsigned char*> out;
        // in and out hold raw pointers into padded and recoveryPieces, so no string there may be
        // resized before Encode returns.
        for (const std::string& piece : padded) {
            in.push_back(reinterpret_cast<const unsigned char*>(piece.data()));
        }
        for (std::string& piece : recoveryPieces) {
            out.push_back(reinterpret_cast<unsigned char*>(piece.data()));
        }
        // A group of empty pieces has nothing to encode; its recovery pieces stay empty but still
        // get records.
        if (longest > 0) {
            ErasureEncoder(k, recoveryCount).Encode(static_cast<int>(longest), in, out);
        }
        for (int r = 1; r <= recoveryCount; ++r) {
            const std::string& piece = recoveryPieces[static_cast<std::size_t>(r - 1)];
            const std::vector<unsigned char> bytes = recovery::EncodeRecoveryRecord(facts, group, r, Crc(piece));
            const std::string record(bytes.begin(), bytes.end());
            media.push_back({group, r, record, piece});
        }
    }
    return media;
}

} // namespace test
