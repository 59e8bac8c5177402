#include "dostool/native/console.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <termios.h>
#include <unistd.h>

#include "dostool/kvt_core.h"
#include "platform/dos/code_page.h"
#include "platform/dos/sjis.h"

namespace kvt_native {
namespace {

constexpr int kInput = 0;
constexpr int kOutput = 1;

// Longest character of any locale encoding, in bytes.
constexpr int kLongestCharacter = 8;

struct ConsoleState {
    bool terminal = false;
    termios savedTerminal{};
    // A lead byte that ended the last write; it goes out with its trail byte.
    char pendingLead = 0;
    bool hasPendingLead = false;
};

ConsoleState state;

void WriteAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// Converts and writes bytes that hold whole characters only; a character with no form in the
// locale shows as '?'.
void WriteConverted(const char* text, std::size_t length)
{
    const std::string converted = dos::Cp932ToLocale(std::string_view(text, length));
    WriteAll(kOutput, converted.data(), converted.size());
}

void RestoreTerminal()
{
    if (state.terminal) {
        tcsetattr(kInput, TCSAFLUSH, &state.savedTerminal);
    }
}

// The system's break keys end the program as usual, with the terminal given back first.
void OnInterrupt(int signalNumber)
{
    RestoreTerminal();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

// One character in the locale encoding, as code page 932: its first byte, 0 when it has no such
// form, or kvt::kEndOfInput when the input has ended. On a terminal printable characters are
// echoed as typed.
int Console::ReadKeyWithEcho()
{
    char typed[kLongestCharacter];
    int count = 0;
    for (;;) {
        char byte;
        const ssize_t got = read(kInput, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return kvt::kEndOfInput;
        }
        typed[count++] = byte;
        bool incomplete = false;
        const std::optional<std::string> converted =
            dos::LocaleToCp932(std::string_view(typed, static_cast<std::size_t>(count)), &incomplete);
        if (incomplete && count < kLongestCharacter) {
            continue;
        }
        if (state.terminal && static_cast<unsigned char>(typed[0]) >= 0x20 && typed[0] != 0x7F) {
            WriteAll(kOutput, typed, static_cast<std::size_t>(count));
        }
        return converted && !converted->empty() ? static_cast<unsigned char>((*converted)[0]) : 0;
    }
}

Console::Console()
{
    // The conversions follow the user's locale.
    std::setlocale(LC_CTYPE, "");
    if (isatty(kInput) && tcgetattr(kInput, &state.savedTerminal) == 0) {
        state.terminal = true;
        std::signal(SIGINT, OnInterrupt);
        std::signal(SIGQUIT, OnInterrupt);
        std::signal(SIGTERM, OnInterrupt);
        std::signal(SIGHUP, OnInterrupt);
        termios keys = state.savedTerminal;
        keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        tcsetattr(kInput, TCSANOW, &keys);
    }
}

Console::~Console()
{
    if (state.hasPendingLead) {
        state.hasPendingLead = false;
        WriteConverted(&state.pendingLead, 1);
    }
    RestoreTerminal();
}

void Console::Write(const char* text, int length)
{
    if (length <= 0) {
        return;
    }
    if (state.hasPendingLead) {
        state.hasPendingLead = false;
        const char character[2] = {state.pendingLead, text[0]};
        WriteConverted(character, 2);
        ++text;
        --length;
    }
    // Find whether the text ends in the lead byte of a character whose trail byte is still to come.
    int whole = 0;
    while (whole < length) {
        if (dos::IsLeadByte(static_cast<unsigned char>(text[whole]))) {
            if (whole + 1 == length) {
                state.pendingLead = text[whole];
                state.hasPendingLead = true;
                break;
            }
            whole += 2;
        } else {
            ++whole;
        }
    }
    WriteConverted(text, static_cast<std::size_t>(whole));
}

void Console::DiscardTypedAhead()
{
    if (state.terminal) {
        tcflush(kInput, TCIFLUSH);
    }
}

std::optional<std::string> Console::ToCp932(const std::string& text)
{
    return dos::LocaleToCp932(text);
}

} // namespace kvt_native
