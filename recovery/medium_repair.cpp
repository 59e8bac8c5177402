/*
 * Copies one piece out of the restore's output onto a medium in blocks, then builds and writes the
 * small record that describes it. WriteReplacementMedium runs the steps in a fixed order: refuse
 * an occupied medium, write the piece, read it back against the recovery record, write the record,
 * read that back. The first step that does not succeed ends the work, and its RepairResult goes to
 * the caller. Files written up to then stay on the medium.
 */
#include "recovery/medium_repair.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "format/recovery_record.h"
#include "format/varno_record.h"
#include "platform/dos/dos_path.h"
#include "run/copy_info_record.h"
#include "run/read_back.h"

namespace {

constexpr std::int64_t kBlock = 64 * 1024;

bool Exists(char drive, const char* name)
{
    char path[16];
    std::snprintf(path, sizeof path, "%c:\\%s", drive, name);
    const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        return false;
    }
    dos::_lclose(file);
    return true;
}

// Writes count bytes, telling a full medium from a failure.
RepairResult Write(dos::HFILE file, const void* bytes, std::int64_t count)
{
    // A short count is taken as a full medium: 65536 bytes asked and 20000 written give Full, a
    // negative count gives Failed.
    const std::int64_t written = dos::_lwrite(file, bytes, count);
    if (written < 0) {
        return RepairResult::Failed;
    }
    return written < count ? RepairResult::Full : RepairResult::Written;
}

RepairResult WritePiece(const char* path, dos::HFILE output, std::int64_t offset, std::int64_t length)
{
    dos::HFILE piece = dos::_lcreat(path, 0);
    if (piece == dos::HFILE_ERROR) {
        return RepairResult::Failed;
    }
    std::vector<unsigned char> buffer(static_cast<std::size_t>(kBlock));
    RepairResult result = RepairResult::Written;
    // A length of 150000 goes in blocks of 65536, 65536 and 18928 bytes; a length of 0 leaves an
    // empty file.
    for (std::int64_t done = 0; done < length && result == RepairResult::Written;) {
        const std::int64_t count = std::min(kBlock, length - done);
        // Each block is sought by its absolute offset, and a short read fails the piece rather
        // than shortening it.
        if (dos::_llseek(output, offset + done, dos::FILE_BEGIN) != offset + done ||
            dos::_lread(output, buffer.data(), count) != count) {
            result = RepairResult::Failed;
            break;
        }
        result = Write(piece, buffer.data(), count);
        done += count;
    }
    // A failed close turns only a Written result into Failed, so an earlier Full still reaches the
    // caller. The close comes first in the condition because it has to run in every case.
    return dos::_lclose(piece) == 0 || result != RepairResult::Written ? result : RepairResult::Failed;
}

} // namespace

RepairResult WriteReplacementMedium(char drive, dos::HFILE output, std::int64_t offset, const RecoveryRecord& record,
                                    int disk, void (*eachBlock)())
{
    // Checked before anything is created, so a refused medium is left as it was.
    if (Exists(drive, varno::kInfoFileName) || Exists(drive, recovery::kRecordFileName)) {
        return RepairResult::NotEmpty;
    }
    // The disk must belong to the record's group: EntryOfDisk indexes by its distance from
    // firstDisk.
    const recovery::PieceFacts& entry = record.EntryOfDisk(disk);
    char piecePath[dos::kMaxPath + 1];
    std::snprintf(piecePath, sizeof piecePath, "%c:\\%s", drive, record.fileName.c_str());
    if (const RepairResult written = WritePiece(piecePath, output, offset, static_cast<std::int64_t>(entry.length));
        written != RepairResult::Written) {
        return written;
    }
    std::uint32_t crc = 0;
    std::int64_t length = 0;
    // Comparing with the recovery record's facts, not with the bytes just sent, also catches a
    // wrong piece in the output.
    if (!ReadBackPiece(piecePath, crc, length, eachBlock) || crc != entry.crc ||
        length != static_cast<std::int64_t>(entry.length)) {
        return RepairResult::Failed;
    }
    // The record last, as the copy writes it: a medium whose record is there is whole.
    CopyInfoRecord info{};
    // Copies the name without a terminator; the zeros from info{} fill the rest of the field.
    std::memcpy(info.szFileName, record.fileName.data(), record.fileName.size());
    info.nDiskNo = static_cast<std::int16_t>(disk);
    info.nLastDisk = disk == record.dataMediaCount ? 1 : 0;
    info.nVersion = CopyInfoVersion;
    // The size is split into its low 32 bits and the bits above: 5 GiB, 0x140000000, is stored as
    // 0x40000000 here and 1 in wFileSizeHigh.
    info.dwFileSize = static_cast<std::uint32_t>(record.fileSize);
    info.wFileSizeHigh = static_cast<std::uint16_t>(record.fileSize >> 32);
    info.dwSetIdentity = record.setIdentity;
    info.dwPieceCrc = entry.crc;
    // Marks a CRC that really is 0, which the dwPieceCrc field alone would not show.
    info.bZeroCrcMarked = entry.crc == 0;
    info.nRecoveryCount = static_cast<std::uint8_t>(record.recoveryCount);
    std::uint8_t bytes[kCopyInfoBytes];
    EncodeCopyInfo(info, bytes);
    char recordPath[16];
    std::snprintf(recordPath, sizeof recordPath, "%c:\\%s", drive, varno::kInfoFileName);
    const dos::HFILE file = dos::_lcreat(recordPath, 0);
    if (file == dos::HFILE_ERROR) {
        return RepairResult::Failed;
    }
    const RepairResult written = Write(file, bytes, kCopyInfoBytes);
    if (dos::_lclose(file) != 0 && written == RepairResult::Written) {
        return RepairResult::Failed;
    }
    if (written != RepairResult::Written) {
        return written;
    }
    std::uint8_t back[kCopyInfoBytes];
    int count = 0;
    // The count is checked before the bytes, so memcmp never compares a part of back that was not
    // read.
    if (!ReadBackStart(recordPath, back, kCopyInfoBytes, count) || count != kCopyInfoBytes ||
        std::memcmp(back, bytes, kCopyInfoBytes) != 0) {
        return RepairResult::Failed;
    }
    return RepairResult::Written;
}
