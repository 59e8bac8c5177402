#include "restore/restore_operation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "dialogs/pump.h"
#include "dialogs/restore_dir_dlg.h"
#include "dialogs/restore_src_dlg.h"
#include "format/piece_crc.h"
#include "format/recovery_record.h"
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
#include "recovery/lost_media.h"
#include "recovery/medium_repair.h"
#include "recovery/recovery_reader.h"
#include "recovery/recovery_writer.h"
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
// - A set's recovery media are known once a data medium whose record counts them has been read
//   (every data medium of such a set does), or one of them has been put in at any prompt. From
//   then on a data medium whose piece fails a read, its CRC or the length left is taken as lost,
//   and Cancel at a data prompt asks whether the medium is missing. A lost disk's range of the
//   output is placed by its length in a recovery record of its group (data media do not hold
//   their pieces' lengths): when none of that group has been read yet, one is asked for before
//   the set goes on. The lost ranges are rebuilt after the last data medium from the recovery
//   media asked for then. Until the set is known to have recovery media it restores as a set
//   without them. Verify reads data media only.

namespace {

constexpr int kBlockSize = 2048;
// Every failure to get the output onto its medium, a full medium among them.
constexpr char kWriteFailed[] = "ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞがいっぱいです。";
// The output's directory was removed or moved while the restore wrote into it.
constexpr char kDirectoryGone[] = "ｺﾋﾟｰ先ﾃﾞｨﾚｸﾄﾘ[%s]がなくなりました。ﾃﾞｨﾚｸﾄﾘを確かめて復元をやり直してください。";
constexpr char kOutputOnSet[] = "ｺﾋﾟｰ先ﾌｧｲﾙ[%s]は復元するｾｯﾄのﾃﾞｨｽｸにあります。別の場所を指定してください。";
constexpr char kMediumHoldsOutput[] = "このﾃﾞｨｽｸには復元先のﾌｧｲﾙ[%s]があります。別のﾃﾞｨｽｸを入れてください。";
constexpr char kRecoveryMediumRead[] = "回復用ﾃﾞｨｽｸを読みました。%d枚目のﾃﾞｨｽｸをｾｯﾄして下さい。";
constexpr char kRecoveryMediumReadMissing[] =
    "回復用ﾃﾞｨｽｸを読みました。%d枚目のﾃﾞｨｽｸをｾｯﾄして下さい。\n"
    "%d枚目のﾃﾞｨｽｸがない場合は、次の画面で[ｷｬﾝｾﾙ]を押して下さい。";
constexpr char kAskMissing[] =
    "%d枚目のﾃﾞｨｽｸがないものとして復元を続けますか？\n"
    "ないﾃﾞｨｽｸは最後に回復用ﾃﾞｨｽｸから作り直します。[いいえ]で復元を中断します。";
constexpr char kMediumTakenAsLost[] = "%d枚目のﾃﾞｨｽｸのﾃﾞｰﾀが読めません。このﾃﾞｨｽｸは最後に回復用ﾃﾞｨｽｸから作り直します。";
constexpr char kTooManyLost[] =
    "回復用ﾃﾞｨｽｸで作り直せるのは%d枚までですが、%d枚のﾃﾞｨｽｸがありません。"
    "ﾌｧｲﾙは復元できませんでした。";
constexpr char kRecoveryPrompt[] = "回復用ﾃﾞｨｽｸをあと%d枚ｾｯﾄして下さい。";
constexpr char kGroupRecordPrompt[] = "%d枚目を作り直すため、回復用ﾃﾞｨｽｸをどれか1枚ｾｯﾄして下さい。";
constexpr char kGroupRecoveryPrompt[] = "ｸﾞﾙｰﾌﾟ%d/%dの回復用ﾃﾞｨｽｸをあと%d枚ｾｯﾄして下さい";
constexpr char kMoreRecoveryNeeded[] = "回復用ﾃﾞｨｽｸがあと%d枚必要です。ﾌｧｲﾙは復元できませんでした。";
constexpr char kNotRecoveryMedium[] = "このﾃﾞｨｽｸは回復用ﾃﾞｨｽｸではありません。回復用ﾃﾞｨｽｸをｾｯﾄして下さい。";
constexpr char kRecordDamaged[] = "このﾃﾞｨｽｸの回復情報ﾌｧｲﾙが壊れています。別のﾃﾞｨｽｸをｾｯﾄして下さい。";
constexpr char kRecoveryPieceDamaged[] = "この回復用ﾃﾞｨｽｸのﾃﾞｰﾀが壊れています。別の回復用ﾃﾞｨｽｸをｾｯﾄして下さい。";
constexpr char kOtherGroup[] = "この回復用ﾃﾞｨｽｸはｸﾞﾙｰﾌﾟ%d/%dのものです。ｸﾞﾙｰﾌﾟ%d/%dの回復用ﾃﾞｨｽｸをｾｯﾄして下さい。";
constexpr char kRecoveryMediumAgain[] = "この回復用ﾃﾞｨｽｸはもう読みました。別の回復用ﾃﾞｨｽｸをｾｯﾄして下さい。";
constexpr char kOfferReplacement[] =
    "%d枚目のﾃﾞｨｽｸを作り直しました。新しいﾒﾃﾞｨｱに書き込みますか？\n"
    "書き込むとｾｯﾄのﾃﾞｨｽｸがそろい、次からは修復せずに復元できます。";
constexpr char kReplacementPrompt[] = "%d枚目の代わりに書くﾒﾃﾞｨｱをｾｯﾄして下さい。";
constexpr char kReplacementWritten[] = "%d枚目のﾃﾞｨｽｸを書き込みました。";
constexpr char kReplacementNotEmpty[] = "このﾒﾃﾞｨｱにはｾｯﾄのﾌｧｲﾙがあります。空のﾒﾃﾞｨｱをｾｯﾄして下さい。";
constexpr char kReplacementFull[] = "このﾒﾃﾞｨｱには空きが足りません。%lld ﾊﾞｲﾄの空きがあるﾒﾃﾞｨｱをｾｯﾄして下さい。";
constexpr char kReplacementFailed[] = "このﾒﾃﾞｨｱに正しく書き込めませんでした。別のﾒﾃﾞｨｱをｾｯﾄして下さい。";
constexpr char kRebuilding[] = "失われたﾃﾞｨｽｸを作り直しています。";
constexpr char kRebuiltDamaged[] = "回復用ﾃﾞｨｽｸから作り直したﾃﾞｰﾀがｺﾋﾟｰ情報と違います。ﾌｧｲﾙは復元できませんでした。";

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
    Step CreateOutput(std::string_view name, bool& sourceExchanged);
    Step CopyPiece();
    Step FinishOutput();
    // A set's recovery media: a recovery medium put in at a data prompt is read for what it tells
    // (true when the drive held one); a data medium missing or damaged is given up, and after the
    // last one the lost pieces are rebuilt from recovery media asked for in turn.
    bool TookRecoveryMedium(int n);
    bool CanLose(int n) const;
    Step LosePiece(int n);
    Step GiveUp(int n);
    Step LearnGroupOf(int n);
    int RecoveryPlaceOnDrive(int group) const;
    Step PromptWithText(const char* prompt);
    bool RefusedRecoveryMedium(const RecoveryMedium& medium, int group, int groupCount, char (&text)[512]) const;
    Step RebuildLost();
    Step KeepRecoveryMedium(const RecoveryRecord& record, GroupRebuild& rebuild);
    // After the rebuild: the user may write each rebuilt disk onto a new medium.
    void OfferReplacements();
    bool WriteReplacement(const LostMedia::LostDisk& lost);
    bool StepOfWork();
    void ShowRebuildProgress(std::int64_t done, std::int64_t whole);
    RunEnding Failed(const char* format, int first, int second = 0) const;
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
    LostMedia lost_;
    // R as the data media's records give it: 0 until one that counts recovery media is read.
    int setRecoveryCount_ = 0;
    // The user said at the prompt that the medium asked for is missing.
    bool missing_ = false;
    // The number in the run's sequence of media that a recovery prompt asks for (0: DiskNumber),
    // and the recovery numbers refused at this group's prompts, which it asks for no more.
    int askedMedium_ = 0;
    std::vector<int> refusedNumbers_;
    // Where the current piece starts in the output.
    std::int64_t pieceStart_ = 0;
    // The date and time the output takes: the last data piece's, or when it was lost a recovery
    // piece's.
    bool haveSetDate_ = false;
    std::uint16_t setDate_ = 0;
    std::uint16_t setTime_ = 0;
    char directory_[ui::kFileNameArea] = {};
    char piecePath_[dos::kMaxPath + 1] = {};
    char outputPath_[dos::kMaxPath + 1] = {};
    dos::HFILE output_ = dos::HFILE_ERROR;
    dos::HFILE piece_ = dos::HFILE_ERROR;
    std::int64_t pieceLength_ = 0;
    // The whole length, all 43 bits of medium 1's record.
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
        missing_ = false;
        if (Step ending = FindMedium(n)) {
            return ending;
        }
        if (n == 1) {
            // Disk 1 missing: the set's facts come from a recovery medium's record.
            const RecoveryRecord* record = missing_ ? &lost_.AnyRecord() : nullptr;
            totalLength_ = record != nullptr ? record->fileSize : CopyInfoFileLength(CopyInfo);
            setIdentity_ = record != nullptr ? record->setIdentity : CopyInfo.dwSetIdentity;
            const std::string_view name = record != nullptr ? std::string_view(record->fileName) : RecordFileName();
            if (Step ending = verify_ ? std::nullopt : CreateOutput(name, sourceExchanged)) {
                return ending;
            }
        }
    }
    pieceStart_ = outputBytes_;
    if (processingDialog_ != nullptr && processingDialog_->GetSafeHwnd() == ui::kNoWindow) {
        // From medium 2 on the dialog keeps its window across the prompts: without one, the user
        // cancelled while a prompt or a message was open.
        if (n > 1) {
            return Stopped();
        }
        processingDialog_->Create();
    }
    if (missing_) {
        return GiveUp(n);
    }
    if (processingDialog_ != nullptr) {
        processingDialog_->SetDlgItemText(CProcessingDlg::IDC_FILE, piecePath_);
    }
    piece_ = dos::_lopen(piecePath_, dos::OF_READ);
    if (piece_ == dos::HFILE_ERROR) {
        if (CanLose(n)) {
            return LosePiece(n);
        }
        return Refuse("ｺﾋﾟｰもとﾌｧｲﾙ[%s]がｵｰﾌﾟﾝできません。", piecePath_);
    }
    // After a lost piece the output has a gap before this one.
    if (!verify_ && dos::_llseek(output_, outputBytes_, dos::FILE_BEGIN) != outputBytes_) {
        return WriteFailed();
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
        if (missing_) {
            return std::nullopt;
        }
        if (TookRecoveryMedium(n)) {
            continue;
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
        if (CopyInfo.nRecoveryCount > 0) {
            setRecoveryCount_ = CopyInfo.nRecoveryCount;
        }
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
        // A stack or images drive holds a recovery medium at its place after the data media.
        const int asked = askedMedium_ != 0 ? askedMedium_ : DiskNumber;
        dos::NoteAskedMedium(asked);
        const int answer = sourceDialog_.DoModal();
        dos::NoteAskedMedium(0);
        if (answer != ui::IDOK && sourceDialog_.m_strPrompt.empty() && CanLose(DiskNumber)) {
            char text[512];
            std::snprintf(text, sizeof text, kAskMissing, DiskNumber);
            missing_ = ui::AfxMessageBox(text, ui::MB_YESNO) == ui::IDYES;
            return missing_ ? Step{} : Step{Stopped()};
        }
        if (answer != ui::IDOK) {
            return Stopped();
        }
        // The drive picked here is the one the medium is read from, as in the copy's prompt; only
        // the source dialog's choice is saved for the next restore.
        const char picked = sourceDialog_.m_strDrive[2];
        if (!ReadyMedium(picked, asked)) {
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

RestoreRun::Step RestoreRun::CreateOutput(std::string_view name, bool& sourceExchanged)
{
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
            if (CanLose(DiskNumber)) {
                return LosePiece(DiskNumber);
            }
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
            if (CanLose(DiskNumber)) {
                return LosePiece(DiskNumber);
            }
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
        if (PieceDamaged() && CanLose(DiskNumber)) {
            return LosePiece(DiskNumber);
        }
        char message[128];
        if (const char* fault = PieceFault(DiskNumber, last, message)) {
            return RunEnding::Failed(fault);
        }
        lost_.NotePiece(DiskNumber, pieceStart_, false);
        if (last) {
            haveSetDate_ = dos::_dos_getftime(piece_, &setDate_, &setTime_) == 0;
            CloseRunFile(piece_);
            dos::ReleaseMedium(static_cast<char>(CurrentDrive));
            return lost_.DamagedGroups().empty() ? FinishOutput() : RebuildLost();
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
    if (haveSetDate_) {
        dos::_dos_setftime(output_, setDate_, setTime_);
    }
    if (!CloseRunFile(output_)) {
        return WriteFailed();
    }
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

// A recovery medium at a data prompt: its record tells the set's recovery media and its group's
// pieces, after which the prompt asks again for disk n. One of another set, or a damaged record,
// is refused.
bool RestoreRun::TookRecoveryMedium(int n)
{
    if (verify_) {
        return false;
    }
    const char drive = static_cast<char>(CurrentDrive);
    const RecoveryMedium medium = ReadRecoveryMedium(drive);
    if (medium.kind == RecoveryMediumKind::None) {
        return false;
    }
    char text[512];
    if (medium.kind == RecoveryMediumKind::Damaged) {
        std::snprintf(text, sizeof text, "%s", kRecordDamaged);
    } else if ((n > 1 || setIdentity_ != 0) && medium.record.setIdentity != setIdentity_) {
        std::snprintf(text, sizeof text, "%s", varno::kTextForeignSet);
    } else {
        lost_.Learn(medium.record);
        setIdentity_ = medium.record.setIdentity;
        std::snprintf(text, sizeof text, CanLose(n) ? kRecoveryMediumReadMissing : kRecoveryMediumRead, n, n);
    }
    dos::ReleaseMedium(drive);
    ui::MessageBeep(kRunAlert);
    ui::AfxMessageBox(text, ui::MB_OK);
    return true;
}

// Disk n may be given up: the set has recovery media, as a data medium's record or a recovery
// medium of n's group said.
bool RestoreRun::CanLose(int n) const
{
    return !verify_ && (setRecoveryCount_ > 0 || lost_.RecordOfDisk(n) != nullptr);
}

// The piece of disk n failed a read, its CRC or the length left: the user is told, and the disk is
// given up.
RestoreRun::Step RestoreRun::LosePiece(int n)
{
    CloseRunFile(piece_);
    dos::ReleaseMedium(static_cast<char>(CurrentDrive));
    char text[256];
    std::snprintf(text, sizeof text, kMediumTakenAsLost, n);
    ui::MessageBeep(kRunAlert);
    ui::AfxMessageBox(text, ui::MB_OK);
    return GiveUp(n);
}

// Disk n is lost: its range of the output is left to the rebuild, and the set goes on; after the
// set's last data medium the rebuild follows.
RestoreRun::Step RestoreRun::GiveUp(int n)
{
    if (Step ending = LearnGroupOf(n)) {
        return ending;
    }
    const RecoveryRecord& record = *lost_.RecordOfDisk(n);
    lost_.NotePiece(n, pieceStart_, true);
    outputBytes_ = pieceStart_ + static_cast<std::int64_t>(record.EntryOfDisk(n).length);
    const int lostInGroup = lost_.LostInGroup(record.group);
    if (lostInGroup > record.recoveryCount) {
        return Failed(kTooManyLost, record.recoveryCount, lostInGroup);
    }
    if (n < record.dataMediaCount) {
        return std::nullopt;
    }
    if (varno::IsWrongLength(setIdentity_, static_cast<std::uint64_t>(totalLength_),
                             static_cast<std::uint64_t>(outputBytes_))) {
        return RunEnding::Failed(varno::kTextWrongLength);
    }
    return RebuildLost();
}

// Until a recovery record of lost disk n's group is known, prompts for any recovery medium of that
// group: its record gives the lost piece's length, where the next piece starts. Cancel stops the
// run. The medium is read for its record only; the rebuild asks for recovery media again.
RestoreRun::Step RestoreRun::LearnGroupOf(int n)
{
    const int group = recovery::GroupOfDisk(n, setRecoveryCount_);
    while (lost_.RecordOfDisk(n) == nullptr) {
        char prompt[256];
        std::snprintf(prompt, sizeof prompt, kGroupRecordPrompt, n);
        askedMedium_ = RecoveryPlaceOnDrive(group);
        const Step cancelled = PromptWithText(prompt);
        askedMedium_ = 0;
        if (cancelled) {
            return cancelled;
        }
        const char drive = static_cast<char>(CurrentDrive);
        const RecoveryMedium medium = ReadRecoveryMedium(drive);
        dos::ReleaseMedium(drive);
        char text[512];
        if (!RefusedRecoveryMedium(medium, group, medium.record.groupCount, text)) {
            lost_.Learn(medium.record);
            continue;
        }
        ui::MessageBeep(kRunAlert);
        ui::AfxMessageBox(text, ui::MB_OK);
    }
    return std::nullopt;
}

// The place of group's first recovery medium on a stack or images drive that holds the whole set
// as the copy wrote it, data media first: the count of data media N that gives N + R x the groups
// of N media held. 0 on any other drive, or when no count gives what the drive holds.
int RestoreRun::RecoveryPlaceOnDrive(int group) const
{
    const std::vector<int> held = dos::MediaOnStack(static_cast<char>(CurrentDrive));
    if (held.empty()) {
        return 0;
    }
    for (int dataMedia = DiskNumber; dataMedia < held.back(); ++dataMedia) {
        if (dataMedia + setRecoveryCount_ * recovery::GroupCount(dataMedia, setRecoveryCount_) == held.back()) {
            return recovery::RecoveryMediumSequence(dataMedia, setRecoveryCount_, group, 1);
        }
    }
    return 0;
}

// A prompt whose text says what it asks for: the step when the user cancelled.
RestoreRun::Step RestoreRun::PromptWithText(const char* prompt)
{
    sourceDialog_.m_strPrompt = prompt;
    Step cancelled = PromptForMedium();
    sourceDialog_.m_strPrompt.clear();
    return cancelled;
}

// The refusal, into text, of a medium given for a recovery medium of the set's group (of
// groupCount): no recovery medium, a damaged record, another set's, another group's. False when
// it is none of these.
bool RestoreRun::RefusedRecoveryMedium(const RecoveryMedium& medium, int group, int groupCount, char (&text)[512]) const
{
    if (medium.kind == RecoveryMediumKind::None) {
        std::snprintf(text, sizeof text, "%s", kNotRecoveryMedium);
    } else if (medium.kind == RecoveryMediumKind::Damaged) {
        std::snprintf(text, sizeof text, "%s", kRecordDamaged);
    } else if (medium.record.setIdentity != setIdentity_) {
        std::snprintf(text, sizeof text, "%s", varno::kTextForeignSet);
    } else if (medium.record.group != group) {
        std::snprintf(text, sizeof text, kOtherGroup, medium.record.group, medium.record.groupCount, group, groupCount);
    } else {
        return false;
    }
    return true;
}

RestoreRun::Step RestoreRun::RebuildLost()
{
    for (const int group : lost_.DamagedGroups()) {
        const RecoveryRecord& record = *lost_.RecordOfGroup(group);
        GroupRebuild rebuild = lost_.RebuildOf(group);
        refusedNumbers_.clear();
        while (rebuild.Kept() < rebuild.Lost()) {
            if (Step ending = KeepRecoveryMedium(record, rebuild)) {
                return ending;
            }
        }
        switch (rebuild.Finish(output_, [this](std::int64_t done, std::int64_t whole) {
            ShowRebuildProgress(done, whole);
            return StepOfWork();
        })) {
        case GroupRebuild::Result::Done:
            break;
        case GroupRebuild::Result::Stopped:
            return Stopped();
        case GroupRebuild::Result::Damaged:
            return RunEnding::Failed(kRebuiltDamaged);
        case GroupRebuild::Result::ReadFailed:
        case GroupRebuild::Result::WriteFailed:
            return WriteFailed();
        }
    }
    OfferReplacements();
    return FinishOutput();
}

void RestoreRun::OfferReplacements()
{
    for (const LostMedia::LostDisk& lost : lost_.LostDisks()) {
        char text[256];
        std::snprintf(text, sizeof text, kOfferReplacement, lost.disk);
        if (ui::AfxMessageBox(text, ui::MB_YESNO) != ui::IDYES) {
            continue;
        }
        while (!WriteReplacement(lost)) {
        }
    }
}

// One prompt for the medium that takes the rebuilt disk: true once it is written or the user
// cancelled, false when the medium was refused and the prompt comes again.
bool RestoreRun::WriteReplacement(const LostMedia::LostDisk& lost)
{
    char prompt[256];
    std::snprintf(prompt, sizeof prompt, kReplacementPrompt, lost.disk);
    if (PromptWithText(prompt)) {
        return true;
    }
    const char drive = static_cast<char>(CurrentDrive);
    const RecoveryRecord& record = *lost_.RecordOfDisk(lost.disk);
    const RepairResult result = WriteReplacementMedium(drive, output_, lost.offset, record, lost.disk, PumpOneMessage);
    dos::ReleaseMedium(drive);
    char text[256];
    switch (result) {
    case RepairResult::Written:
        std::snprintf(text, sizeof text, kReplacementWritten, lost.disk);
        break;
    case RepairResult::NotEmpty:
        std::snprintf(text, sizeof text, "%s", kReplacementNotEmpty);
        break;
    case RepairResult::Full:
        std::snprintf(text, sizeof text, kReplacementFull,
                      static_cast<long long>(record.EntryOfDisk(lost.disk).length));
        break;
    case RepairResult::Failed:
        std::snprintf(text, sizeof text, "%s", kReplacementFailed);
        break;
    }
    ui::MessageBeep(kRunAlert);
    ui::AfxMessageBox(text, ui::MB_OK);
    return result == RepairResult::Written;
}

// The prompt's text fits its one line, as the data prompt's does. One prompt for a recovery medium
// of record's group: the medium is checked and its piece kept, or
// it is refused and the prompt comes again; Cancel ends the run, saying how many are still needed.
RestoreRun::Step RestoreRun::KeepRecoveryMedium(const RecoveryRecord& record, GroupRebuild& rebuild)
{
    const int needed = rebuild.Lost() - rebuild.Kept();
    char prompt[256];
    if (record.groupCount == 1) {
        std::snprintf(prompt, sizeof prompt, kRecoveryPrompt, needed);
    } else {
        std::snprintf(prompt, sizeof prompt, kGroupRecoveryPrompt, record.group, record.groupCount, needed);
    }
    int next = 1;
    while (next < record.recoveryCount &&
           (rebuild.HoldsRecoveryNumber(next) ||
            std::find(refusedNumbers_.begin(), refusedNumbers_.end(), next) != refusedNumbers_.end())) {
        ++next;
    }
    askedMedium_ = recovery::RecoveryMediumSequence(record.dataMediaCount, record.recoveryCount, record.group, next);
    const Step cancelled = PromptWithText(prompt);
    askedMedium_ = 0;
    if (cancelled) {
        return Failed(kMoreRecoveryNeeded, needed);
    }
    const char drive = static_cast<char>(CurrentDrive);
    const RecoveryMedium medium = ReadRecoveryMedium(drive);
    char text[512] = {};
    const bool refused = RefusedRecoveryMedium(medium, record.group, record.groupCount, text);
    if (!refused && rebuild.HoldsRecoveryNumber(medium.record.recoveryNumber)) {
        std::snprintf(text, sizeof text, "%s", kRecoveryMediumAgain);
    } else if (!refused) {
        std::snprintf(piecePath_, sizeof piecePath_, "%c:%s", Upper(drive), recovery::kPieceFileName);
        piece_ = dos::_lopen(piecePath_, dos::OF_READ);
        const GroupRebuild::Result result =
            piece_ == dos::HFILE_ERROR
                ? GroupRebuild::Result::ReadFailed
                : rebuild.Keep(output_, piece_, medium.record.recoveryNumber, medium.record.pieceLength,
                               medium.record.pieceCrc, [this] { return StepOfWork(); });
        if (result == GroupRebuild::Result::Done && !haveSetDate_) {
            haveSetDate_ = dos::_dos_getftime(piece_, &setDate_, &setTime_) == 0;
        }
        CloseRunFile(piece_);
        if (result == GroupRebuild::Result::WriteFailed) {
            return WriteFailed();
        }
        if (result == GroupRebuild::Result::Stopped) {
            return Stopped();
        }
        if (result != GroupRebuild::Result::Done) {
            std::snprintf(text, sizeof text, "%s", kRecoveryPieceDamaged);
            refusedNumbers_.push_back(medium.record.recoveryNumber);
        }
    }
    dos::ReleaseMedium(drive);
    if (text[0] != '\0') {
        ui::MessageBeep(kRunAlert);
        ui::AfxMessageBox(text, ui::MB_OK);
    }
    return std::nullopt;
}

// The rebuild of a group's lost ranges in the processing dialog: the percentage of its longest
// range done.
void RestoreRun::ShowRebuildProgress(std::int64_t done, std::int64_t whole)
{
    const int percentage = whole <= 0 ? 100 : static_cast<int>(done * 100 / whole);
    if (percentage == shownDiskPercent_ || ProcessingCancelled(processingDialog_)) {
        return;
    }
    shownDiskPercent_ = percentage;
    char text[128];
    std::snprintf(text, sizeof text, "%s %d %%", kRebuilding, percentage);
    processingDialog_->SetDlgItemText(CProcessingDlg::IDC_PROGRESS, text);
}

// Between the stripes of a recovery piece or a rebuild: false when the user cancelled.
bool RestoreRun::StepOfWork()
{
    PumpOneMessage();
    return !ProcessingCancelled(processingDialog_);
}

RunEnding RestoreRun::Failed(const char* format, int first, int second) const
{
    char text[256];
    std::snprintf(text, sizeof text, format, first, second);
    return RunEnding::Failed(text);
}

// Why the medium's record is not the one expected for disk n (another set's, out of order, never
// finished), each refusal answered with Retry or Cancel; nothing when it is.
std::optional<RestoreRun::Refusal> RestoreRun::RecordRefusal(int n) const
{
    // Before disk 1, a recovery medium read at its prompt gives the set's identity.
    if ((n > 1 || setIdentity_ != 0) && varno::IsForeignMedium(setIdentity_, CopyInfo.dwSetIdentity)) {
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
