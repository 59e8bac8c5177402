#include "restore/restore_operation.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "dialogs/pump.h"
#include "dialogs/restore_dir_dlg.h"
#include "dialogs/restore_src_dlg.h"
#include "format/piece_crc.h"
#include "format/set_check_texts.h"
#include "format/set_checks.h"
#include "format/varno_record.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/file_io.h"
#include "platform/dos/media_stack.h"
#include "platform/dos/medium_lock.h"
#include "platform/dos/removable_media.h"
#include "platform/dos/sjis.h"
#include "platform/ui/services.h"
#include "program/program_values.h"
#include "restore/set_places.h"
#include "run/asked_medium.h"
#include "run/copy_info.h"
#include "run/medium_guard.h"
#include "run/run_ending.h"
#include "run/run_steps.h"
#include "run/seen_medium.h"
#include "settings/settings.h"

// Choices this restore makes where its rules leave room:
// - A medium's record is outside input: only a bare name (after a drive prefix) reaches the piece
//   and output paths, so no record leads outside the drive and directory chosen.
// - An output path the platform would refuse is refused with a message, never cut down to one that
//   names another file.
// - Source and destination are kept apart by place as well as by letter, at the start and at every
//   prompt; the destination's medium is held for the whole run, taken before any medium is asked
//   for, so that a refused run has touched nothing.
// - The output takes the set's date only once all of it has been flushed to its medium; a failed
//   flush or close ends the run with the write failure.
// - Block counts are 32 bits wide, wider than any piece or set, and a percentage above 100 shows
//   as 100.
// - A set that knows itself (its records carry an identity) is checked as it is joined: a later
//   medium of another identity, or of none, is refused as one out of order is, a piece whose CRC
//   differs from its record's and a whole that is not the record's 48-bit length end the run as a
//   failed read does, the output then kept without the set's date. A set whose disk 1 has no
//   identity is read as ever, and a later medium with one is another set's.
// - No piece adds more bytes than disk 1's record length leaves: a longer one is cut there and ends
//   the run with the length message.
// - The output is never one of the set's own files: before it is created or replaced, and at every
//   prompt, a destination that is a piece or a record of a medium seen so far (by device and inode,
//   through any letter), lies inside a stack's or images drive's directory the set is read from,
//   or lies beside a record that names it is refused; at a prompt the medium is refused instead.
// - A medium exchanged while a question about it is shown is never acted on: after the overwrite
//   question the destination's medium is checked again and medium 1 asked for again when either was
//   exchanged; after the newer-version question and at every Retry the prompt's checks run again on
//   the medium the drive holds.
// - The output is never deleted, whatever ended the run.

namespace {

constexpr int kBlockSize = 2048;
// Every failure to get the output onto its medium, a full medium among them.
constexpr char kWriteFailed[] = "ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞがいっぱいです。";
// The output's directory was removed or moved while the restore wrote into it.
constexpr char kDirectoryGone[] = "ｺﾋﾟｰ先ﾃﾞｨﾚｸﾄﾘ[%s]がなくなりました。ﾃﾞｨﾚｸﾄﾘを確かめて復元をやり直してください。";
constexpr char kOutputOnSet[] = "ｺﾋﾟｰ先ﾌｧｲﾙ[%s]は復元するｾｯﾄのﾃﾞｨｽｸにあります。別の場所を指定してください。";
constexpr char kMediumHoldsOutput[] = "このﾃﾞｨｽｸには復元先のﾌｧｲﾙ[%s]があります。別のﾃﾞｨｽｸを入れてください。";

char Upper(int letter)
{
    return dos::ToUpperAscii(static_cast<char>(letter));
}

// The record's file name as the restore uses it: a drive prefix ("B:") skipped.
std::string_view RecordFileName()
{
    std::string_view name = CopyInfoFileName(CopyInfo);
    if (name.size() >= 2 && name[1] == ':') {
        name.remove_prefix(2);
    }
    return name;
}

// One run of the restore, from the choice of the source drive to its end. Every area it works in
// is its own and fixed in size; nothing is allocated per block.
class RestoreRun {
public:
    RestoreRun(CProcessingDlg* processingDialog, ui::CWnd* view, RestoreMode mode)
        : processingDialog_(processingDialog), view_(view), verify_(mode == RestoreMode::Verify)
    {
    }

