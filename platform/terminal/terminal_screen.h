#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal.h"
#include "platform/ui/screen.h"

// The terminal screen: no windows, a command line's user. It draws nothing of the windows; what
// the user does comes from a TerminalUser, which knows what the command asked for and answers the
// program's dialogs from it, asking on the terminal what the command leaves open. Message boxes it
// shows itself: an OK box as a line of text, any other as a question with its buttons' keys. It
// keeps no window state: the user reads the window system in force. Texts cross to the terminal in
// the locale's character set.

namespace terminal {

class TerminalScreen;

// What plays the user of the program on the terminal screen.
class TerminalUser {
public:
    // The program waits for the user (the main loop or a modal dialog's): do the next thing.
    virtual void Act(TerminalScreen& screen) = 0;
    // Ctrl+C was pressed; called once for it, at the next pump step or wait.
    virtual void Interrupt(TerminalScreen& screen) = 0;
    // The answer to a question that the command gives itself, or nothing to ask on the terminal.
    virtual std::optional<int> AnswerMessage(std::string_view text, ui::UINT type) = 0;
    // An OK box: the program tells something (a failure, mostly); it is shown on the terminal.
    virtual void Told(std::string_view text) = 0;
    virtual std::optional<std::string> ChooseFile(const ui::FileDialogRequest& request) = 0;
    virtual std::optional<std::string> ChooseDirectory(const ui::DirectoryRequest& request) = 0;
    // A control's text changed, and a window is about to go.
    virtual void TextChanged(ui::HWND dialog, int id, std::string_view text) = 0;
    virtual void WindowDestroyed(ui::HWND window) = 0;
    virtual void Notice(std::string_view text) = 0;

protected:
    ~TerminalUser() = default;
};

class TerminalScreen final : public ui::Screen {
public:
    TerminalScreen(Terminal& terminal, TerminalUser& user) : terminal_(terminal), user_(user) {}

    Terminal& Term() { return terminal_; }

    // What the user does.
    void Command(int id);
    void Click(ui::HWND dialog, int id);
    void Select(ui::HWND dialog, int id, int index);
    // Asks the question on the terminal with these buttons of a message box type and their keys
    // (Enter for OK where OK comes first); the button's id. At the end of the input, or on Ctrl+C, the answer that goes
    // no further: Cancel, else No, else the only button.
    int Ask(std::string_view text, ui::UINT type);

    void CreateFrameWindow(ui::HWND /*hwnd*/, const ui::FrameDescription& /*frame*/) override {}
    void CreateDialogWindow(ui::HWND /*hwnd*/, const ui::DialogTemplate& /*dialog*/, ui::HWND /*owner*/) override {}
    void DestroyWindow(ui::HWND hwnd) override { user_.WindowDestroyed(hwnd); }
    void ShowWindow(ui::HWND /*hwnd*/, bool /*show*/) override {}
    void EnableWindow(ui::HWND /*hwnd*/, bool /*enable*/) override {}
    void SetWindowText(ui::HWND /*hwnd*/, std::string_view /*text*/) override {}
    ui::HWND GetActiveWindow() const override;

    void SetDlgItemText(ui::HWND dialog, int id, std::string_view text) override
    {
        user_.TextChanged(dialog, id, text);
    }
    void EnableDlgItem(ui::HWND /*dialog*/, int /*id*/, bool /*enable*/) override {}
    void SetFocusToDlgItem(ui::HWND /*dialog*/, int /*id*/) override {}
    void CheckDlgButton(ui::HWND /*dialog*/, int /*id*/, int /*state*/) override {}
    void ResetContent(ui::HWND /*dialog*/, int /*id*/) override {}
    void InsertString(ui::HWND /*dialog*/, int /*id*/, int /*index*/, std::string_view /*text*/) override {}
    void SetItemTip(ui::HWND /*dialog*/, int /*id*/, int /*index*/, std::string_view /*tip*/,
                    bool /*fixedDrive*/) override
    {
    }
    void SetCurSel(ui::HWND /*dialog*/, int /*id*/, int /*index*/) override {}

    // Its texts reach the terminal through Shown and InUserLanguage, which put them in the user's
    // language; the run is followed on the program's own texts.
    bool TranslatesTexts() const override { return true; }
    int MessageBox(ui::HWND owner, std::string_view text, std::string_view caption, ui::UINT type) override;
    void MessageBeep(ui::UINT /*type*/) override {}
    std::optional<std::string> GetFileName(const ui::FileDialogRequest& request) override
    {
        return user_.ChooseFile(request);
    }
    std::optional<std::string> ChooseDirectory(const ui::DirectoryRequest& request) override
    {
        return user_.ChooseDirectory(request);
    }
    // Help belongs to the windows; the commands have --help.
    void ShowHelp(ui::HWND /*owner*/, std::string_view /*title*/, std::string_view /*contents*/) override {}
    void ShowNotice(std::string_view /*title*/, std::string_view text) override { user_.Notice(text); }

    void WaitForEvents() override;
    void ProcessPendingEvents() override;
    void BeginModal(ui::HWND /*dialog*/) override {}
    void EndModal(ui::HWND /*dialog*/) override {}

private:
    // Hands a Ctrl+C not yet handed on to the user.
    void PassOnInterrupt();

    Terminal& terminal_;
    TerminalUser& user_;
    bool interruptPassedOn_ = false;
};

} // namespace terminal
