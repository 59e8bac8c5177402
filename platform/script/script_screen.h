#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/scripted_user.h"
#include "platform/ui/screen.h"

// The headless screen: no windows, only their state, a scripted user who acts and answers, and a
// transcript of everything the program showed (windows created, shown, hidden, enabled, disabled
// and destroyed, captions, control texts, check states, list entries, selections, message boxes
// with their types and answers, beeps, file dialogs, help) and of what the user did. Anything the
// script did not expect, or a step the program gives no chance for, ends with ScriptError, whose
// message names the step and describes what was on screen. Transcript lines are code page 932
// texts; each line also goes to the line sink, when one is given, as it happens.

namespace script {

class ScriptScreen final : public ui::Screen {
public:
    using LineSink = std::function<void(const std::string&)>;

    explicit ScriptScreen(ScriptedUser& user, LineSink sink = {});

    const std::vector<std::string>& Transcript() const { return transcript_; }
    // Pump steps taken so far.
    long PumpSteps() const { return pumpSteps_; }
    // The last help text shown, empty when none was.
    const std::string& LastHelp() const { return lastHelp_; }

    // What tests look at besides the transcript.
    ui::HWND FindWindow(std::string_view caption) const;
    bool IsWindowVisible(ui::HWND hwnd) const;
    bool IsWindowEnabled(ui::HWND hwnd) const;
    bool Exists(ui::HWND hwnd) const { return windows_.contains(hwnd); }

    void CreateFrameWindow(ui::HWND hwnd, const ui::FrameDescription& frame) override;
    void CreateDialogWindow(ui::HWND hwnd, const ui::DialogTemplate& dialog, ui::HWND owner) override;
    void DestroyWindow(ui::HWND hwnd) override;
    void ShowWindow(ui::HWND hwnd, bool show) override;
    void EnableWindow(ui::HWND hwnd, bool enable) override;
    void SetWindowText(ui::HWND hwnd, std::string_view text) override;
    std::string GetWindowText(ui::HWND hwnd) const override;
    ui::HWND GetActiveWindow() const override;

    void SetDlgItemText(ui::HWND dialog, int id, std::string_view text) override;
    std::string GetDlgItemText(ui::HWND dialog, int id) const override;
    void EnableDlgItem(ui::HWND dialog, int id, bool enable) override;
    void SetFocusToDlgItem(ui::HWND dialog, int id) override;
    void CheckDlgButton(ui::HWND dialog, int id, int state) override;
    int IsDlgButtonChecked(ui::HWND dialog, int id) const override;

    void ResetContent(ui::HWND dialog, int id) override;
    int AddString(ui::HWND dialog, int id, std::string_view text) override;
    int GetCount(ui::HWND dialog, int id) const override;
    std::optional<std::string> GetItemText(ui::HWND dialog, int id, int index) const override;
    int GetCurSel(ui::HWND dialog, int id) const override;
    int SetCurSel(ui::HWND dialog, int id, int index) override;

    void SetDialogColors(std::uint32_t background, std::uint32_t text) override;
    int MessageBox(ui::HWND owner, std::string_view text, std::string_view caption, ui::UINT type) override;
    void MessageBeep(ui::UINT type) override;
    std::optional<ui::FileDialogResult> GetFileName(const ui::FileDialogRequest& request) override;
    std::optional<std::string> ChooseDirectory(ui::HWND owner, std::string_view title,
                                               std::string_view initialDirectory) override;
    void ShowHelp(ui::HWND owner, std::string_view title, std::string_view contents) override;

    void WaitForEvents() override;
    void ProcessPendingEvents() override;
    void BeginModal(ui::HWND dialog) override;
    void EndModal(ui::HWND dialog) override;

private:
    struct Control {
        int id = 0;
        ui::ControlClass controlClass = ui::ControlClass::Static;
        std::uint32_t style = 0;
        std::string text;
        bool enabled = true;
        bool visible = true;
        int check = ui::BST_UNCHECKED;
        std::vector<std::string> items;
        int selection = ui::CB_ERR;
    };

    struct Window {
        ui::HWND owner = ui::kNoWindow;
        bool child = false;
        int templateId = 0;
        std::string caption;
        bool visible = false;
        bool enabled = true;
        std::vector<Control> controls;
        const ui::MenuTemplate* menu = nullptr;
        const ui::AcceleratorTable* accelerators = nullptr;
    };

    void Record(std::string line);
    [[noreturn]] void Fail(const std::string& reason) const;
    std::string Describe(ui::HWND hwnd) const;
    std::string DescribeScreen() const;

    Window* Find(ui::HWND hwnd);
    const Window* Find(ui::HWND hwnd) const;
    Control* FindControl(ui::HWND dialog, int id);
    const Control* FindControl(ui::HWND dialog, int id) const;
    // The control and the window that holds it, searching the window and its child pages.
    std::pair<ui::HWND, Control*> FindControlForUser(ui::HWND window, int id);
    bool IsFrame(ui::HWND hwnd) const;

    void Perform(const Step& step);
    ui::HWND TargetOf(const Step& step) const;
    void PerformOnControl(const Step& step, ui::HWND target);
    void PerformMenu(const Step& step, ui::HWND target);
    void PerformKey(const Step& step, ui::HWND target);
    Step TakeAnswer(Step::Kind kind, const std::string& shown);

    ScriptedUser& user_;
    LineSink sink_;
    std::vector<std::string> transcript_;
    std::map<ui::HWND, Window> windows_;
    // Top-level windows, bottom first.
    std::vector<ui::HWND> zOrder_;
    std::vector<ui::HWND> modal_;
    long pumpSteps_ = 0;
    std::string lastHelp_;
};

} // namespace script
