#include "restore/restore_operation.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "copy/asked_medium.h"
#include "copy/copy_info.h"
#include "copy/medium_guard.h"
#include "copy/piece_check.h"
#include "copy/run_steps.h"
#include "dialogs/pump.h"
#include "dialogs/restore_dir_dlg.h"
#include "dialogs/restore_src_dlg.h"
#include "format/set_check_texts.h"
#include "format/varno_record.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_io.h"
#include "platform/dos/medium_lock.h"
#include "platform/dos/removable_media.h"
#include "platform/dos/sjis.h"
#include "platform/ui/services.h"
#include "program/program_values.h"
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
//   medium of another identity is refused as one out of order is, a piece whose CRC differs from
//   its record's and a whole that is not the record's 48-bit length end the run as a failed read
//   does, the output then kept without the set's date. Records without identity are read as ever.
// - The output is never deleted, whatever ended the run.

namespace {

constexpr int kBlockSize = 2048;
// Every failure to get the output onto its medium, a full medium among them.
constexpr char kWriteFailed[] = "ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞがいっぱいです。";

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
    RestoreRun(CProcessingDlg* processingDialog, ui::CWnd* view) : processingDialog_(processingDialog), view_(view) {}

    void Run();

private:
    // How a medium ends: its piece copied (the set goes on, or is finished), or the run's two
    // ways out. The steps before the copy give an ending only when they end the run.
    enum class Outcome { NextMedium, Finished, End, Fail };

    bool ChooseSourceAndDestination();
    Outcome HandleMedium(int n);
    std::optional<Outcome> PromptForMedium();
    std::optional<Outcome> CheckRecord(int n);
    std::optional<Outcome> CreateOutput();
    Outcome CopyPiece();
    bool IsForeignMedium(int n) const;
    bool PieceIsWhole(int n, bool last);
    void UpdateProgress();
    void ShowProgress();

    // Alert sound, then the message (with one path in it); the run ends.
    Outcome Refuse(const char* text);
    Outcome Refuse(const char* format, const char* path);
    // The ending; finished when the whole set was restored.
    void End(bool finished);
    void Fail();

