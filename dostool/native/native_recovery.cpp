/*
 * Gives the restore tool its callbacks for lost disks, all working on one shared state. The
 * learned recovery records tell whether a disk may be lost, how long its piece is and whether its
 * group has lost too many. NextNeed then opens a rebuild for one damaged group at a time, and
 * KeepRecoveryDisk feeds it recovery pieces until it can finish, which lets NextNeed move on.
 * Restored may write replacement disks from the output.
 */
#include "dostool/native/native_recovery.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "dostool/native/native_repair.h"
#include "format/recovery_record.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_io.h"
#include "platform/dos/sjis.h"
#include "recovery/lost_media.h"

namespace kvt_native {
namespace {

LostMedia lost;
bool writeReplacements = false;
// The group being rebuilt, while its recovery disks are taken.
std::optional<GroupRebuild> rebuild;
// Groups count from 1, so 0 lies before them all.
int rebuildGroup = 0;

// The file's path in directory; false when it does not fit.
bool PathIn(const char* directory, const char* name, char (&path)[dos::kMaxPath + 1])
{
    const std::size_t length = std::strlen(directory);
    // A code page 932 character can have the backslash's byte as its second, so the last byte
    // alone does not show a separator.
    const bool separator = length == 0 || !dos::EndsWithCharacter(directory, static_cast<int>(length), '\\');
    const int written = std::snprintf(path, sizeof path, "%s%s%s", directory, separator ? "\\" : "", name);
    return written >= 0 && written < static_cast<int>(sizeof path);
}

RecoveryMedium ReadAt(const char* directory)
{
    char path[dos::kMaxPath + 1];
    return PathIn(directory, recovery::kRecordFileName, path) ? ReadRecoveryRecordFile(path) : RecoveryMedium{};
}

int ReadRecoveryDisk(const char* directory, uint32_t setIdentity, bool identityKnown)
{
    const RecoveryMedium medium = ReadAt(directory);
    if (medium.kind == RecoveryMediumKind::None) {
        return kvt::KvtRecovery::kNone;
    }
    if (medium.kind == RecoveryMediumKind::Damaged) {
        return kvt::KvtRecovery::kDamaged;
    }
    // Without a known identity a record of any set is taken; otherwise a foreign one is turned
    // away before Learn can mix it into lost.
    if (identityKnown && medium.record.setIdentity != setIdentity) {
        return kvt::KvtRecovery::kForeign;
    }
    lost.Learn(medium.record);
    return kvt::KvtRecovery::kLearned;
}

bool CanLose(int disk)
{
    return lost.RecordOfDisk(disk) != nullptr;
}

void SetFacts(char* name, int nameArea, uint64_t* length, uint32_t* identity)
{
    const RecoveryRecord& record = lost.AnyRecord();
    std::snprintf(name, static_cast<std::size_t>(nameArea), "%s", record.fileName.c_str());
    *length = static_cast<uint64_t>(record.fileSize);
    *identity = record.setIdentity;
}

// Dereferences the disk's record unchecked, so CanLose must have been true for disk; TooManyLost
// needs the same.
uint64_t PieceLength(int disk)
{
    return lost.RecordOfDisk(disk)->EntryOfDisk(disk).length;
}

int DataDisks()
{
    return lost.AnyRecord().dataMediaCount;
}

// Every disk is noted, before any recovery record too: the data disks may say only later, when one
// is lost, which group's record to read.
void NotePiece(int disk, uint64_t offset, bool isLost)
{
    lost.NotePiece(disk, static_cast<std::int64_t>(offset), isLost);
}

bool TooManyLost(int disk)
{
    const RecoveryRecord& record = *lost.RecordOfDisk(disk);
    // With two recovery disks a group bears two losses; the third makes this true.
    return lost.LostInGroup(record.group) > record.recoveryCount;
}

bool SeekFile(int handle, uint64_t offset)
{
    return dos::_llseek(handle, static_cast<std::int64_t>(offset), dos::FILE_BEGIN) ==
           static_cast<std::int64_t>(offset);
}

bool NextNeed(int* firstDisk, int* lastDisk, int* needed)
{
    for (const int group : lost.DamagedGroups()) {
        // Passes over earlier groups, and the current one once its rebuild is gone; this relies on
        // DamagedGroups giving ascending numbers.
        if (group < rebuildGroup || (group == rebuildGroup && !rebuild)) {
            continue;
        }
        // Asked again about the same group, it keeps the running rebuild: two lost and one kept
        // leaves a need of 1.
        if (group != rebuildGroup) {
            rebuildGroup = group;
            rebuild.emplace(lost.RebuildOf(group));
        }
        const RecoveryRecord& record = *lost.RecordOfGroup(group);
        *firstDisk = record.firstDisk;
        *lastDisk = record.LastDisk();
        *needed = rebuild->Lost() - rebuild->Kept();
        return true;
    }
    return false;
}

// Uses the rebuild that NextNeed opened, so NextNeed must have returned true before.
int KeepRecoveryDisk(const char* directory, int outputHandle)
{
    const RecoveryMedium medium = ReadAt(directory);
    const RecoveryRecord& group = *lost.RecordOfGroup(rebuildGroup);
    if (medium.kind == RecoveryMediumKind::None) {
        return kvt::KvtRecovery::kNotRecovery;
    }
    if (medium.kind == RecoveryMediumKind::Damaged) {
        return kvt::KvtRecovery::kRecordDamaged;
    }
    if (medium.record.setIdentity != group.setIdentity) {
        return kvt::KvtRecovery::kOtherSet;
    }
    if (medium.record.group != rebuildGroup) {
        return kvt::KvtRecovery::kOtherGroup;
    }
    if (rebuild->HoldsRecoveryNumber(medium.record.recoveryNumber)) {
        return kvt::KvtRecovery::kAgain;
    }
    char path[dos::kMaxPath + 1];
    const dos::HFILE piece =
        PathIn(directory, recovery::kPieceFileName, path) ? dos::_lopen(path, dos::OF_READ) : dos::HFILE_ERROR;
    if (piece == dos::HFILE_ERROR) {
        return kvt::KvtRecovery::kPieceDamaged;
    }
    const auto goOn = [] { return true; };
    const GroupRebuild::Result kept = rebuild->Keep(outputHandle, piece, medium.record.recoveryNumber,
                                                    medium.record.pieceLength, medium.record.pieceCrc, goOn);
    // Closed before the result is looked at, so that no return below leaves the handle open.
    dos::_lclose(piece);
    if (kept == GroupRebuild::Result::WriteFailed) {
        return kvt::KvtRecovery::kWriteFailed;
    }
    if (kept != GroupRebuild::Result::Done) {
        return kvt::KvtRecovery::kPieceDamaged;
    }
    // With two disks lost, the first kept piece returns here and the second goes on to Finish.
    if (rebuild->Kept() < rebuild->Lost()) {
        return kvt::KvtRecovery::kKept;
    }
    const GroupRebuild::Result finished =
        rebuild->Finish(outputHandle, [](std::int64_t /*done*/, std::int64_t /*whole*/) { return true; });
    // Dropped even when Finish failed: NextNeed takes the missing rebuild as the sign to leave
    // this group.
    rebuild.reset();
    if (finished == GroupRebuild::Result::Damaged) {
        return kvt::KvtRecovery::kRebuiltDamaged;
    }
    return finished == GroupRebuild::Result::Done ? kvt::KvtRecovery::kKept : kvt::KvtRecovery::kWriteFailed;
}

void Restored(int outputHandle, char drive)
{
    if (writeReplacements) {
        WriteReplacements(lost, outputHandle, drive);
    }
}

// The entries go by position; CanLose and TooManyLost have the same signature, so the compiler
// would not notice them swapped.
constexpr kvt::KvtRecovery kNativeRecovery = {
    ReadRecoveryDisk, CanLose,  SetFacts, PieceLength,      DataDisks, NotePiece,
    TooManyLost,      SeekFile, NextNeed, KeepRecoveryDisk, Restored,
};

} // namespace

const kvt::KvtRecovery& NativeRecovery()
{
    return kNativeRecovery;
}

// Takes effect only if called before Restored, which reads the flag.
void WriteReplacementsOfRebuiltDisks()
{
    writeReplacements = true;
}

} // namespace kvt_native
