#include "copy/copy_operation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

#include "copy/clearing_question.h"
#include "copy/destination_clearing.h"
#include "copy/medium_names.h"
#include "copy/own_medium.h"
#include "copy/recovery_media.h"
#include "copy/restore_module.h"
#include "copy/stack_set.h"
#include "dialogs/copy_dest_dlg.h"
#include "dialogs/copy_file_dlg.h"
#include "dialogs/copy_options_members.h"
#include "dialogs/deleting_dlg.h"
#include "dialogs/disk_set_dlg.h"
#include "dialogs/processing_dlg.h"
#include "dialogs/pump.h"
#include "format/piece_crc.h"
#include "format/recovery_record.h"
#include "platform/dos/disk.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/file_io.h"
#include "platform/dos/media_stack.h"
#include "platform/dos/medium_lock.h"
#include "platform/dos/removable_media.h"
#include "platform/dos/short_name.h"
#include "platform/dos/sjis.h"
#include "platform/ui/services.h"
#include "program/program_values.h"
#include "recovery/recovery_stripes.h"
#include "recovery/recovery_writer.h"
#include "run/asked_medium.h"
#include "run/copy_info.h"
#include "run/medium_guard.h"
#include "run/read_back.h"
#include "run/run_ending.h"
#include "run/run_steps.h"
#include "run/seen_medium.h"
#include "run/set_identity.h"
#include "settings/settings.h"

// Choices this copy makes where its rules leave room:
// - A file whose bare name does not fit the record's 60 bytes whole is not copied at all: cut, it
//   would come back as another name, which no restore finds.
// - Source and destination are kept apart by place as well as by letter, at the start and at every
//   prompt; a medium another run is writing to is refused, and one refused is released while the
//   prompt waits.
// - Clearing a medium never deletes on a fixed drive.
// - Free space and block counts are 64 bits wide, so large media and files never wrap the progress;
//   a failed free-space query shows the disk as full (100).
// - A piece whose close fails is not taken for finished, and the last medium is marked only once
//   its piece is closed: the user would otherwise exchange a medium that lacks bytes.
// - A run keeps the options chosen at its start or in a prompt's copy-parameter dialog, stored or
//   not; another instance's settings saved meanwhile do not change it.
// - Every record carries the set's identity and the high bits of the file's length from its first
//   write; once a piece is closed, its medium's record gets the piece's CRC and the piece is read
//   back from the device. A piece that does not read back as written is written again, from its
//   first byte, onto the medium given at the prompt for the same number. A finished medium of this
//   set is refused at a prompt before anything touches it.
// - The source's length is taken once, when it is opened, and exactly that many bytes are copied: a
//   file that ends before it was shortened meanwhile, which is a failed read; bytes added beyond it
//   are not copied. Before the last medium is marked, the source must still be the same file under
//   its path, of that length and modification time; a source another program changed ends the copy
//   as a failed read, its last medium unmarked.
// - A medium exchanged while a question about it is shown (the clearing, the record found, the piece
//   found) is never acted on: the drive must still hold the medium the question was about, or the
//   prompt's checks run again on the one it holds now, as on a medium just put in.
// - With recovery media chosen, their number is the one in force when the last data medium is
//   finished. Each recovery medium gets its piece first and its record last, so a medium left
//   in the middle holds no record and is no recovery medium. A group's recovery pieces are
//   computed in one pass over the source and held while they take at most kHeldRecoveryBytes
//   together (a set of floppies); longer ones are computed again for each medium, stripe by stripe,
//   so memory stays bounded for any medium. The source must still be unchanged after each piece.
// - Nothing written is deleted on any way out.

namespace {

constexpr int kBlockSize = 8192;
// The most bytes of a group's recovery pieces held in memory at once.
constexpr std::uint64_t kHeldRecoveryBytes = 64 << 20;

constexpr char kWriteFailed[] = "ｺﾋﾟｰ先ﾌｧｲﾙの書き込みに失敗しました。";
// The write failure of bytes the medium had taken room for, lost when another program filled it.
constexpr char kMediumFilledMeanwhile[] =
    "ｺﾋﾟｰ先ﾌｧｲﾙの書き込みに失敗しました。\nｺﾋﾟｰの途中でﾒﾃﾞｨｱがいっぱいになりました。ｺﾋﾟｰをやり直してください。";
constexpr char kReadFailed[] = "ｺﾋﾟｰもとﾌｧｲﾙﾘｰﾄﾞに失敗しました。";
// The desktop notice of a copy that did not reach the file's end.
constexpr char kStoppedNotice[] = "ｺﾋﾟｰを中断しました。";
// What the processing dialog says while it reads a finished medium back.
constexpr char kChecking[] = "書き込んだ内容を確認しています。";

RunEnding CannotCreate(const char* path)
{
    char message[dos::kMaxPath + 64];
    std::snprintf(message, sizeof message, "ｺﾋﾟｰ先ﾌｧｲﾙ[%s]が作成できません。", path);
    return RunEnding::Failed(message);
}

template <typename Step, typename Next> bool IsStep(const Next& next, Step step)
{
    const Step* held = std::get_if<Step>(&next);
    return held != nullptr && *held == step;
}

// One run of the copy command: its fixed working areas (the block buffer among them) and its
// steps. It lives on the command handler's stack and allocates nothing per block.
class CopyRun {
public:
    CopyRun(CProcessingDlg* processingDialog, CDeletingDlg* deletingDialog)
        : processing_(processingDialog), deleting_(deletingDialog)
    {
    }

    void Run();

private:
    // Where the disk loop goes after a step.
    enum class Step {
        Write,      // the medium is prepared: write to it
        AskAgain,   // prompt again for the same medium
        MediumFull, // the medium is full: finish it
        FileEnd,    // the file's last byte is written: finish the last medium
        NextMedium, // the medium is finished: prompt for the next
        Rewrite,    // the piece did not read back as written: prompt again and write it again
        Exchanged,  // the medium was exchanged while a question about it was shown: check it again
        Recovery,   // the last data medium is finished: on to the recovery media
    };
    // A step leads on, or ends the run.
    using Next = std::variant<Step, RunEnding>;

