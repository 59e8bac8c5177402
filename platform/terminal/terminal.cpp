/*
 * Talks to the terminal with plain read and write calls and keeps no buffer of its own. ShowStatus
 * leaves the cursor on the status line, so Line and Ask call EndStatus before they write. The
 * signal handler notes the first Ctrl+C in a counter that Ask and callers of Interrupted read.
 * Widths come from the C library's multibyte functions, so they follow the locale the process has
 * set.
 */
#include "platform/terminal/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cwchar>
#include <utility>

#include "platform/dos/code_page.h"
#include "platform/dos/terminal_text.h"
#include "platform/language/user_text.h"

namespace terminal {

namespace {

volatile std::sig_atomic_t interruptCount = 0;

void OnInterrupt(int /*signal*/)
{
    // _exit may be called in a signal handler, unlike exit; it runs no destructors and flushes no
    // streams.
    if (interruptCount > 0) {
        // The user asked twice: whatever the stop still does is not waited for.
        _exit(130);
    }
    interruptCount = 1;
}

void WriteAll(int fd, std::string_view text)
{
    // write may take only part of the text, so the loop drops what was taken and goes on. Errors
    // other than EINTR end it without a report.
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The length in bytes and the columns of the character at the start of text; a byte that starts
// no character of the locale counts as one column.
std::pair<std::size_t, int> NextCharacter(std::string_view text, std::mbstate_t& state)
{
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, text.data(), text.size(), &state);
    // Invalid bytes, an incomplete character and a null byte all advance by one byte, so the
    // callers' loops always move on. The state is reset because a failed conversion leaves it
    // unusable.
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) || length == 0) {
        state = std::mbstate_t{};
        return {1, 1};
    }
    const int columns = ::wcwidth(character);
    return {length, columns < 0 ? 1 : columns};
}

} // namespace

Terminal::Terminal() : errorIsTerminal_(::isatty(STDERR_FILENO) == 1) {}

int Terminal::Width() const
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

void Terminal::ShowStatus(std::string_view text)
{
    if (!errorIsTerminal_) {
        return;
    }
    // One column is kept free: a line that fills the last column makes some terminals wrap.
    const int columns = Width() - 1;
    std::string line = "\r" + CutToWidth(text, columns);
    // Blanks wipe what a longer earlier status left behind: at width 80, a text of 10 columns is
    // followed by 69 blanks.
    line.append(static_cast<std::size_t>(std::max(0, columns - DisplayWidth(text))), ' ');
    WriteAll(STDERR_FILENO, line);
    statusShown_ = true;
}

void Terminal::EndStatus()
{
    if (statusShown_) {
        WriteAll(STDERR_FILENO, "\n");
        statusShown_ = false;
    }
}

void Terminal::Line(std::string_view text)
{
    EndStatus();
    WriteAll(STDERR_FILENO, std::string(text) + "\n");
}

std::optional<std::string> Terminal::Ask(std::string_view question)
{
    EndStatus();
    WriteAll(STDERR_FILENO, question);
    std::string answer;
    for (;;) {
        char byte = 0;
        // Reading single bytes leaves whatever follows the newline in standard input for the next
        // question.
        const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
        // The handler has run before read returns EINTR, so a Ctrl+C falls through to the empty
        // answer, while another signal only repeats the read.
        if (count < 0 && errno == EINTR && !Interrupted()) {
            continue;
        }
        if (count <= 0) {
            // The answer never came: the question's line is ended for what follows.
            WriteAll(STDERR_FILENO, "\n");
            return std::nullopt;
        }
        if (byte == '\n') {
            if (!answer.empty() && answer.back() == '\r') {
                answer.pop_back();
            }
            return answer;
        }
        answer += byte;
    }
}

std::string Shown(std::string_view japanese)
{
    const std::string text = language::UserText(japanese);
    std::string safe;
    // Each line is passed to TerminalSafe without its newline, which is put back after it. For
    // "a\nb", start takes the values 0 and 2, then 4 ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        safe += dos::TerminalSafe(text.substr(start, end - start));
        if (end < text.size()) {
            safe += '\n';
        }
        start = end + 1;
    }
    return dos::Cp932ToLocale(safe);
}

std::string InUserLanguage(std::string_view japanese)
{
    return dos::Cp932ToLocale(language::UserText(japanese));
}

int DisplayWidth(std::string_view text)
{
    std::mbstate_t state{};
    int columns = 0;
    while (!text.empty()) {
        const auto [length, width] = NextCharacter(text, state);
        columns += width;
        text.remove_prefix(length);
    }
    return columns;
}

std::string CutToWidth(std::string_view text, int columns)
{
    std::mbstate_t state{};
    std::size_t kept = 0;
    int used = 0;
    while (kept < text.size()) {
        const auto [length, width] = NextCharacter(text.substr(kept), state);
        // With 3 columns and two double-width characters only the first is kept, since 2 + 2
        // exceeds 3. Zero-width characters after a full line still fit.
        if (used + width > columns) {
            break;
        }
        used += width;
        kept += length;
    }
    return std::string(text.substr(0, kept));
}

void InstallInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for an answer ends when Ctrl+C comes.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

bool Interrupted()
{
    return interruptCount > 0;
}

} // namespace terminal
