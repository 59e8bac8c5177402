/*
 * Decides whether the medium in a drive may take recovery data, and reads stretches of the source
 * file for computing that data. The three checks look at files in the drive's root and keep no
 * state between calls. Each returns false to let the medium pass and true only after its message
 * has been shown, so the caller need not explain the refusal again.
 */
#include "copy/recovery_media.h"

#include <algorithm>
#include <cstdio>

#include "format/piece_crc.h"
#include "format/recovery_record.h"
#include "format/varno_record.h"
#include "platform/dos/disk.h"
#include "platform/dos/sjis.h"
#include "run/run_steps.h"

bool SourceThroughHandle::ReadAt(std::uint64_t offset, unsigned char* into, std::int64_t length)
{
    // A short read fails like a bad seek, so true means that all length bytes were filled.
    return dos::_llseek(file_, static_cast<std::int64_t>(offset), dos::FILE_BEGIN) ==
               static_cast<std::int64_t>(offset) &&
           dos::_lread(file_, into, length) == length;
}

bool RefuseOwnRecoveryMedium(char drive, std::uint32_t identity, int sequence, int dataMedia, int recoveryCount)
{
    char recordPath[4 + sizeof recovery::kRecordFileName];
    std::snprintf(recordPath, sizeof recordPath, "%c:\\%s", drive, recovery::kRecordFileName);
    const dos::HFILE file = dos::_lopen(recordPath, dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        return false;
    }
    // One byte beyond the longest record: a file with anything behind its record gives a count
    // that differs from the computed length below.
    unsigned char record[recovery::kMaxRecordBytes + 1];
    const std::int64_t count = dos::_lread(file, record, sizeof record);
    dos::_lclose(file);
    // The count is tested first, so that a failed or short read never has its magic or identity
    // taken from unfilled bytes.
    if (count < recovery::RecordBytes(0) || !recovery::HasRecoveryMagic(record) ||
        recovery::ReadNumber(record, recovery::kSetIdentity) != identity) {
        return false;
    }
    // Only a whole record counts as finished: the copy writes it last, after the piece.
    const int dataCount = static_cast<int>(recovery::ReadNumber(record, recovery::kGroupDataCount));
    // The record's length grows with its data count and its CRC comes last, so the count read from
    // the medium also places the CRC. It must pass the limit and match the bytes read before the
    // CRC is fetched from that place.
    const int bytes = recovery::RecordBytes(dataCount);
    const recovery::Field crc{bytes - recovery::kRecordCrcBytes, recovery::kRecordCrcBytes};
    if (dataCount > recovery::kMaxRecordDataCount || count != bytes ||
        recovery::ReadNumber(record, crc) != UpdatePieceCrc(0, record, bytes - recovery::kRecordCrcBytes)) {
        return false;
    }
    const int group = static_cast<int>(recovery::ReadNumber(record, recovery::kGroupNumber));
    const int number = static_cast<int>(recovery::ReadNumber(record, recovery::kRecoveryNumber));
    // The medium at sequence itself and later ones pass, so an interrupted one can be written
    // again.
    if (recovery::RecoveryMediumSequence(dataMedia, recoveryCount, group, number) >= sequence) {
        return false;
    }
    char message[160];
    std::snprintf(message, sizeof message,
                  "このﾒﾃﾞｨｱはｺﾋﾟｰ中のｾｯﾄの回復用ﾃﾞｨｽｸ %d/%d (ｸﾞﾙｰﾌﾟ%d)です。別のﾒﾃﾞｨｱを入れてください。", number,
                  recoveryCount, group);
    AlertAndTell(message);
    return true;
}

bool RefuseDataRecordOnMedium(char drive)
{
    char recordPath[4 + sizeof varno::kInfoFileName];
    std::snprintf(recordPath, sizeof recordPath, "%c:\\%s", drive, varno::kInfoFileName);
    // The file's presence alone decides; its contents are not read.
    const dos::HFILE file = dos::_lopen(recordPath, dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        return false;
    }
    dos::_lclose(file);
    char message[200];
    std::snprintf(message, sizeof message,
                  "ﾄﾞﾗｲﾌﾞ[%c:]のﾒﾃﾞｨｱには %s があるため、回復用ﾃﾞｨｽｸにできません。別のﾒﾃﾞｨｱを入れてください。",
                  dos::ToUpperAscii(drive), varno::kInfoFileName);
    AlertAndTell(message);
    return true;
}

bool RefuseMediumWithoutRoom(char drive, std::uint64_t pieceBytes, int recordBytes)
{
    dos::diskfree_t space;
    // Drives count from 1 here: 'A' (0x41) gives 1, 'C' gives 3.
    dos::_dos_getdiskfree(static_cast<unsigned>(dos::ToUpperAscii(drive) - 0x40), &space);
    const std::uint64_t cluster = std::uint64_t{space.sectors_per_cluster} * space.bytes_per_sector;
    const auto rounded = [cluster](std::uint64_t bytes) {
        // Rounds up to whole clusters: with 4096-byte clusters, 5000 bytes take 8192. A cluster
        // size of 0 leaves the count as it is instead of dividing by zero.
        return cluster == 0 ? bytes : (bytes + cluster - 1) / cluster * cluster;
    };
    // A recovery piece and record already on the medium are written anew: their room counts as free.
    std::uint64_t free = space.avail_clusters * cluster;
    for (const char* name : {recovery::kPieceFileName, recovery::kRecordFileName}) {
        char path[4 + sizeof recovery::kPieceFileName];
        std::snprintf(path, sizeof path, "%c:\\%s", drive, name);
        if (const dos::HFILE file = dos::_lopen(path, dos::OF_READ); file != dos::HFILE_ERROR) {
            // A negative length would become a huge unsigned number and make any medium seem
            // roomy, hence the floor of 0.
            free += rounded(static_cast<std::uint64_t>(std::max<std::int64_t>(dos::_filelength(file), 0)));
            dos::_lclose(file);
        }
    }
    // Rounded separately, since two files never share a cluster.
    const std::uint64_t needed = rounded(pieceBytes) + rounded(static_cast<std::uint64_t>(recordBytes));
    if (needed <= free) {
        return false;
    }
    TellMediumWithoutRoom(drive, needed);
    return true;
}

void TellMediumWithoutRoom(char drive, std::uint64_t needed)
{
    char message[240];
    std::snprintf(message, sizeof message,
                  "ﾄﾞﾗｲﾌﾞ[%c:]のﾒﾃﾞｨｱには回復用ﾃﾞｰﾀが入りません。空きが %llu ﾊﾞｲﾄ以上あるﾒﾃﾞｨｱを入れてください。",
                  dos::ToUpperAscii(drive), static_cast<unsigned long long>(needed));
    AlertAndTell(message);
}
