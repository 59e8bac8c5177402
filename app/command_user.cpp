#include "app/command_user.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "app/pvl_view.h"
#include "dialogs/copy_dest_dlg.h"
#include "dialogs/deleting_dlg.h"
#include "dialogs/disk_set_dlg.h"
#include "dialogs/processing_dlg.h"
#include "dialogs/restore_src_dlg.h"
#include "platform/dos/code_page.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/sjis.h"
#include "platform/terminal/terminal.h"
#include "platform/ui/services.h"
#include "platform/ui/window_system.h"
#include "program/program_values.h"
#include "run/copy_info.h"

namespace {

constexpr char kStopQuestion[] = "ｺﾋﾟｰは中断されます。いいですか？";
constexpr char kDeleteQuestion[] = "ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。よろしいですか？";
constexpr int kExitFailed = 1;
constexpr int kExitDamagedSet = 3;
constexpr int kExitInterrupted = 130;

// <chrono> holds a text that code page 932 cannot take, so the clock is the C library's.
double Seconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

const ui::WindowSystem& Windows()
{
    return ui::WindowSystem::Current();
}

int TemplateOf(ui::HWND hwnd)
{
    const ui::WindowState* state = Windows().FindState(hwnd);
    return state == nullptr ? 0 : state->templateId;
}

// The topmost window made from this template, or 0.
ui::HWND WindowOf(int templateId)
{
    for (auto it = Windows().ZOrder().rbegin(); it != Windows().ZOrder().rend(); ++it) {
        if (TemplateOf(*it) == templateId) {
            return *it;
        }
    }
    return ui::kNoWindow;
}

// The drive letter of a drive list's entry such as [-a-], upper case; 0 for none.
char EntryLetter(const std::optional<std::string>& entry)
{
    return entry && entry->size() >= 3 ? dos::ToUpperAscii((*entry)[2]) : '\0';
}

int OperationCommand(CommandLine::Command command)
{
    switch (command) {
    case CommandLine::Command::Copy:
        return CPvlView::ID_COPY;
    case CommandLine::Command::Verify:
        return CPvlView::ID_VERIFY;
    default:
        return CPvlView::ID_RESTORE;
    }
}

bool DriveHoldsItsOwnMedia(char letter)
{
    const std::optional<dos::Drive> drive = dos::FindDrive(letter);
    return drive && drive->media != dos::MediaKind::Directory;
}

std::string Bytes(double bytes)
{
    char text[32];
    if (bytes < 1024.0 * 1024.0) {
        std::snprintf(text, sizeof text, "%.0f KiB", bytes / 1024.0);
    } else if (bytes < 1024.0 * 1024.0 * 1024.0) {
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    } else {
        std::snprintf(text, sizeof text, "%.2f GiB", bytes / (1024.0 * 1024.0 * 1024.0));
    }
    return text;
}

std::string Duration(double seconds)
{
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

// The number at the start of text, and the text after it; nothing without digits.
std::optional<std::pair<int, std::string_view>> LeadingNumber(std::string_view text)
{
    int number = 0;
    std::size_t digits = 0;
    while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9') {
        number = number * 10 + (text[digits++] - '0');
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return std::pair(number, text.substr(digits));
}

// The number that follows the label in the text, if the label is there.
std::optional<int> NumberAfter(std::string_view text, std::string_view label)
{
    const std::size_t at = text.find(label);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const auto number = LeadingNumber(text.substr(at + label.size()));
    return number ? std::optional(number->first) : std::nullopt;
}

// The run's end as the copy and the restore announce it when they have done their whole work, on
// the notice's first line (a copy onto a stack or images drive adds the set's folder below it).
bool TellsSuccess(std::string_view notice)
{
    notice = notice.substr(0, notice.find('\n'));
    if (const auto media = LeadingNumber(notice);
        media && (media->second == "枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。" ||
                  (media->second.starts_with("枚のﾒﾃﾞｨｱにｺﾋﾟｰし、回復用ﾃﾞｨｽｸを") &&
                   media->second.ends_with("枚作りました。")))) {
        return true;
    }
    if (const auto media = LeadingNumber(notice); media && media->second == "枚のﾒﾃﾞｨｱはすべて正しく読めました。") {
        return true;
    }
    return notice.starts_with("ﾌｧｲﾙ[") && notice.ends_with("]を復元しました。");
}

} // namespace

CommandUser::CommandUser(terminal::Terminal& terminal, const CommandLine& line, std::string dosPath,
                         std::int64_t fileLength)
    : terminal_(terminal), line_(line), dosPath_(std::move(dosPath)), fileLength_(fileLength)
{
}

int CommandUser::ExitStatus() const
{
    if (interrupted_) {
        return kExitInterrupted;
    }
    if (succeeded_) {
        return 0;
    }
    // A set that could not be read whole, for whatever reason, is not a good set.
    return line_.command == CommandLine::Command::Verify ? kExitDamagedSet : kExitFailed;
}

void CommandUser::Act(terminal::TerminalScreen& screen)
{
    const ui::HWND dialog = Windows().ModalDialog();
    if (dialog == ui::kNoWindow) {
        // The main window waits: the command starts the operation, and once it is over, ends the
        // program as the exit button does.
        screen.Command(started_ ? CPvlView::ID_EXIT : OperationCommand(line_.command));
        started_ = true;
        return;
    }
    switch (TemplateOf(dialog)) {
    case CCopyDestDlg::IDD:
        ChooseDestination(screen, dialog);
        return;
    case CDiskSetDlg::IDD:
        Prompt(screen, dialog, CDiskSetDlg::IDC_DRIVE);
        return;
    case CRestoreSrcDlg::IDD:
        if (DiskNumber == 0) {
            if (SelectDrive(screen, dialog, CRestoreSrcDlg::IDC_DRIVE_LIST)) {
                screen.Click(dialog, ui::IDOK);
            } else {
                Stop(screen, dialog);
            }
            return;
        }
        Prompt(screen, dialog, CRestoreSrcDlg::IDC_DRIVE_LIST);
        return;
    default:
        // No dialog of the commands' own: nothing the command line can answer.
        Stop(screen, dialog);
        return;
    }
}

void CommandUser::ChooseDestination(terminal::TerminalScreen& screen, ui::HWND dialog)
{
    const std::pair<int, const std::optional<bool>*> options[] = {
        {CCopyDestDlg::IDC_DELETE_FILE, &line_.clear},
        {CCopyDestDlg::IDC_DELETE_SUBDIR, &line_.subdirectories},
        {CCopyDestDlg::IDC_DELETE_CHECK, &line_.confirm},
        {CCopyDestDlg::IDC_RESTORE_COPY, &line_.restoreModule},
    };
    for (const auto& [id, option] : options) {
        if (option->has_value() && (Windows().IsDlgButtonChecked(dialog, id) == ui::BST_CHECKED) != **option) {
            // The boxes are auto check boxes: a click turns them over.
            screen.Click(dialog, id);
        }
    }
    if (SelectDrive(screen, dialog, CCopyDestDlg::IDC_DRIVE)) {
        screen.Click(dialog, ui::IDOK);
    } else {
        Stop(screen, dialog);
    }
}

bool CommandUser::SelectDrive(terminal::TerminalScreen& screen, ui::HWND dialog, int list)
{
    for (int index = 0; index < Windows().GetCount(dialog, list); ++index) {
        if (EntryLetter(Windows().GetItemText(dialog, list, index)) == line_.drive) {
            screen.Select(dialog, list, index);
            return true;
        }
    }
    char message[64];
    std::snprintf(message, sizeof message, "ﾄﾞﾗｲﾌﾞ[%c:]はありません。", line_.drive);
    Told(message);
    return false;
}

void CommandUser::Prompt(terminal::TerminalScreen& screen, ui::HWND dialog, int list)
{
    EndMediumLine();
    if (stopping_) {
        Stop(screen, dialog);
        return;
    }
    for (;;) {
        const char letter = EntryLetter(Windows().GetItemText(dialog, list, Windows().GetCurSel(dialog, list)));
        // A copy's prompt names its medium (a recovery medium comes after the last disk number).
        const auto* copyPrompt =
            TemplateOf(dialog) == CDiskSetDlg::IDD ? dynamic_cast<CDiskSetDlg*>(ui::CWnd::FromHandle(dialog)) : nullptr;
        char diskName[32];
        std::snprintf(diskName, sizeof diskName, "%d枚目のﾃﾞｨｽｸ", DiskNumber);
        const std::string medium = copyPrompt != nullptr ? copyPrompt->MediumName() : diskName;
        if (line_.yes && DriveHoldsItsOwnMedia(letter) && answeredPrompt_ != medium) {
            // The drive puts in the medium asked for by itself. A prompt for the same medium again
            // means that the medium was refused: only the user can say what next.
            answeredPrompt_ = medium;
            screen.Click(dialog, ui::IDOK);
            return;
        }
        char question[240];
        std::snprintf(question, sizeof question,
                      "%sをﾄﾞﾗｲﾌﾞ[%c:]にｾｯﾄしてEnterを押して下さい。(d: 別のﾄﾞﾗｲﾌﾞ  q: 中止) > ", medium.c_str(),
                      letter == '\0' ? '?' : letter);
        const std::optional<std::string> answer = terminal_.Ask(terminal::InUserLanguage(question));
        if (!answer || *answer == "q" || *answer == "Q") {
            Stop(screen, dialog);
            return;
        }
        if (answer->empty() && letter != '\0') {
            screen.Click(dialog, ui::IDOK);
            return;
        }
        if (*answer == "d" || *answer == "D") {
            ChooseAnotherDrive(screen, dialog, list);
        }
    }
}

void CommandUser::ChooseAnotherDrive(terminal::TerminalScreen& screen, ui::HWND dialog, int list)
{
    std::string question = "ﾄﾞﾗｲﾌﾞ:";
    for (int index = 0; index < Windows().GetCount(dialog, list); ++index) {
        question += std::string(" ") + EntryLetter(Windows().GetItemText(dialog, list, index)) + ":";
    }
    question += " > ";
    const std::optional<std::string> answer = terminal_.Ask(terminal::InUserLanguage(question));
    if (!answer || answer->empty() || answer->size() > 2 || (answer->size() == 2 && (*answer)[1] != ':')) {
        return;
    }
    const char wanted = dos::ToUpperAscii((*answer)[0]);
    for (int index = 0; index < Windows().GetCount(dialog, list); ++index) {
        if (EntryLetter(Windows().GetItemText(dialog, list, index)) == wanted) {
            screen.Select(dialog, list, index);
            return;
        }
    }
}

void CommandUser::Stop(terminal::TerminalScreen& screen, ui::HWND dialog)
{
    stopping_ = true;
    interrupted_ = interrupted_ || terminal::Interrupted();
    screen.Click(dialog, ui::IDCANCEL);
}

void CommandUser::Interrupt(terminal::TerminalScreen& screen)
{
    interrupted_ = true;
    stopping_ = true;
    // A modal dialog up now is cancelled where the program waits for it; a running operation is
    // cancelled through its progress dialog's button, as a user of the windows cancels it.
    if (const ui::HWND deleting = WindowOf(CDeletingDlg::IDD); deleting != ui::kNoWindow) {
        screen.Click(deleting, CDeletingDlg::IDC_CANCEL_DELETING);
    } else if (const ui::HWND processing = WindowOf(CProcessingDlg::IDD); processing != ui::kNoWindow) {
        screen.Click(processing, ui::IDCANCEL);
    }
}

std::optional<int> CommandUser::AnswerMessage(std::string_view text, ui::UINT type)
{
    const ui::UINT buttons = type & ui::MB_TYPEMASK;
    if (stopping_) {
        // The user has asked to stop: every question takes the answer that stops.
        if (text == kStopQuestion) {
            return ui::IDYES;
        }
        return buttons == ui::MB_YESNO ? ui::IDNO : (buttons == ui::MB_OK ? std::nullopt : std::optional(ui::IDCANCEL));
    }
    if (text == kDeleteQuestion) {
        return line_.yesDelete ? std::optional(ui::IDYES) : std::nullopt;
    }
    // The start question and the note on the DOS name are the ones whose Yes is safe.
    if (line_.yes && buttons == ui::MB_OKCANCEL) {
        return ui::IDOK;
    }
    return std::nullopt;
}

void CommandUser::Told(std::string_view text)
{
    lastTold_ = text;
    if (text != lastNotice_) {
        terminal_.Line(terminal::Shown(text));
    }
}

std::optional<std::string> CommandUser::ChooseFile(const ui::FileDialogRequest& /*request*/)
{
    return dosPath_;
}

std::optional<std::string> CommandUser::ChooseDirectory(const ui::DirectoryRequest& /*request*/)
{
    return dosPath_;
}

void CommandUser::TextChanged(ui::HWND dialog, int id, std::string_view text)
{
    if (TemplateOf(dialog) == CProcessingDlg::IDD && id == CProcessingDlg::IDC_PROGRESS && !line_.quiet) {
        ShowProgress(text);
    }
}

void CommandUser::ShowProgress(std::string_view text)
{
    // The processing dialog's text: this medium's percentage, then the whole set's once it is
    // above 0.
    const std::optional<int> disk = NumberAfter(text, "このﾃﾞｨｽｸ: ");
    const int overall = NumberAfter(text, "全体: ").value_or(0);
    std::string line(text);
    // A restore knows its set's length from medium 1's record, the copy from its file.
    const double total =
        static_cast<double>(line_.command == CommandLine::Command::Copy ? fileLength_ : CopyInfoFileLength(CopyInfo));
    if (disk && total > 0) {
        const double now = Seconds();
        if (!progressStart_) {
            progressStart_ = now;
        }
        const double done = total * overall / 100.0;
        const double seconds = now - *progressStart_;
        line += "  " + Bytes(done) + " / " + Bytes(total);
        if (seconds > 0.5 && done > 0) {
            const double rate = done / seconds;
            line += "  " + Bytes(rate) + "/s  残り " + Duration((total - done) / rate);
        }
    }
    if (disk) {
        char medium[32];
        std::snprintf(medium, sizeof medium, "%d枚目: ", DiskNumber);
        mediumLine_ = medium + line;
    }
    terminal_.ShowStatus(terminal::InUserLanguage(line));
}

void CommandUser::EndMediumLine()
{
    if (!terminal_.ShowsStatusInPlace() && !mediumLine_.empty()) {
        terminal_.Line(terminal::InUserLanguage(mediumLine_));
    }
    mediumLine_.clear();
    terminal_.EndStatus();
}

void CommandUser::WindowDestroyed(ui::HWND window)
{
    if (TemplateOf(window) == CProcessingDlg::IDD) {
        EndMediumLine();
    }
}

void CommandUser::Notice(std::string_view text)
{
    EndMediumLine();
    lastNotice_ = text;
    succeeded_ = TellsSuccess(text);
    if (succeeded_) {
        if (!line_.quiet) {
            Say(text);
        }
    } else if (text != lastTold_) {
        // A stop that no message explained: say how the run ended.
        terminal_.Line(terminal::Shown(text));
    }
}

void CommandUser::Say(std::string_view cp932Text)
{
    std::printf("%s\n", terminal::Shown(cp932Text).c_str());
    std::fflush(stdout);
}