    void Run();

private:
    // Each step of a medium gives the run's ending when it ends the run, nothing when the medium
    // goes on; a medium whose piece is joined gives nothing when the set goes on.
    using Step = std::optional<RunEnding>;

    bool ChooseSourceAndDestination();
    Step HandleMedium(int n);
    Step FindMedium(int n);
    Step PromptForMedium();
    bool ReadyMedium(char drive, int n) const;
    Step CheckRecord(int n, bool& promptAgain);
    Step CreateOutput(bool& sourceExchanged);
    Step CopyPiece();
    Step FinishOutput();
    // Verify: the piece read is noted, and after the last one the set's verdict.
    Step FinishVerifiedPiece(bool last);
    // Why a medium's record is refused: the message, and the medium as verify's verdict names it.
    struct Refusal {
        const char* text;
        const char* medium;
    };
    std::optional<Refusal> RecordRefusal(int n) const;
    bool PieceDamaged() const;
    const char* PieceFault(int n, bool last, char (&message)[128]) const;
    void UpdateProgress();
    void ShowProgress();

    // The output did not get onto its medium: the medium is full or failed, or the output's
    // directory is gone.
    RunEnding WriteFailed() const;
    // The user's stop, or a refusal told already; verify says how far the set was read.
    RunEnding Stopped() const;
    // Alert sound, then the message (with one path in it); the run stops.
    RunEnding Refuse(const char* text) const;
    RunEnding Refuse(const char* format, const char* path) const;
    // Closes the run's files and windows once, then announces the ending.
    void End(const RunEnding& ending);