    CProcessingDlg* processingDialog_;
    ui::CWnd* view_;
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
    const char* failText_ = "";
    char failMessage_[128] = {};
    DisabledMainWindow mainWindow_;
    // The destination's medium, held for the whole run.
    dos::MediumLock destination_;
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
    while (DiskNumber > 0) {
        switch (HandleMedium(DiskNumber)) {
        case Outcome::NextMedium:
            ++DiskNumber;
            break;
        case Outcome::Finished:
            DiskNumber = 0;
            End(true);
            return;
        case Outcome::End:
            End(false);
            return;
        case Outcome::Fail:
            Fail();
            return;
        }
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

RestoreRun::Outcome RestoreRun::HandleMedium(int n)
{
    mediumBlocks_ = 0;
    piecePath_[0] = '\0';
    if (std::optional<Outcome> ending = PromptForMedium()) {
        return *ending;
    }
    if (std::optional<Outcome> ending = CheckRecord(n)) {
        return *ending;
    }
    const std::string_view name = RecordFileName();
    if (!varno::IsBareFileName(name.data(), static_cast<int>(name.size()))) {
        return Refuse("ｺﾋﾟｰ情報ﾌｧｲﾙのﾌｧｲﾙ名が正しくありません。");
    }
    std::snprintf(piecePath_, sizeof piecePath_, "%c:%.*s", Upper(CurrentDrive), static_cast<int>(name.size()),
                  name.data());
    if (n == 1) {
        if (std::optional<Outcome> ending = CreateOutput()) {
            return *ending;
        }
    }
    if (processingDialog_ != nullptr && processingDialog_->GetSafeHwnd() == ui::kNoWindow) {
        // From medium 2 on the dialog keeps its window across the prompts: without one, the user
        // cancelled while a prompt or a message was open.
        if (n > 1) {
            return Outcome::End;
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

std::optional<RestoreRun::Outcome> RestoreRun::PromptForMedium()
{
    for (;;) {
        ui::MessageBeep(kRunAlert);
        if (sourceDialog_.DoModal() != ui::IDOK) {
            return Outcome::End;
        }
        // The drive picked here is the one the medium is read from, as in the copy's prompt; only
        // the source dialog's choice is saved for the next restore.
        const char picked = sourceDialog_.m_strDrive[2];
        if (RefuseSameDrive(picked, directory_) || InsertAskedMedium(picked, DiskNumber) == 0) {
            continue;
        }
        CurrentDrive = static_cast<unsigned char>(picked);
        return std::nullopt;
    }
}

std::optional<RestoreRun::Outcome> RestoreRun::CheckRecord(int n)
{
    for (;;) {
        if (ReadCopyInfoFile(static_cast<char>(CurrentDrive)) == 0) {
            return Outcome::End;
        }
        if (CopyInfo.nVersion > CopyInfoVersion &&
            ui::AfxMessageBox("退避されたﾃﾞｰﾀは本ﾊﾞｰｼﾞｮﾝより新しいものです。\n"
                              "このまま実行すると正しくﾃﾞｰﾀを復元できないかもしれません。\n処理を続けますか？",
                              ui::MB_YESNO) == ui::IDNO) {
            return Outcome::End;
        }
        const bool foreign = IsForeignMedium(n);
        if (CopyInfo.nDiskNo == n && !foreign) {
            return std::nullopt;
        }
        // The wrong medium may be taken out while the question waits; Retry then readies the one
        // put in instead, as the prompt's OK does.
        const char drive = static_cast<char>(CurrentDrive);
        dos::ReleaseMedium(drive);
        do {
            ui::MessageBeep(kRunAlert);
            if (ui::AfxMessageBox(foreign ? varno::kTextForeignSet : "ﾃﾞｨｽｸの順番が違います。", ui::MB_RETRYCANCEL) ==
                ui::IDCANCEL) {
                return Outcome::End;
            }
        } while (InsertAskedMedium(drive, n) == 0);
    }
}

std::optional<RestoreRun::Outcome> RestoreRun::CreateOutput()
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
    if (const dos::HFILE existing = dos::_lopen(outputPath_, dos::OF_READ); existing != dos::HFILE_ERROR) {
        dos::_lclose(existing);
        ui::MessageBeep(kRunAlert);
        char question[dos::kMaxPath + 128];
        std::snprintf(question, sizeof question, "ｺﾋﾟｰ先ﾌｧｲﾙ[%s]はすでに存在します。上書きしますか？", outputPath_);
        if (ui::AfxMessageBox(question, ui::MB_YESNO) == ui::IDNO) {
            return Outcome::End;
        }
    }
    output_ = dos::_lcreat(outputPath_, 0);
    if (output_ == dos::HFILE_ERROR) {
        return Refuse("ｺﾋﾟｰ先ﾌｧｲﾙ[%s]が作成できません。", outputPath_);
    }
    totalLength_ = CopyInfoFileLength(CopyInfo);
    setIdentity_ = CopyInfo.dwSetIdentity;
    return std::nullopt;
}

RestoreRun::Outcome RestoreRun::CopyPiece()
{
    for (;;) {
        if (ProcessingCancelled(processingDialog_)) {
            CloseRunFile(piece_);
            CloseRunFile(output_);
            DiskNumber = 0;
            return Outcome::End;
        }
        const std::int64_t read = dos::_lread(piece_, buffer_, kBlockSize);
        if (read < 0) {
            failText_ = "ｺﾋﾟｰもとﾌｧｲﾙﾘｰﾄﾞに失敗しました。";
            return Outcome::Fail;
        }
        const std::int64_t written = dos::_lwrite(output_, buffer_, read);
        if (written < 0) {
            failText_ = kWriteFailed;
            return Outcome::Fail;
        }
        pieceCrc_ = UpdatePieceCrc(pieceCrc_, buffer_, read);
        outputBytes_ += written;
        ++mediumBlocks_;
        ++runBlocks_;
        UpdateProgress();
        if (written < read) {
            failText_ = kWriteFailed;
            return Outcome::Fail;
        }
        if (read == kBlockSize) {
            PumpOneMessage();
            continue;
        }
        const bool last = CopyInfo.nLastDisk == 1;
        if (!PieceIsWhole(DiskNumber, last)) {
            return Outcome::Fail;
        }
        if (last) {
            // The output takes the set's date only once all of it is on its medium: a file with
            // the original date must be the whole file.
            if (dos::_commit(output_) != 0) {
                failText_ = kWriteFailed;
                return Outcome::Fail;
            }
            std::uint16_t date = 0;
            std::uint16_t time = 0;
            dos::_dos_getftime(piece_, &date, &time);
            dos::_dos_setftime(output_, date, time);
            if (!CloseRunFile(output_)) {
                failText_ = kWriteFailed;
                return Outcome::Fail;
            }
        }
        CloseRunFile(piece_);
        // The medium has been read: it may be taken out before the next prompt.
        dos::ReleaseMedium(static_cast<char>(CurrentDrive));
        return last ? Outcome::Finished : Outcome::NextMedium;
    }
}

// A medium of another set than medium 1's: its record carries an identity, and not medium 1's.
bool RestoreRun::IsForeignMedium(int n) const
{
    return n > 1 && CopyInfo.dwSetIdentity != 0 && CopyInfo.dwSetIdentity != setIdentity_;
}

// After the piece's last block: false, with the failure's text, when the piece's CRC is not the one
// its record holds, or when the last piece leaves the output shorter or longer than the set.
bool RestoreRun::PieceIsWhole(int n, bool last)
{
    if (CopyInfo.dwPieceCrc != 0 && CopyInfo.dwPieceCrc != pieceCrc_) {
        std::snprintf(failMessage_, sizeof failMessage_, varno::kTextPieceDamaged, n);
        failText_ = failMessage_;
        return false;
    }
    if (last && setIdentity_ != 0 && outputBytes_ != totalLength_) {
        failText_ = varno::kTextWrongLength;
        return false;
    }
    return true;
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

RestoreRun::Outcome RestoreRun::Refuse(const char* text)
{
    AlertAndTell(text);
    return Outcome::End;
}

RestoreRun::Outcome RestoreRun::Refuse(const char* format, const char* path)
{
    char text[dos::kMaxPath + 128];
    std::snprintf(text, sizeof text, format, path);
    return Refuse(text);
}

void RestoreRun::End(bool finished)
{
    CloseRunFile(piece_);
    CloseRunFile(output_);
    mainWindow_.Enable();
    DestroyProcessingWindow(processingDialog_);
    char notice[dos::kMaxPath + 64];
    if (finished) {
        std::snprintf(notice, sizeof notice, "ﾌｧｲﾙ[%s]を復元しました。", outputPath_);
    } else {
        std::snprintf(notice, sizeof notice, "復元を中断しました。");
    }
    ui::ShowNotice(notice);
    ui::MessageBeep(kRunAlert);
}

void RestoreRun::Fail()
{
    mainWindow_.Enable();
    DestroyProcessingWindow(processingDialog_);
    CloseRunFile(piece_);
    CloseRunFile(output_);
    ui::ShowNotice(failText_);
    AlertAndTell(failText_);
}

} // namespace

void RunRestore(CProcessingDlg* processingDialog, ui::CWnd* view)
{
    const dos::LettersKeptForRun keptLetters;
    RestoreRun run(processingDialog, view);
    run.Run();
}
