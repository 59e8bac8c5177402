#pragma once

#include <optional>
#include <string>
#include <string_view>

// The terminal a command runs on: questions on standard error with the answer read as a line from
// standard input, one status line that a terminal redraws in place (never wider than the terminal,
// TIOCGWINSZ) and plain lines, and Ctrl+C. Texts given here are in the locale's character set
// already. It knows nothing of windows or of the program: the terminal screen draws through it.

namespace terminal {

class Terminal {
public:
    // Standard input and standard error of the process.
    Terminal();

    // True when standard error is a terminal: the status line is then redrawn in place.
    bool ShowsStatusInPlace() const { return errorIsTerminal_; }
    // Columns of the terminal on standard error; 80 when it tells none.
    int Width() const;

    // Draws the status line in place, cut to the terminal's width; without a terminal nothing shows.
    void ShowStatus(std::string_view text);
    // Ends a status line on screen, so that what follows starts on a line of its own.
    void EndStatus();
    // A line of its own on standard error.
    void Line(std::string_view text);
    // Shows the question and reads one line of answer (without its newline); nothing at the end of
    // the input or when Ctrl+C interrupts the wait.
    std::optional<std::string> Ask(std::string_view question);

private:
    bool errorIsTerminal_;
    bool statusShown_ = false;
};

// A text of the program (code page 932) as the terminal shows it: in the user's language and the
// locale's character set, each control byte of the names in it shown as "?", so that no name moves
// the cursor or retitles the window; its line breaks stay.
std::string Shown(std::string_view japanese);

// A text of the program (code page 932) in the user's language and the locale's character set,
// every byte otherwise as it is: for prompts and status lines that the program composes itself.
std::string InUserLanguage(std::string_view japanese);

// The columns the text takes on a terminal (double-width characters count two), in the locale.
int DisplayWidth(std::string_view text);
// The longest start of the text that takes at most this many columns, never a character cut.
std::string CutToWidth(std::string_view text, int columns);

// Ctrl+C: the first one is noted for the command to stop as a cancel does; a second one while it
// is stopping ends the process at once with status 130. A wait for an answer is interrupted.
void InstallInterruptHandler();
bool Interrupted();

} // namespace terminal
