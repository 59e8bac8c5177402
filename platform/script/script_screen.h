#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/scripted_user.h"
#include "platform/ui/screen.h"

// The headless screen: no windows, a scripted user who acts and answers, and a transcript of
// everything the program showed (windows created, shown, hidden, enabled, disabled and destroyed,
// captions, control texts, check states, list entries, selections, message boxes with their types
// and answers, beeps, file dialogs, help) and of what the user did. It keeps no window state: what
// it checks a step against (which window is up, which controls it has) it reads from the window
// system in force. Anything the script did not expect, or a step the program gives no chance for,
// ends with ScriptError, whose message names the step and describes what was on screen.
// Transcript lines are code page 932 texts; each line also goes to the line sink, when one is
// given, as it happens. A screen that runs a whole program for its transcript file keeps only the
// last lines its mismatch messages quote, so that its memory stays the same however long the run.

namespace script {

class ScriptScreen final : public ui::Screen {
public:
    using LineSink = std::function<void(const std::string&)>;
    // How much of the transcript the screen itself keeps: all of it (tests read it back), or only the
    // last lines that a mismatch message quotes (the sink has the rest).
    enum class Kept { Whole, LastLines };
    // The number of lines a mismatch message quotes.
    static constexpr std::size_t kQuotedLines = 8;

    explicit ScriptScreen(ScriptedUser& user, LineSink sink = {}, Kept kept = Kept::Whole);

    // Every line so far, or the last kQuotedLines of them when the screen keeps only those.
    const std::vector<std::string>& Transcript() const { return transcript_; }
    // Pump steps taken so far.
    long PumpSteps() const { return pumpSteps_; }
    // The last help text shown, empty when none was.
    const std::string& LastHelp() const { return lastHelp_; }
    // What tests of the program's parts look at besides the transcript: whether the screen has a
    // window for the handle, and how it shows.
    bool Exists(ui::HWND hwnd) const;
    bool IsWindowVisible(ui::HWND hwnd) const;
    bool IsWindowEnabled(ui::HWND hwnd) const;

    void CreateFrameWindow(ui::HWND hwnd, const ui::FrameDescription& frame) override;
    void CreateDialogWindow(ui::HWND hwnd, const ui::DialogTemplate& dialog, ui::HWND owner) override;
    void DestroyWindow(ui::HWND hwnd) override;
    void ShowWindow(ui::HWND hwnd, bool show) override;
    void EnableWindow(ui::HWND hwnd, bool enable) override;
    void SetWindowText(ui::HWND hwnd, std::string_view text) override;
    ui::HWND GetActiveWindow() const override;

    void SetDlgItemText(ui::HWND dialog, int id, std::string_view text) override;
    void EnableDlgItem(ui::HWND dialog, int id, bool enable) override;
    void SetFocusToDlgItem(ui::HWND dialog, int id) override;
    void CheckDlgButton(ui::HWND dialog, int id, int state) override;
    void ResetContent(ui::HWND dialog, int id) override;
    void InsertString(ui::HWND dialog, int id, int index, std::string_view text) override;
    void SetItemTip(ui::HWND dialog, int id, int index, std::string_view tip, bool fixedDrive) override;
    void SetCurSel(ui::HWND dialog, int id, int index) override;

    void SetDialogColours(std::uint32_t background, std::uint32_t text) override;
    int MessageBox(ui::HWND owner, std::string_view text, std::string_view caption, ui::UINT type) override;
    void MessageBeep(ui::UINT type) override;
    std::optional<std::string> GetFileName(const ui::FileDialogRequest& request) override;
    std::optional<std::string> ChooseDirectory(const ui::DirectoryRequest& request) override;
    void ShowHelp(ui::HWND owner, std::string_view title, std::string_view contents) override;
    void ShowNotice(std::string_view title, std::string_view text) override;

    void WaitForEvents() override;
    void ProcessPendingEvents() override;
    void BeginModal(ui::HWND /*dialog*/) override {}
    void EndModal(ui::HWND /*dialog*/) override {}

private:
    void Record(std::string line);
    [[noreturn]] void Fail(const std::string& reason) const;
    std::string Describe(ui::HWND hwnd) const;
    std::string DescribeScreen() const;

    void Perform(const Step& step);
    ui::HWND TargetOf(const Step& step) const;
    void PerformOnControl(const Step& step, ui::HWND target);
    void PerformMenu(const Step& step, ui::HWND target);
    void PerformKey(const Step& step, ui::HWND target);
    Step TakeAnswer(Step::Kind kind, const std::string& shown);
    // The answer to a file dialog or directory chooser of this kind; nothing when cancelled.
    std::optional<std::string> AnswerFileDialog(Step::Kind kind, const std::string& kindName, const std::string& title,
                                                const std::string& name);

    ScriptedUser& user_;
    LineSink sink_;
    Kept kept_;
    std::vector<std::string> transcript_;
    long pumpSteps_ = 0;
    std::string lastHelp_;
};

} // namespace script