    bool ChooseFileAndDestination();
    bool AcceptShortRestoreName() const;
    RunEnding DiskLoop();
    Next TakeAskedMedium(int sequence, Next (CopyRun::*ready)(char letter));
    Next TakeMediumIn(char letter, int sequence);
    Next PrepareMedium();
    Next StartPieceOn(char letter);
    Next AskToReplacePiece(const char* path);
    Next WriteMedium(bool withCarriedRest);
    Next WriteCarriedRest();
    Next FinishMedium();
    Next FinishLastMedium();
    Next CheckPiece(bool last);
    // What the read-back of the medium in hand found.
    enum class ReadBack { AsWritten, Differs, Unreadable, NameChanged };
    ReadBack ReadBackMedium() const;
    // The write failure's text for the piece in hand (still open): bytes lost to a medium that
    // filled up meanwhile say so.
    const char* WriteFailure() const;
    RunEnding RecoveryLoop();
    Next PrepareRecoveryMedium(int group, int number);
    Next StartRecoveryPieceOn(char letter);
    Next WriteRecoveryMedium(int group, int number);
    Next ComputeHeldPieces(int group);
    Next WriteRecoveryBytes(const unsigned char* bytes, int length);
    Next FinishRecoveryMedium(int group, int number);
    void ShowRecoveryProgress(const char* what, std::uint64_t done, std::uint64_t whole);
    bool SourceUnchanged() const;
    void StartPiece();
    void NoteWritten(const char* bytes, std::int64_t count);
    void RewindToPieceStart();
    void ShowProgress();
    // The user's stop, or a preparing step's refusal told already: the common ending.
    static RunEnding Stopped();
    // Closes the run's files and windows once, then announces the ending.
    void End(const RunEnding& ending);

    CProcessingDlg* processing_;
    CDeletingDlg* deleting_;
    // One prompt for the whole disk loop, so that it keeps the drive of the last OK.
    CDiskSetDlg prompt_;

