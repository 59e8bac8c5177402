#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "platform/terminal/terminal_screen.h"

// The user of a terminal command: it runs the program's own copy or restore through its dialogs as
// a user of the windows would, answering each from the command line (the file, the drive, the
// directory, the flags) and asking on the terminal what the command line leaves open: each disk
// prompt, and the questions without a safe answer. It draws the processing dialog's progress as the
// terminal's status line and tells from what the program showed how the run ended. It neither
// copies nor checks anything itself.

class CommandUser final : public terminal::TerminalUser {
public:
    // dosPath: the file to copy or the directory to restore into, in DOS form.
    // fileLength: the file to copy's length, for the bytes done (a restore takes its set's length
    // from medium 1's record once it has read it).
    CommandUser(terminal::Terminal& terminal, const CommandLine& line, std::string dosPath, std::int64_t fileLength);

    // The exit status once the program has ended: 0 done, 1 failed or stopped, 130 interrupted.
    int ExitStatus() const;

    void Act(terminal::TerminalScreen& screen) override;
    void Interrupt(terminal::TerminalScreen& screen) override;
    std::optional<int> AnswerMessage(std::string_view text, ui::UINT type) override;
    void Told(std::string_view text) override;
    std::optional<std::string> ChooseFile(const ui::FileDialogRequest& request) override;
    std::optional<std::string> ChooseDirectory(const ui::DirectoryRequest& request) override;
    void TextChanged(ui::HWND dialog, int id, std::string_view text) override;
    void WindowDestroyed(ui::HWND window) override;
    void Notice(std::string_view text) override;

private:
    void ChooseDestination(terminal::TerminalScreen& screen, ui::HWND dialog);
    // Selects the command's drive in the dialog's drive list; false, after saying so, without one.
    bool SelectDrive(terminal::TerminalScreen& screen, ui::HWND dialog, int list);
    void Prompt(terminal::TerminalScreen& screen, ui::HWND dialog, int list);
    // Asks for another drive of the prompt's list and selects it.
    void ChooseAnotherDrive(terminal::TerminalScreen& screen, ui::HWND dialog, int list);
    void Stop(terminal::TerminalScreen& screen, ui::HWND dialog);
    void ShowProgress(std::string_view text);
    // Once per medium, where the status line is not redrawn in place: its last progress.
    void EndMediumLine();
    void Say(std::string_view cp932Text);

    terminal::Terminal& terminal_;
    const CommandLine& line_;
    std::string dosPath_;
    std::int64_t fileLength_;
    bool started_ = false;
    bool stopping_ = false;
    bool interrupted_ = false;
    bool succeeded_ = false;
    // The medium whose prompt --yes answered last: asked for again, it is asked on the terminal.
    std::string answeredPrompt_;
    // The last box and notice shown: a failure gives both the same text, shown once.
    std::string lastTold_;
    std::string lastNotice_;
    std::string mediumLine_;
    // When the first progress showed, in seconds of the monotonic clock.
    std::optional<double> progressStart_;
};