    CProcessingDlg* processingDialog_;
    ui::CWnd* view_;
    const bool verify_;
    // Verify: the numbers of the damaged media ("2, 5"), and what the medium was that ended the
    // run at its check (null: none was given).
    char damaged_[128] = {};
    const char* refusedMedium_ = nullptr;
    CRestoreSrcDlg sourceDialog_;
    char directory_[ui::kFileNameArea] = {};
    char piecePath_[dos::kMaxPath + 1] = {};
    char outputPath_[dos::kMaxPath + 1] = {};
    dos::HFILE output_ = dos::HFILE_ERROR;
    dos::HFILE piece_ = dos::HFILE_ERROR;
    std::int64_t pieceLength_ = 0;
    // The whole length, all 48 bits of medium 1's record.
    std::int64_t totalLength_ = 0;
    // Medium 1's set identity (0: a set without one), the piece's CRC so far, the output's bytes.
    std::uint32_t setIdentity_ = 0;
    std::uint32_t pieceCrc_ = 0;
    std::int64_t outputBytes_ = 0;
    // Wider than the blocks of any piece or set, so that large media never wrap the counts.
    std::uint32_t mediumBlocks_ = 0;
    std::uint32_t runBlocks_ = 0;
    int diskPercent_ = 0;
    int overallPercent_ = 0;
    int shownDiskPercent_ = 0;
    int shownOverallPercent_ = 0;
    char progressText_[64] = {};
    DisabledMainWindow mainWindow_;
    // The destination's medium, held for the whole run.
    dos::MediumLock destination_;
    SetPlaces setPlaces_;
    std::uint8_t buffer_[kBlockSize];
};

void RestoreRun::Run()
{
    DiskNumber = 0;
    if (!ChooseSourceAndDestination()) {
        return;
    }
    DiskNumber = 1;
    runBlocks_ = 0;
    // The main window must not start a second operation.
    mainWindow_.Disable();
    for (;;) {
        if (const Step ending = HandleMedium(DiskNumber)) {
            if (ending->IsDone()) {
                DiskNumber = 0;
            }
            End(*ending);
            return;
        }
        ++DiskNumber;
    }
}

bool RestoreRun::ChooseSourceAndDestination()
{
    if (sourceDialog_.DoModal() != ui::IDOK) {
        return false;
    }
    CurrentDrive = static_cast<unsigned char>(sourceDialog_.m_strDrive[2]);
    const char saved[2] = {static_cast<char>(CurrentDrive), '\0'};
    WriteSetting(kSectionRest, kKeySourceDrive, saved);
    if (verify_) {
        return true;
    }

    CRestoreDirDlg directoryDialog(view_, {});
    if (directoryDialog.DoModal() != ui::IDOK) {
        return false;
    }
    std::memcpy(directory_, directoryDialog.m_szFileName, sizeof directory_);
    if (RefuseSameDrive(static_cast<char>(CurrentDrive), directory_)) {
        return false;
    }
    // Before any medium is asked for, so that a refused run has touched nothing.
    return TakeMedium(destination_, directory_);
}

RestoreRun::Step RestoreRun::HandleMedium(int n)
{
    mediumBlocks_ = 0;
    // Medium 1 exchanged while the overwrite question was shown is asked for again.
    for (bool sourceExchanged = true; sourceExchanged;) {
        sourceExchanged = false;
        if (Step ending = FindMedium(n)) {
            return ending;
        }
        if (n == 1) {
            totalLength_ = CopyInfoFileLength(CopyInfo);
            setIdentity_ = CopyInfo.dwSetIdentity;
            if (Step ending = verify_ ? std::nullopt : CreateOutput(sourceExchanged)) {
                return ending;
            }
        }
    }
    if (processingDialog_ != nullptr && processingDialog_->GetSafeHwnd() == ui::kNoWindow) {
        // From medium 2 on the dialog keeps its window across the prompts: without one, the user
        // cancelled while a prompt or a message was open.
        if (n > 1) {
            return Stopped();
        }
        processingDialog_->Create();
    }
    if (processingDialog_ != nullptr) {
        processingDialog_->SetDlgItemText(CProcessingDlg::IDC_FILE, piecePath_);
    }
    piece_ = dos::_lopen(piecePath_, dos::OF_READ);
    if (piece_ == dos::HFILE_ERROR) {
        return Refuse("ｺﾋﾟｰもとﾌｧｲﾙ[%s]がｵｰﾌﾟﾝできません。", piecePath_);
    }
    pieceLength_ = dos::_filelength(piece_);
    pieceCrc_ = 0;
    return CopyPiece();
}

// Prompts until the drive holds medium n of the set, its record checked and its piece path made, and
// the medium does not hold the output.
RestoreRun::Step RestoreRun::FindMedium(int n)
{
    for (;;) {
        piecePath_[0] = '\0';
        if (Step ending = PromptForMedium()) {
            return ending;
        }
        bool promptAgain = false;
        if (Step ending = CheckRecord(n, promptAgain)) {
            return ending;
        }
        if (promptAgain) {
            continue;
        }
        const std::string_view name = RecordFileName();
        if (!varno::IsBareFileName(name.data(), static_cast<int>(name.size()))) {
            return Refuse("ｺﾋﾟｰ情報ﾌｧｲﾙのﾌｧｲﾙ名が正しくありません。");
        }
        std::snprintf(piecePath_, sizeof piecePath_, "%c:%.*s", Upper(CurrentDrive), static_cast<int>(name.size()),
                      name.data());
        setPlaces_.AddMedium(static_cast<char>(CurrentDrive), piecePath_);
        if (n == 1 || !setPlaces_.Hold(outputPath_)) {
            return std::nullopt;
        }
        ui::MessageBeep(kRunAlert);
        char text[dos::kMaxPath + 128];
        std::snprintf(text, sizeof text, kMediumHoldsOutput, outputPath_);
        ui::AfxMessageBox(text, ui::MB_OK);
    }
}

RestoreRun::Step RestoreRun::PromptForMedium()
{
    for (;;) {
        ui::MessageBeep(kRunAlert);
        dos::NoteAskedMedium(DiskNumber);
        const int answer = sourceDialog_.DoModal();
        dos::NoteAskedMedium(0);
        if (answer != ui::IDOK) {
            return Stopped();
        }
        // The drive picked here is the one the medium is read from, as in the copy's prompt; only
        // the source dialog's choice is saved for the next restore.
        const char picked = sourceDialog_.m_strDrive[2];
        if (!ReadyMedium(picked, DiskNumber)) {
            continue;
        }
        CurrentDrive = static_cast<unsigned char>(picked);
        return std::nullopt;
    }
}

// The prompt's checks, run on the medium the drive holds once the asked one is in, after the
// prompt's OK and every time the drive may hold another medium (a Retry, an exchange while a question
// was shown): false, after a message, when the medium cannot be read from.
bool RestoreRun::ReadyMedium(char drive, int n) const
{
    return InsertAskedMedium(drive, n) != 0 && !RefuseSameDrive(drive, directory_);
}

RestoreRun::Step RestoreRun::CheckRecord(int n, bool& promptAgain)
{
    for (;;) {
        const char drive = static_cast<char>(CurrentDrive);
        if (ReadCopyInfoFile(drive) == 0) {
            return Stopped();
        }
        if (CopyInfo.nVersion > CopyInfoVersion) {
            const SeenMedium asked(drive);
            if (ui::AfxMessageBox("退避されたﾃﾞｰﾀは本ﾊﾞｰｼﾞｮﾝより新しいものです。\n"
                                  "このまま実行すると正しくﾃﾞｰﾀを復元できないかもしれません。\n処理を続けますか？",
                                  ui::MB_YESNO) == ui::IDNO) {
                return Stopped();
            }
            // The answer was about the record read: another medium put in meanwhile is checked anew.
            if (!asked.StillInDrive()) {
                promptAgain = !ReadyMedium(drive, n);
                if (promptAgain) {
                    return std::nullopt;
                }
                continue;
            }
        }
        const std::optional<Refusal> refusal = RecordRefusal(n);
        if (!refusal) {
            return std::nullopt;
        }
        // The wrong medium may be taken out while the question waits; Retry then runs the prompt's
        // checks on the one put in instead, as the prompt's OK does.
        dos::ReleaseMedium(drive);
        do {
            ui::MessageBeep(kRunAlert);
            if (ui::AfxMessageBox(refusal->text, ui::MB_RETRYCANCEL) == ui::IDCANCEL) {
                refusedMedium_ = refusal->medium;
                return Stopped();
            }
        } while (!ReadyMedium(drive, n));
    }
}

RestoreRun::Step RestoreRun::CreateOutput(bool& sourceExchanged)
{
    const std::string_view name = RecordFileName();
    const int directoryLength = static_cast<int>(std::strlen(directory_));
    const char* separator = dos::EndsWithCharacter(directory_, directoryLength, '\\') ? "" : "\\";
    const int length = std::snprintf(outputPath_, sizeof outputPath_, "%s%s%.*s", directory_, separator,
                                     static_cast<int>(name.size()), name.data());
    if (length < 0 || length > dos::kMaxPath) {
        // A path the platform would refuse is never cut down to one that names another file.
        outputPath_[0] = '\0';
        return Refuse("ｺﾋﾟｰ先ﾌｧｲﾙのﾊﾟｽが長すぎます。");
    }
    // The overwrite question is about the file on the destination's medium and the set on medium 1:
    // either medium exchanged while it is shown is checked again before the output is written.
    for (;;) {
        if (setPlaces_.Hold(outputPath_)) {
            return Refuse(kOutputOnSet, outputPath_);
        }
        const SeenMedium destination(directory_[0]);
        const SeenMedium source(static_cast<char>(CurrentDrive));
        if (!AskToReplace(outputPath_)) {
            return Stopped();
        }
        if (!source.StillInDrive()) {
            sourceExchanged = true;
            return std::nullopt;
        }
        if (destination.StillInDrive()) {
            break;
        }
        // The run holds the medium the drive holds now, as it held the one before.
        if (!TakeMedium(destination_, directory_)) {
            return Stopped();
        }
    }
    output_ = dos::_lcreat(outputPath_, 0);
    if (output_ == dos::HFILE_ERROR) {
        return Refuse("ｺﾋﾟｰ先ﾌｧｲﾙ[%s]が作成できません。", outputPath_);
    }
    return std::nullopt;
}

RestoreRun::Step RestoreRun::CopyPiece()
{
    for (;;) {
        if (ProcessingCancelled(processingDialog_)) {
            DiskNumber = 0;
            return Stopped();
        }
        std::int64_t read = dos::_lread(piece_, buffer_, kBlockSize);
        if (read < 0) {
            return RunEnding::Failed("ｺﾋﾟｰもとﾌｧｲﾙﾘｰﾄﾞに失敗しました。");
        }
        const auto left = static_cast<std::int64_t>(
            varno::BytesLeftToJoin(static_cast<std::uint64_t>(totalLength_), static_cast<std::uint64_t>(outputBytes_)));
        const bool beyondLength = read > left;
        if (beyondLength) {
            read = left;
        }
        // Verify reads the set alone: what a join would write counts as written.
        const std::int64_t written = verify_ ? read : dos::_lwrite(output_, buffer_, read);
        if (written < 0) {
            return WriteFailed();
        }
        pieceCrc_ = UpdatePieceCrc(pieceCrc_, buffer_, read);
        outputBytes_ += written;
        ++mediumBlocks_;
        ++runBlocks_;
        UpdateProgress();
        if (written < read) {
            return WriteFailed();
        }
        if (beyondLength) {
            return RunEnding::Failed(varno::kTextWrongLength);
        }
        if (read == kBlockSize) {
            PumpOneMessage();
            continue;
        }
        const bool last = CopyInfo.nLastDisk == 1;
        if (verify_) {
            return FinishVerifiedPiece(last);
        }
        char message[128];
        if (const char* fault = PieceFault(DiskNumber, last, message)) {
            return RunEnding::Failed(fault);
        }
        if (last) {
            return FinishOutput();
        }
        CloseRunFile(piece_);
        // The medium has been read: it may be taken out before the next prompt.
        dos::ReleaseMedium(static_cast<char>(CurrentDrive));
        return std::nullopt;
    }
}

// The output takes the set's date only once all of it is on its medium: a file with the original
// date must be the whole file.
RestoreRun::Step RestoreRun::FinishOutput()
{
    if (dos::_commit(output_) != 0) {
        return WriteFailed();
    }
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    dos::_dos_getftime(piece_, &date, &time);
    dos::_dos_setftime(output_, date, time);
    if (!CloseRunFile(output_)) {
        return WriteFailed();
    }
    CloseRunFile(piece_);
    dos::ReleaseMedium(static_cast<char>(CurrentDrive));
    char notice[dos::kMaxPath + 64];
    std::snprintf(notice, sizeof notice, "ﾌｧｲﾙ[%s]を復元しました。", outputPath_);
    return RunEnding::Done(notice);
}

RestoreRun::Step RestoreRun::FinishVerifiedPiece(bool last)
{
    CloseRunFile(piece_);
    dos::ReleaseMedium(static_cast<char>(CurrentDrive));
    if (PieceDamaged()) {
        const std::size_t used = std::strlen(damaged_);
        std::snprintf(damaged_ + used, sizeof damaged_ - used, used == 0 ? "%d" : ", %d", DiskNumber);
    }
    if (!last) {
        return std::nullopt;
    }
    char verdict[256];
    if (damaged_[0] != '\0') {
        std::snprintf(verdict, sizeof verdict, "%d枚のﾒﾃﾞｨｱのうち、%s枚目のﾃﾞｰﾀが壊れています。", DiskNumber, damaged_);
        return RunEnding::Failed(verdict);
    }
    if (varno::IsWrongLength(setIdentity_, static_cast<std::uint64_t>(totalLength_),
                             static_cast<std::uint64_t>(outputBytes_))) {
        return RunEnding::Failed(varno::kTextWrongLength);
    }
    std::snprintf(verdict, sizeof verdict, "%d枚のﾒﾃﾞｨｱはすべて正しく読めました。", DiskNumber);
    return RunEnding::Done(verdict);
}

// Why the medium's record is not the one expected for disk n (another set's, out of order, never
// finished), each refusal answered with Retry or Cancel; nothing when it is.
std::optional<RestoreRun::Refusal> RestoreRun::RecordRefusal(int n) const
{
    if (n > 1 && varno::IsForeignMedium(setIdentity_, CopyInfo.dwSetIdentity)) {
        return Refusal{varno::kTextForeignSet, "別のｾｯﾄのﾒﾃﾞｨｱ"};
    }
    if (CopyInfo.nDiskNo != n) {
        return Refusal{"ﾃﾞｨｽｸの順番が違います。", "順番の違うﾒﾃﾞｨｱ"};
    }
    if (varno::IsUnfinishedMedium(CopyInfo.dwSetIdentity, CopyInfo.dwPieceCrc, ZeroCrcMarkOf(CopyInfo))) {
        return Refusal{varno::kTextUnfinished, "ｺﾋﾟｰが完了していないﾒﾃﾞｨｱ"};
    }
    return std::nullopt;
}

// The piece just read does not give the CRC its record holds.
bool RestoreRun::PieceDamaged() const
{
    return varno::IsPieceDamaged(CopyInfo.dwPieceCrc, ZeroCrcMarkOf(CopyInfo), pieceCrc_);
}

// After the piece's last block: the failure's text (formatted into message where it needs the
// disk's number) when the piece's CRC is not the one its record holds, or when the last piece
// leaves the output shorter or longer than the set; null when the piece is whole.
const char* RestoreRun::PieceFault(int n, bool last, char (&message)[128]) const
{
    if (PieceDamaged()) {
        std::snprintf(message, sizeof message, varno::kTextPieceDamaged, n);
        return message;
    }
    if (last && varno::IsWrongLength(setIdentity_, static_cast<std::uint64_t>(totalLength_),
                                     static_cast<std::uint64_t>(outputBytes_))) {
        return varno::kTextWrongLength;
    }
    return nullptr;
}

void RestoreRun::UpdateProgress()
{
    diskPercent_ = ProgressPercentage(mediumBlocks_, kBlockSize, static_cast<double>(pieceLength_));
    if (diskPercent_ != shownDiskPercent_) {
        ShowProgress();
        shownDiskPercent_ = diskPercent_;
    }
    if (totalLength_ != 0) {
        overallPercent_ = ProgressPercentage(runBlocks_, kBlockSize, static_cast<double>(totalLength_));
        if (overallPercent_ != shownOverallPercent_) {
            ShowProgress();
            shownOverallPercent_ = overallPercent_;
        }
    }
}

void RestoreRun::ShowProgress()
{
    if (overallPercent_ == 0) {
        std::snprintf(progressText_, sizeof progressText_, "このﾃﾞｨｽｸ: %d %%", diskPercent_);
    } else {
        std::snprintf(progressText_, sizeof progressText_, "このﾃﾞｨｽｸ: %d %%  全体: %d %%", diskPercent_,
                      overallPercent_);
    }
    if (!ProcessingCancelled(processingDialog_)) {
        processingDialog_->SetDlgItemText(CProcessingDlg::IDC_PROGRESS, progressText_);
    }
}

RunEnding RestoreRun::WriteFailed() const
{
    char directory[dos::kMaxPath + 2];
    const int length = std::snprintf(directory, sizeof directory, "%s", directory_);
    // The directory itself, without the separator a root keeps.
    if (length > 3 && dos::EndsWithCharacter(directory, length, '\\')) {
        directory[length - 1] = '\0';
    }
    const std::optional<dos::HostLocation> place = dos::ResolvePath(directory);
    if (place && place->exists) {
        return RunEnding::Failed(kWriteFailed);
    }
    char message[dos::kMaxPath + 128];
    std::snprintf(message, sizeof message, kDirectoryGone, directory_);
    return RunEnding::Failed(message);
}

RunEnding RestoreRun::Stopped() const
{
    if (!verify_ || DiskNumber < 1) {
        return RunEnding::Stopped(verify_ ? "確認を中断しました。" : "復元を中断しました。");
    }
    char text[256];
    const int length = std::snprintf(text, sizeof text, "確認を中断しました。%d枚目%s", DiskNumber,
                                     refusedMedium_ != nullptr ? "は" : "のﾒﾃﾞｨｱがありません。");
    if (refusedMedium_ != nullptr) {
        std::snprintf(text + length, sizeof text - length, "%sでした。", refusedMedium_);
    }
    if (damaged_[0] != '\0') {
        const std::size_t used = std::strlen(text);
        std::snprintf(text + used, sizeof text - used, "%s枚目のﾃﾞｰﾀが壊れています。", damaged_);
    }
    return RunEnding::Stopped(text);
}

RunEnding RestoreRun::Refuse(const char* text) const
{
    AlertAndTell(text);
    return Stopped();
}

RunEnding RestoreRun::Refuse(const char* format, const char* path) const
{
    char text[dos::kMaxPath + 128];
    std::snprintf(text, sizeof text, format, path);
    return Refuse(text);
}

void RestoreRun::End(const RunEnding& ending)
{
    CloseRunFile(piece_);
    CloseRunFile(output_);
    mainWindow_.Enable();
    DestroyProcessingWindow(processingDialog_);
    ending.Announce();
}

} // namespace

void RunRestore(CProcessingDlg* processingDialog, ui::CWnd* view, RestoreMode mode)
{
    const dos::LettersKeptForRun keptLetters;
    const dos::DriveMapKeptForRun keptMap;
    RestoreRun run(processingDialog, view, mode);
    run.Run();
}