    // As large as the file dialog's result, so that no chosen path is ever cut.
    char sourcePath_[ui::kFileNameArea] = {};
    char piecePath_[dos::kMaxPath + 1] = {};
    dos::HFILE source_ = dos::HFILE_ERROR;
    dos::HFILE piece_ = dos::HFILE_ERROR;
    std::uint16_t sourceDate_ = 0;
    std::uint16_t sourceTime_ = 0;
    // The whole length, for the progress; the record's 32-bit field holds its low 32 bits.
    std::int64_t sourceLength_ = 0;
    // Where the next read of the source starts, and what the host said of the source when it was
    // opened.
    std::int64_t sourcePosition_ = 0;
    std::optional<dos::FileIdentity> sourceIdentity_;
    char buffer_[kBlockSize];
    int restOffset_ = 0;
    int restLength_ = 0;
    bool fileEndRead_ = false;
    bool anythingRead_ = false;
    std::uint64_t freeSpace_ = 0;
    // Block counts as wide as the file: a counter of 16 bits would wrap after 256 MiB and show 100
    // for the rest of a large copy.
    std::int64_t mediumBlocks_ = 0;
    std::int64_t runBlocks_ = 0;
    // The piece in hand: its CRC and length so far, and where it starts in the file, so that a
    // piece that fails its check can be written again from its first byte.
    std::uint32_t pieceCrc_ = 0;
    std::int64_t pieceBytes_ = 0;
    std::int64_t pieceStart_ = 0;
    std::int64_t runBlocksBeforePiece_ = 0;
    int shownDiskPercentage_ = 0;
    int shownOverallPercentage_ = 0;
    CopyOptions options_;
    CopyOptions chosenOptions_;
    // Every data piece finished so far, for the recovery records; recoveryFacts_ holds the set's facts
    // once the last data medium is finished.
    std::vector<recovery::PieceFacts> pieces_;
    recovery::SetFacts recoveryFacts_;
    // The group whose recovery pieces heldPieces_ holds (0: none), one after the other.
    int heldGroup_ = 0;
    std::vector<unsigned char> heldPieces_;
    // The recovery medium in hand: its piece's path, CRC and bytes so far.
    char recoveryPath_[4 + sizeof recovery::kPieceFileName] = {};
    std::uint32_t recoveryCrc_ = 0;
    std::uint64_t recoveryBytes_ = 0;
    // What the recovery medium in hand needs: its piece and its record.
    std::uint64_t recoveryRoom_ = 0;
    // The last medium of the run's sequence (a stack drive keeps no media of a replaced set beyond).
    int lastSequence_ = 0;
    int shownRecoveryPercentage_ = -1;
    DisabledMainWindow mainWindow_;
    // The medium in hand, from its prompt's OK until it is finished, refused or the run has ended
    // (the last one is marked in the ending).
    dos::MediumLock medium_;
    StackSetReplacement replacement_;
};

void CopyRun::Run()
{
    if (!ChooseFileAndDestination()) {
        return;
    }
    if (!AcceptShortRestoreName() || !replacement_.Confirm(static_cast<char>(CurrentDrive))) {
        dos::_lclose(source_);
        return;
    }
    // A prompt cancelled and then resumed goes on with the drive of the last prompt closed with
    // OK; before the first one that is the drive chosen for the copy.
    prompt_.m_strDrive = {'[', '-', static_cast<char>(CurrentDrive), '-', ']'};
    prompt_.m_chosenOptions = chosenOptions_;
    DiskNumber = 1;
    // The main window must not start a second operation.
    mainWindow_.Disable();
    End(DiskLoop());
}

bool CopyRun::ChooseFileAndDestination()
{
    CCopyFileDlg fileDialog;
    if (fileDialog.DoModal() != ui::IDOK) {
        return false;
    }
    std::memcpy(sourcePath_, fileDialog.m_szFileName, sizeof sourcePath_);

    CCopyDestDlg destination;
    DiskNumber = 0;
    SetDialogOptions(destination, ReadCopyOptions());
    const int pathLength = static_cast<int>(std::strlen(sourcePath_));
    destination.m_strFileName = sourcePath_ + dos::FindLastSeparator(sourcePath_, pathLength) + 1;
    if (destination.DoModal() != ui::IDOK) {
        return false;
    }
    chosenOptions_ = DialogOptions(destination);
    StoreCopyOptions(chosenOptions_);

    // The dialog's OK always carries a drive entry such as [-a-].
    CurrentDrive = destination.m_strDrive[2];
    const char destinationLetter = dos::ToUpperAscii(destination.m_strDrive[2]);
    if (RefuseSameDrive(destinationLetter, sourcePath_)) {
        return false;
    }
    char question[dos::kMaxPath + 160];
    std::snprintf(question, sizeof question, "ｺﾋﾟｰするﾌｧｲﾙ\n[%s]\n\nｺﾋﾟｰ先のﾄﾞﾗｲﾌﾞ\n[%c:]\n\n実行していいですか？",
                  sourcePath_, destinationLetter);
    if (ui::AfxMessageBox(question, ui::MB_OKCANCEL) == ui::IDCANCEL) {
        return false;
    }

    piecePath_[0] = destinationLetter;
    piecePath_[1] = ':';
    const int sourceLength = static_cast<int>(std::strlen(sourcePath_));
    // The bare name follows the last separator; the trail byte of a double-byte character is
    // never taken for one.
    if (const int separator = dos::FindLastSeparator(sourcePath_, sourceLength); separator >= 0) {
        std::strcpy(piecePath_ + 2, sourcePath_ + separator + 1);
    }
    // A name the record's field cannot hold whole would come back as another name, which no
    // restore finds: such a file is not copied at all.
    if (std::strlen(piecePath_ + 2) > kCopyInfoNameBytes) {
        char message[dos::kMaxPath + 160];
        std::snprintf(message, sizeof message,
                      "ｺﾋﾟｰするﾌｧｲﾙの名前[%s]が長すぎます。ﾌｧｲﾙ名は半角60文字(全角30文字)までです。", piecePath_ + 2);
        ui::AfxMessageBox(message, ui::MB_OK);
        return false;
    }
    CopyInfo = CopyInfoRecord{};
    std::memcpy(CopyInfo.szFileName, piecePath_ + 2, kCopyInfoNameBytes);

    source_ = dos::_lopen(sourcePath_, dos::OF_READ);
    if (source_ == dos::HFILE_ERROR) {
        char message[dos::kMaxPath + 160];
        std::snprintf(message, sizeof message, "ｺﾋﾟｰするﾌｧｲﾙ[%s]がｵｰﾌﾟﾝできません。", sourcePath_);
        ui::AfxMessageBox(message, ui::MB_OK);
        return false;
    }
    dos::_dos_getftime(source_, &sourceDate_, &sourceTime_);
    sourceLength_ = dos::_filelength(source_);
    if (static_cast<std::uint64_t>(sourceLength_) >= varno::kMaxFileBytes) {
        dos::_lclose(source_);
        char message[dos::kMaxPath + 160];
        std::snprintf(message, sizeof message, "ｺﾋﾟｰするﾌｧｲﾙ[%s]が大きすぎます。分割できるのは8TiB未満のﾌｧｲﾙです。",
                      sourcePath_);
        ui::AfxMessageBox(message, ui::MB_OK);
        return false;
    }
    sourceIdentity_ = dos::OpenFileIdentity(source_);
    CopyInfo.dwFileSize = static_cast<std::uint32_t>(sourceLength_);
    CopyInfo.wFileSizeHigh = static_cast<std::uint16_t>(sourceLength_ >> 32);
    CopyInfo.dwSetIdentity = NewSetIdentity();
    return true;
}

// DOS sees a piece whose name is no 8.3 name only by its short alias, and cannot create the
// output under that name: the restore tool on medium 1 then restores the file under an 8.3 name
// made from it, which the user is told once, before the first medium. False when the user cancels.
bool CopyRun::AcceptShortRestoreName() const
{
    const char* name = piecePath_ + 2;
    const int length = static_cast<int>(std::strlen(name));
    if (chosenOptions_.restoreCopy != 1 || dos::IsShortName(name, length)) {
        return true;
    }
    char shortName[dos::kShortNameArea];
    dos::MakeShortName(name, length, shortName);
    char message[dos::kMaxPath + 160];
    std::snprintf(message, sizeof message,
                  "ﾌｧｲﾙ名[%s]はDOSのﾌｧｲﾙ名にできないため、DOSの復元ﾓｼﾞｭｰﾙ KVT.EXE では[%s]として復元されます。", name,
                  shortName);
    return ui::AfxMessageBox(message, ui::MB_OKCANCEL) == ui::IDOK;
}

RunEnding CopyRun::DiskLoop()
{
    for (;;) {
        Next next = PrepareMedium();
        if (IsStep(next, Step::AskAgain)) {
            // A medium refused is left to whoever needs it while the prompt waits.
            medium_.Release();
            continue;
        }
        if (IsStep(next, Step::Write)) {
            next = WriteMedium(anythingRead_);
        }
        if (IsStep(next, Step::MediumFull)) {
            next = FinishMedium();
        }
        if (IsStep(next, Step::FileEnd)) {
            next = FinishLastMedium();
        }
        if (IsStep(next, Step::Rewrite)) {
            RewindToPieceStart();
            continue;
        }
        if (IsStep(next, Step::Recovery)) {
            return RecoveryLoop();
        }
        if (const RunEnding* ending = std::get_if<RunEnding>(&next)) {
            return *ending;
        }
    }
}

// The prompt for the medium at sequence in the run (a data medium's disk number, or a recovery
// medium's place after them) up to the medium taken, cleared and made ready by `ready`: Write when
// it is. A medium exchanged while a question about it was shown is checked again from the start,
// as the one put in at the prompt is; the question then asks about the medium the drive holds.
CopyRun::Next CopyRun::TakeAskedMedium(int sequence, Next (CopyRun::*ready)(char letter))
{
    mediumBlocks_ = 0;
    ui::MessageBeep(kRunAlert);
    dos::NoteAskedMedium(sequence);
    const int answer = prompt_.DoModal();
    dos::NoteAskedMedium(0);
    const char letter = prompt_.m_strDrive[2];
    if (answer == ui::IDCANCEL && ui::AfxMessageBox("ｺﾋﾟｰは中断されます。いいですか？", ui::MB_YESNO) == ui::IDYES) {
        return Stopped();
    }
    for (;;) {
        Next next = TakeMediumIn(letter, sequence);
        if (IsStep(next, Step::Write)) {
            next = (this->*ready)(letter);
        }
        if (!IsStep(next, Step::Exchanged)) {
            return next;
        }
        medium_.Release();
    }
}

// The prompt's checks on the medium in the drive, then the clearing: Write when it is taken and
// cleared.
CopyRun::Next CopyRun::TakeMediumIn(char letter, int sequence)
{
    const bool recoveryMedium = prompt_.m_nRecoveryNumber != 0;
    // Every check looks at the medium the drive holds once the asked one is in: a stack's next
    // medium may be the very folder that holds the source. A refused drive is not taken as the
    // run's drive.
    if (InsertAskedMedium(letter, sequence) == 0 || RefuseSameDrive(letter, sourcePath_)) {
        return Step::AskAgain;
    }
    // The options the run took at its start or in the prompt's copy-parameter dialog: what another
    // instance saves in the settings file meanwhile does not reach this run.
    options_ = prompt_.m_chosenOptions;
    CurrentDrive = letter;
    piecePath_[0] = letter;
    const char root[] = {letter, ':', '\\', '\0'};
    if (!TakeMedium(medium_, root)) {
        return Step::AskAgain;
    }
    // At a recovery medium's prompt every data medium of the set is finished.
    const bool ownMedium =
        recoveryMedium ? RefuseOwnMedium(letter, CopyInfo.dwSetIdentity, DiskNumber + 1) ||
                             RefuseOwnRecoveryMedium(letter, CopyInfo.dwSetIdentity, sequence,
                                                     static_cast<int>(pieces_.size()), recoveryFacts_.recoveryCount)
                       : RefuseOwnMedium(letter, CopyInfo.dwSetIdentity, DiskNumber);
    if (ownMedium) {
        // Mounted only to be looked at, the finished medium is released again to be taken out.
        medium_.Release();
        dos::ReleaseMedium(letter);
        return Step::AskAgain;
    }
    // Before anything on the medium is cleared: a piece its file system refuses would be found
    // only once the medium is empty.
    if (!recoveryMedium && RefuseNameOnMedium(letter, piecePath_ + 2)) {
        return Step::AskAgain;
    }

    if (options_.deleteFile == 1 && DriveHasFiles(letter) == 1) {
        if (RefuseFixedDrive(letter)) {
            return Stopped();
        }
        if (options_.deleteCheck == 1 && !replacement_.Replaces(letter, sequence)) {
            ui::MessageBeep(kRunAlert);
            const SeenMedium asked(letter);
            if (AskToClearMedium(letter, options_.deleteSubDir) == ui::IDNO) {
                return Stopped();
            }
            if (!asked.StillInDrive()) {
                return Step::Exchanged;
            }
        }
        if (deleting_ != nullptr && deleting_->GetSafeHwnd() == ui::kNoWindow) {
            deleting_->Create();
        }
        const int cleared = ClearDrive(letter, options_.deleteSubDir, deleting_);
        if (deleting_ != nullptr) {
            deleting_->DestroyWindow();
        }
        if (cleared == 0) {
            return Stopped();
        }
    }
    return Step::Write;
}

CopyRun::Next CopyRun::PrepareMedium()
{
    return TakeAskedMedium(DiskNumber, &CopyRun::StartPieceOn);
}

// The record and the piece's file on a data medium taken and cleared.
CopyRun::Next CopyRun::StartPieceOn(char letter)
{
    // Every data medium's record carries the set's number of recovery media: the one chosen when
    // the first one is written.
    if (DiskNumber == 1) {
        CopyInfo.nRecoveryCount = static_cast<std::uint8_t>(options_.recoveryMedia);
    }
    if (const int created = CreateCopyInfoFile(letter, DiskNumber); created != 1) {
        return created < 0 ? Next{Step::Exchanged} : Stopped();
    }
    // Measured wide: today's media hold more than a 32-bit count of bytes. A failed query leaves
    // the counts at 0, and the disk percentage then shows 100.
    dos::diskfree_t space;
    dos::_dos_getdiskfree(static_cast<unsigned>(dos::ToUpperAscii(letter) - 0x40), &space);
    freeSpace_ = space.avail_clusters * space.sectors_per_cluster * space.bytes_per_sector;

    // Made at once where the medium has no such file; one that is there is replaced only when the
    // user agrees (and one that cannot be made fails again, with its reason).
    piece_ = dos::CreateNewFile(piecePath_);
    if (piece_ == dos::HFILE_ERROR) {
        if (Next next = AskToReplacePiece(piecePath_); !IsStep(next, Step::Write)) {
            return next;
        }
        piece_ = dos::_lcreat(piecePath_, 0);
    }
    if (piece_ == dos::HFILE_ERROR) {
        return CannotCreate(piecePath_);
    }
    StartPiece();
    if (processing_ != nullptr) {
        if (processing_->GetSafeHwnd() == ui::kNoWindow) {
            processing_->Create();
        }
        processing_->SetDlgItemText(CProcessingDlg::IDC_FILE, sourcePath_);
    }
    if (!anythingRead_ && options_.restoreCopy == 1 && InstallRestoreModule() == 0) {
        return Stopped();
    }
    return Step::Write;
}

// The question whether to replace the piece's file at path, when one is there: Write when it is to
// be replaced (or is not there), AskAgain when not, Exchanged when the drive no longer holds the
// medium the question was about. The medium is noted only when the question is shown.
CopyRun::Next CopyRun::AskToReplacePiece(const char* path)
{
    if (!ReplaceQuestionDue(path)) {
        return Step::Write;
    }
    const SeenMedium asked(path[0]);
    if (!AskToReplace(path)) {
        return Step::AskAgain;
    }
    return asked.StillInDrive() ? Next{Step::Write} : Next{Step::Exchanged};
}

CopyRun::Next CopyRun::WriteMedium(bool withCarriedRest)
{
    if (withCarriedRest) {
        if (Next next = WriteCarriedRest(); !IsStep(next, Step::Write)) {
            return next;
        }
    }
    for (;;) {
        if (ProcessingCancelled(processing_)) {
            return Stopped();
        }
        // Never beyond the length taken at the start; an end before it is a file shortened meanwhile.
        const std::int64_t wanted = std::min<std::int64_t>(kBlockSize, sourceLength_ - sourcePosition_);
        const std::int64_t read = dos::_lread(source_, buffer_, wanted);
        if (read < 0 || read < wanted) {
            return RunEnding::Failed(kReadFailed);
        }
        sourcePosition_ += read;
        anythingRead_ = true;
        ++mediumBlocks_;
        ++runBlocks_;
        const std::int64_t written = dos::_lwrite(piece_, buffer_, read);
        if (written < 0) {
            return RunEnding::Failed(WriteFailure());
        }
        NoteWritten(buffer_, written);
        ShowProgress();
        if (written < read) {
            restOffset_ = static_cast<int>(written);
            restLength_ = static_cast<int>(read - written);
            fileEndRead_ = read < kBlockSize;
            return Step::MediumFull;
        }
        if (read < kBlockSize) {
            dos::_dos_setftime(piece_, sourceDate_, sourceTime_);
            return Step::FileEnd;
        }
        PumpOneMessage();
    }
}

CopyRun::Next CopyRun::WriteCarriedRest()
{
    const std::int64_t written = dos::_lwrite(piece_, buffer_ + restOffset_, restLength_);
    if (written < 0) {
        return RunEnding::Failed(WriteFailure());
    }
    NoteWritten(buffer_ + restOffset_, written);
    if (written < restLength_) {
        restOffset_ += static_cast<int>(written);
        restLength_ -= static_cast<int>(written);
        return Step::MediumFull;
    }
    restLength_ = 0;
    if (fileEndRead_) {
        dos::_dos_setftime(piece_, sourceDate_, sourceTime_);
        return Step::FileEnd;
    }
    return Step::Write;
}

CopyRun::Next CopyRun::FinishMedium()
{
    dos::_dos_setftime(piece_, sourceDate_, sourceTime_);
    const char* failure = WriteFailure();
    const bool closed = CloseRunFile(piece_);
    // A medium whose piece did not reach it whole must not be taken for finished: the user would
    // exchange it and lose the bytes.
    const Next checked = closed ? CheckPiece(false) : Next{RunEnding::Failed(failure)};
    // A Cancel pressed while the piece was read back stops the copy once this medium is done.
    const bool cancelled = ProcessingCancelled(processing_);
    medium_.Release();
    DestroyProcessingWindow(processing_);
    if (!IsStep(checked, Step::NextMedium)) {
        return checked;
    }
    // Everything on the medium is on it now, and checked: it may be taken out before the next
    // prompt.
    dos::ReleaseMedium(piecePath_[0]);
    ++DiskNumber;
    if (cancelled) {
        return Stopped();
    }
    return Step::NextMedium;
}

// The last piece must be on its medium before the medium is marked as the last one.
CopyRun::Next CopyRun::FinishLastMedium()
{
    const char* failure = WriteFailure();
    if (!CloseRunFile(piece_)) {
        AlertAndTell(failure);
        return Stopped();
    }
    if (!SourceUnchanged()) {
        return RunEnding::Failed(kReadFailed);
    }
    return CheckPiece(true);
}

// Records the closed piece's CRC on its medium (marking the last one), then reads the piece back
// from the device: the next medium or the completed run when it reads back as written, Rewrite
// when not.
CopyRun::Next CopyRun::CheckPiece(bool last)
{
    const char letter = piecePath_[0];
    if (RewriteCopyInfoFile(letter, pieceCrc_, last) == 0) {
        return Stopped();
    }
    if (processing_ != nullptr) {
        processing_->SetDlgItemText(CProcessingDlg::IDC_PROGRESS, kChecking);
    }
    const ReadBack readBack = ReadBackMedium();
    if (readBack == ReadBack::AsWritten) {
        pieces_.resize(static_cast<std::size_t>(DiskNumber));
        pieces_.back() = {static_cast<std::uint64_t>(pieceBytes_), pieceCrc_};
        if (!last) {
            return Step::NextMedium;
        }
        if (CopyInfo.nRecoveryCount > 0) {
            return Step::Recovery;
        }
        char completed[dos::kMaxPath + 100];
        // Media of a stack or images drive are folders or files on this machine: the notice says
        // where.
        std::snprintf(completed, sizeof completed, "%d枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。%s", DiskNumber,
                      SetPlaceLine(letter).c_str());
        return RunEnding::Done(completed);
    }
    // The medium is left as an unfinished one: no CRC, not the last, never taken for finished.
    RewriteUnfinishedCopyInfoFile(letter);
    char message[dos::kMaxPath + 160];
    if (readBack == ReadBack::NameChanged) {
        // Every medium of the drive would store the name so: another one does not help.
        std::snprintf(message, sizeof message,
                      "ﾄﾞﾗｲﾌﾞ[%c:]のｲﾒｰｼﾞはﾌｧｲﾙ名[%s]をそのまま記録できません。別の名前にしてｺﾋﾟｰしてください。",
                      dos::ToUpperAscii(letter), piecePath_ + 2);
        return RunEnding::Failed(message);
    }
    std::snprintf(
        message, sizeof message,
        readBack == ReadBack::Unreadable
            ? "ﾄﾞﾗｲﾌﾞ[%c:]の %d 枚目のﾒﾃﾞｨｱを読み戻せません。別のﾒﾃﾞｨｱを入れてください。"
            : "ﾄﾞﾗｲﾌﾞ[%c:]の %d 枚目のﾒﾃﾞｨｱは読み戻した内容が書き込んだ内容と違います。別のﾒﾃﾞｨｱを入れてください。",
        dos::ToUpperAscii(letter), static_cast<int>(DiskNumber));
    AlertAndTell(message);
    return Step::Rewrite;
}

// Reads the piece and the record back from the medium: the piece under its own name, and both as
// written, every byte of the record and the piece's CRC and length.
CopyRun::ReadBack CopyRun::ReadBackMedium() const
{
    if (!NameKeptOnMedium(piecePath_)) {
        return ReadBack::NameChanged;
    }
    std::uint32_t crc = 0;
    std::int64_t length = 0;
    if (!ReadBackPiece(piecePath_, crc, length, PumpOneMessage)) {
        return ReadBack::Unreadable;
    }
    char recordPath[4 + sizeof varno::kInfoFileName] = {piecePath_[0], ':', '\\'};
    std::strcat(recordPath, varno::kInfoFileName);
    // One byte more than a record, so that a longer file shows.
    std::uint8_t record[kCopyInfoBytes + 1];
    int count = 0;
    if (!ReadBackStart(recordPath, record, sizeof record, count)) {
        return ReadBack::Unreadable;
    }
    std::uint8_t written[kCopyInfoBytes];
    EncodeCopyInfo(CopyInfo, written);
    const bool recordAsWritten = count == kCopyInfoBytes && std::memcmp(record, written, kCopyInfoBytes) == 0;
    return recordAsWritten && crc == pieceCrc_ && length == pieceBytes_ ? ReadBack::AsWritten : ReadBack::Differs;
}

// The source is the file it was when its length was taken: the same file under its path, of that
// length and modification time.
bool CopyRun::SourceUnchanged() const
{
    const std::optional<dos::FileIdentity> held = dos::OpenFileIdentity(source_);
    const dos::HFILE named = dos::_lopen(sourcePath_, dos::OF_READ);
    const std::optional<dos::FileIdentity> underPath = dos::OpenFileIdentity(named);
    if (named != dos::HFILE_ERROR) {
        dos::_lclose(named);
    }
    const auto same = [this](const std::optional<dos::FileIdentity>& now) {
        return sourceIdentity_ && now && now->device == sourceIdentity_->device &&
               now->inode == sourceIdentity_->inode && now->size == sourceIdentity_->size &&
               now->modifiedNs == sourceIdentity_->modifiedNs;
    };
    return same(held) && same(underPath);
}

const char* CopyRun::WriteFailure() const
{
    return dos::WritesLostToFullMedium(piece_) ? kMediumFilledMeanwhile : kWriteFailed;
}

// After the last data medium, marked and checked: the recovery media of every group in turn, each
// asked for until it is written and reads back as written.
RunEnding CopyRun::RecoveryLoop()
{
    // The last data medium is done with: it may be taken out before the first recovery prompt.
    medium_.Release();
    dos::ReleaseMedium(piecePath_[0]);
    DestroyProcessingWindow(processing_);
    recoveryFacts_ = {CopyInfo.dwSetIdentity, CopyInfo.nRecoveryCount, static_cast<std::uint64_t>(sourceLength_),
                      std::string(CopyInfo.szFileName, strnlen(CopyInfo.szFileName, kCopyInfoNameBytes)), pieces_};
    const int groups = recovery::GroupCountOf(recoveryFacts_);
    const int count = recoveryFacts_.recoveryCount;
    prompt_.m_nRecoveryCount = count;
    prompt_.m_nGroupCount = groups;
    for (int group = 1; group <= groups; ++group) {
        for (int number = 1; number <= count;) {
            Next next = PrepareRecoveryMedium(group, number);
            if (IsStep(next, Step::Write)) {
                next = WriteRecoveryMedium(group, number);
            }
            if (IsStep(next, Step::NextMedium)) {
                ++number;
            } else if (const RunEnding* ending = std::get_if<RunEnding>(&next)) {
                return *ending;
            } else {
                // Asked again, or written again after a failed read-back: the same recovery medium.
                medium_.Release();
            }
        }
    }
    char completed[dos::kMaxPath + 160];
    std::snprintf(completed, sizeof completed, "%d枚のﾒﾃﾞｨｱにｺﾋﾟｰし、回復用ﾃﾞｨｽｸを%d枚作りました。%s", DiskNumber,
                  groups * count, SetPlaceLine(piecePath_[0]).c_str());
    return RunEnding::Done(completed);
}

// The prompt for a recovery medium, up to its piece's file created on a medium with room for it.
CopyRun::Next CopyRun::PrepareRecoveryMedium(int group, int number)
{
    prompt_.m_nRecoveryNumber = number;
    prompt_.m_nGroup = group;
    const int sequence = recovery::RecoveryMediumSequence(DiskNumber, recoveryFacts_.recoveryCount, group, number);
    return TakeAskedMedium(sequence, &CopyRun::StartRecoveryPieceOn);
}

// The recovery piece's file on a medium taken and cleared, for the group and number the prompt
// asks for.
CopyRun::Next CopyRun::StartRecoveryPieceOn(char letter)
{
    const int group = prompt_.m_nGroup;
    if (RefuseDataRecordOnMedium(letter)) {
        return Step::AskAgain;
    }
    std::snprintf(recoveryPath_, sizeof recoveryPath_, "%c:\\%s", letter, recovery::kPieceFileName);
    if (Next next = AskToReplacePiece(recoveryPath_); !IsStep(next, Step::Write)) {
        return next;
    }
    const int dataCount = recovery::GroupDataCount(group, DiskNumber, recoveryFacts_.recoveryCount);
    const std::uint64_t pieceLength = recovery::RecoveryPieceLength(recoveryFacts_, group);
    recoveryRoom_ = pieceLength + static_cast<std::uint64_t>(recovery::RecordBytes(dataCount));
    if (RefuseMediumWithoutRoom(letter, pieceLength, recovery::RecordBytes(dataCount))) {
        return Step::AskAgain;
    }
    piece_ = dos::_lcreat(recoveryPath_, 0);
    if (piece_ == dos::HFILE_ERROR) {
        return CannotCreate(recoveryPath_);
    }
    return Step::Write;
}

// Writes the recovery piece: from the group's held pieces, or computed for this medium alone.
CopyRun::Next CopyRun::WriteRecoveryMedium(int group, int number)
{
    if (processing_ != nullptr) {
        if (processing_->GetSafeHwnd() == ui::kNoWindow) {
            processing_->Create();
        }
        processing_->SetDlgItemText(CProcessingDlg::IDC_FILE, sourcePath_);
    }
    recoveryCrc_ = 0;
    recoveryBytes_ = 0;
    shownRecoveryPercentage_ = -1;
    const std::uint64_t length = recovery::RecoveryPieceLength(recoveryFacts_, group);
    if (length * static_cast<std::uint64_t>(recoveryFacts_.recoveryCount) <= kHeldRecoveryBytes) {
        if (heldGroup_ != group) {
            if (Next next = ComputeHeldPieces(group); !IsStep(next, Step::Write)) {
                return next;
            }
        }
        const unsigned char* piece = heldPieces_.data() + static_cast<std::size_t>(number - 1) * length;
        for (std::uint64_t at = 0; at < length; at += recovery::RecoveryStripes::kStripeBytes) {
            if (ProcessingCancelled(processing_)) {
                return Stopped();
            }
            const auto stripe =
                static_cast<int>(std::min<std::uint64_t>(recovery::RecoveryStripes::kStripeBytes, length - at));
            if (Next next = WriteRecoveryBytes(piece + at, stripe); !IsStep(next, Step::Write)) {
                return next;
            }
            ShowRecoveryProgress("回復用ﾃﾞｨｽｸに書き込んでいます。", recoveryBytes_, length);
            PumpOneMessage();
        }
        return FinishRecoveryMedium(group, number);
    }
    recovery::RecoveryStripes stripes(recoveryFacts_, group, number, number);
    SourceThroughHandle source(source_);
    while (!stripes.Finished()) {
        if (ProcessingCancelled(processing_)) {
            return Stopped();
        }
        const int stripe = stripes.Next(source);
        if (stripe < 0) {
            return RunEnding::Failed(kReadFailed);
        }
        if (Next next = WriteRecoveryBytes(stripes.Stripe(number), stripe); !IsStep(next, Step::Write)) {
            return next;
        }
        ShowRecoveryProgress("回復用ﾃﾞｰﾀを計算して書き込んでいます。", recoveryBytes_, length);
        PumpOneMessage();
    }
    return FinishRecoveryMedium(group, number);
}

// Computes every recovery piece of the group in one pass over the source into heldPieces_.
CopyRun::Next CopyRun::ComputeHeldPieces(int group)
{
    const int count = recoveryFacts_.recoveryCount;
    const std::uint64_t length = recovery::RecoveryPieceLength(recoveryFacts_, group);
    heldGroup_ = 0;
    heldPieces_.resize(static_cast<std::size_t>(length) * static_cast<std::size_t>(count));
    recovery::RecoveryStripes stripes(recoveryFacts_, group, 1, count);
    SourceThroughHandle source(source_);
    while (!stripes.Finished()) {
        if (ProcessingCancelled(processing_)) {
            return Stopped();
        }
        const std::uint64_t at = stripes.Computed();
        const int stripe = stripes.Next(source);
        if (stripe < 0) {
            return RunEnding::Failed(kReadFailed);
        }
        for (int number = 1; number <= count; ++number) {
            std::memcpy(heldPieces_.data() + static_cast<std::size_t>(number - 1) * length + at, stripes.Stripe(number),
                        static_cast<std::size_t>(stripe));
        }
        ShowRecoveryProgress("回復用ﾃﾞｰﾀを計算しています。", stripes.Computed(), length);
        PumpOneMessage();
    }
    heldGroup_ = group;
    shownRecoveryPercentage_ = -1;
    return Step::Write;
}

CopyRun::Next CopyRun::WriteRecoveryBytes(const unsigned char* bytes, int length)
{
    const std::int64_t written = dos::_lwrite(piece_, bytes, length);
    if (written < 0) {
        return RunEnding::Failed(kWriteFailed);
    }
    recoveryCrc_ = UpdatePieceCrc(recoveryCrc_, bytes, written);
    recoveryBytes_ += static_cast<std::uint64_t>(written);
    if (written < length) {
        // The room was measured before the piece: a medium that still fills up asks for another.
        CloseRunFile(piece_);
        medium_.Release();
        DestroyProcessingWindow(processing_);
        dos::ReleaseMedium(piecePath_[0]);
        TellMediumWithoutRoom(piecePath_[0], recoveryRoom_);
        return Step::Rewrite;
    }
    return Step::Write;
}

// Closes the piece, writes the record after it (the mark of a finished recovery medium) and reads
// both back from the device.
CopyRun::Next CopyRun::FinishRecoveryMedium(int group, int number)
{
    const char letter = piecePath_[0];
    if (!CloseRunFile(piece_)) {
        return RunEnding::Failed(kWriteFailed);
    }
    if (!SourceUnchanged()) {
        return RunEnding::Failed(kReadFailed);
    }
    const std::vector<unsigned char> record =
        recovery::EncodeRecoveryRecord(recoveryFacts_, group, number, recoveryCrc_);
    char recordPath[4 + sizeof recovery::kRecordFileName];
    std::snprintf(recordPath, sizeof recordPath, "%c:\\%s", letter, recovery::kRecordFileName);
    dos::HFILE file = dos::_lcreat(recordPath, 0);
    if (file == dos::HFILE_ERROR) {
        return CannotCreate(recordPath);
    }
    const auto size = static_cast<std::int64_t>(record.size());
    const bool written = dos::_lwrite(file, record.data(), size) == size;
    if (!CloseRunFile(file) || !written) {
        return RunEnding::Failed(kWriteFailed);
    }
    if (processing_ != nullptr) {
        processing_->SetDlgItemText(CProcessingDlg::IDC_PROGRESS, kChecking);
    }
    std::uint32_t crc = 0;
    std::int64_t length = 0;
    unsigned char readBack[recovery::kMaxRecordBytes + 1];
    int count = 0;
    const bool asWritten = ReadBackPiece(recoveryPath_, crc, length, PumpOneMessage) && crc == recoveryCrc_ &&
                           static_cast<std::uint64_t>(length) == recoveryBytes_ &&
                           ReadBackStart(recordPath, readBack, sizeof readBack, count) && count == size &&
                           std::memcmp(readBack, record.data(), record.size()) == 0;
    const bool cancelled = ProcessingCancelled(processing_);
    medium_.Release();
    DestroyProcessingWindow(processing_);
    dos::ReleaseMedium(letter);
    if (!asWritten) {
        char message[200];
        std::snprintf(message, sizeof message,
                      "ﾄﾞﾗｲﾌﾞ[%c:]の回復用ﾃﾞｨｽｸ %d/%d は読み戻した内容が書き込んだ内容と違います。"
                      "別のﾒﾃﾞｨｱを入れてください。",
                      dos::ToUpperAscii(letter), number, recoveryFacts_.recoveryCount);
        AlertAndTell(message);
        return Step::Rewrite;
    }
    lastSequence_ = recovery::RecoveryMediumSequence(DiskNumber, recoveryFacts_.recoveryCount, group, number);
    return cancelled ? Next{Stopped()} : Next{Step::NextMedium};
}

void CopyRun::ShowRecoveryProgress(const char* what, std::uint64_t done, std::uint64_t whole)
{
    const int percentage = whole == 0 ? 100 : static_cast<int>(done * 100 / whole);
    if (percentage == shownRecoveryPercentage_ || processing_ == nullptr) {
        return;
    }
    char text[100];
    std::snprintf(text, sizeof text, "%s %d %%", what, percentage);
    processing_->SetDlgItemText(CProcessingDlg::IDC_PROGRESS, text);
    shownRecoveryPercentage_ = percentage;
}

void CopyRun::StartPiece()
{
    pieceCrc_ = 0;
    pieceBytes_ = 0;
    pieceStart_ = dos::_llseek(source_, 0, dos::FILE_CURRENT) - restLength_;
    runBlocksBeforePiece_ = runBlocks_;
}

void CopyRun::NoteWritten(const char* bytes, std::int64_t count)
{
    pieceCrc_ = UpdatePieceCrc(pieceCrc_, bytes, count);
    pieceBytes_ += count;
}

// Back to the state before the piece's first byte: the same medium number, nothing carried, the
// file read again from where the piece starts (the first medium gets the restore module again).
void CopyRun::RewindToPieceStart()
{
    dos::_llseek(source_, pieceStart_, dos::FILE_BEGIN);
    sourcePosition_ = pieceStart_;
    restLength_ = 0;
    fileEndRead_ = false;
    anythingRead_ = DiskNumber > 1;
    runBlocks_ = runBlocksBeforePiece_;
    medium_.Release();
    // The medium that failed its check is done with: it may be taken out.
    dos::ReleaseMedium(piecePath_[0]);
}

void CopyRun::ShowProgress()
{
    const int disk = ProgressPercentage(mediumBlocks_, kBlockSize, static_cast<double>(freeSpace_));
    const int overall = ProgressPercentage(runBlocks_, kBlockSize, static_cast<double>(sourceLength_));
    if (disk == shownDiskPercentage_ && overall == shownOverallPercentage_) {
        return;
    }
    char text[100];
    std::snprintf(text, sizeof text, "このﾃﾞｨｽｸ: %d %%  全体: %d %%", disk, overall);
    if (processing_ != nullptr) {
        processing_->SetDlgItemText(CProcessingDlg::IDC_PROGRESS, text);
    }
    shownDiskPercentage_ = disk;
    shownOverallPercentage_ = overall;
}

RunEnding CopyRun::Stopped()
{
    return RunEnding::Stopped(kStoppedNotice);
}

void CopyRun::End(const RunEnding& ending)
{
    DestroyProcessingWindow(processing_);
    dos::_lclose(source_);
    // A completed run has closed, marked and checked its last medium already (FinishLastMedium).
    CloseRunFile(piece_);
    mainWindow_.Enable();
    if (ending.IsDone()) {
        // Marked, flushed and checked, the last medium may be taken out too.
        medium_.Release();
        dos::ReleaseMedium(piecePath_[0]);
        replacement_.RemoveUnused(std::max<int>(DiskNumber, lastSequence_));
    }
    ending.Announce();
    // A failure ends the copy without saving the drive.
    if (!ending.IsFailed()) {
        const char drive[2] = {static_cast<char>(CurrentDrive), '\0'};
        WriteSetting(kSectionCopy, kKeyDestDrive, drive);
    }
}

} // namespace

void RunCopy(CProcessingDlg* processingDialog, CDeletingDlg* deletingDialog)
{
    const dos::LettersKeptForRun keptLetters;
    const dos::DriveMapKeptForRun keptMap;
    CopyRun run(processingDialog, deletingDialog);
    run.Run();
}
