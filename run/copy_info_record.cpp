/*
 * Packs a record into its medium bytes and unpacks it again; the two functions mirror each other,
 * so a field changed in one must change in the other. Three facts share the high-length word:
 * length bits, recovery count and zero-CRC mark. Length and name are derived from the record's
 * fields on demand.
 */
#include "run/copy_info_record.h"

#include <cstring>

void EncodeCopyInfo(const CopyInfoRecord& record, std::uint8_t (&bytes)[kCopyInfoBytes])
{
    // The whole field is written, bytes after the name's zero byte included, so the caller must
    // have cleared them.
    std::memcpy(bytes + varno::kFileName.offset, record.szFileName, varno::kFileName.size);
    varno::WriteWord(bytes, varno::kDiskNumber, static_cast<std::uint16_t>(record.nDiskNo));
    varno::WriteWord(bytes, varno::kLastDisk, record.nLastDisk);
    varno::WriteWord(bytes, varno::kVersion, static_cast<std::uint16_t>(record.nVersion));
    varno::WriteLong(bytes, varno::kFileSize, record.dwFileSize);
    varno::WriteLong(bytes, varno::kSetIdentity, record.dwSetIdentity);
    varno::WriteLong(bytes, varno::kPieceCrc, record.dwPieceCrc);
    const auto recoveryCount = static_cast<std::uint16_t>(record.nRecoveryCount << varno::kRecoveryCountShift);
    // The masks keep an oversized length or count out of its neighbours' bits in the shared word.
    varno::WriteWord(bytes, varno::kFileSizeHigh,
                     static_cast<std::uint16_t>((record.wFileSizeHigh & varno::kFileSizeHighBits) |
                                                (recoveryCount & varno::kRecoveryCountBits) | ZeroCrcMarkOf(record)));
}

std::uint16_t ZeroCrcMarkOf(const CopyInfoRecord& record)
{
    return record.bZeroCrcMarked ? varno::kZeroCrcMark : 0;
}

CopyInfoRecord DecodeCopyInfo(const std::uint8_t (&bytes)[kCopyInfoBytes])
{
    // Starts uninitialised, so a field added to the record must be set below too.
    CopyInfoRecord record;
    std::memcpy(record.szFileName, bytes + varno::kFileName.offset, varno::kFileName.size);
    // The cast restores the sign: -1 is written as 0xFFFF and reads back as -1.
    record.nDiskNo = static_cast<std::int16_t>(varno::ReadWord(bytes, varno::kDiskNumber));
    record.nLastDisk = varno::ReadWord(bytes, varno::kLastDisk);
    record.nVersion = static_cast<std::int16_t>(varno::ReadWord(bytes, varno::kVersion));
    record.dwFileSize = varno::ReadLong(bytes, varno::kFileSize);
    record.dwSetIdentity = varno::ReadLong(bytes, varno::kSetIdentity);
    record.dwPieceCrc = varno::ReadLong(bytes, varno::kPieceCrc);
    const std::uint16_t high = varno::ReadWord(bytes, varno::kFileSizeHigh);
    record.wFileSizeHigh = high & varno::kFileSizeHighBits;
    record.bZeroCrcMarked = (high & varno::kZeroCrcMark) != 0;
    record.nRecoveryCount = static_cast<std::uint8_t>(varno::RecoveryCountOf(high));
    return record;
}

std::int64_t CopyInfoFileLength(const CopyInfoRecord& record)
{
    // For 5 GiB the high part is 1 and the low part 1073741824, together 5368709120.
    return static_cast<std::int64_t>(varno::FileLength(record.dwFileSize, record.wFileSizeHigh));
}

std::string_view CopyInfoFileName(const CopyInfoRecord& record)
{
    // The view points into the record's own bytes, so it must not outlive the record.
    return {record.szFileName, static_cast<std::size_t>(varno::NameLength(record.szFileName))};
}
