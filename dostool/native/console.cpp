#include "dostool/native/console.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

namespace kvt_native {
namespace {

constexpr int kInput = 0;
constexpr int kOutput = 1;
constexpr int kError = 2;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Longest character of any locale encoding, in bytes.
constexpr int kLongestCharacter = 8;

struct ConsoleState {
    bool terminal = false;
    termios savedTerminal {};
    iconv_t toOutput = kNoConverter;
    iconv_t fromInput = kNoConverter;
    // A lead byte that ended the last write; it goes out with its trail byte.
    char pendingLead = 0;
    bool hasPendingLead = false;
};

ConsoleState state;

// The locale's encoding; plain C (ASCII) cannot show Japanese, so it means UTF-8.
const char* LocaleEncoding()
{
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || codeset[0] == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
        std::strcmp(codeset, "ASCII") == 0 || std::strcmp(codeset, "US-ASCII") == 0) {
        return "UTF-8";
    }
    return codeset;
}

iconv_t OpenConverter(const char* to, const char* from, const char* fallbackTo, const char* fallbackFrom)
{
    iconv_t converter = iconv_open(to, from);
    return converter != kNoConverter ? converter : iconv_open(fallbackTo, fallbackFrom);
}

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

bool IsLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Converts and writes bytes that hold whole characters only.
void WriteConverted(const char* text, std::size_t length)
{
    char* in = const_cast<char*>(text);
    std::size_t inLeft = length;
    char out[1024];
    while (inLeft > 0) {
        char* outAt = out;
        std::size_t outLeft = sizeof out;
        const std::size_t result = iconv(state.toOutput, &in, &inLeft, &outAt, &outLeft);
        WriteAll(kOutput, out, static_cast<std::size_t>(outAt - out));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte with no character: show a stand-in and go on after it.
            WriteAll(kOutput, "?", 1);
            ++in;
            --inLeft;
        }
    }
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

// End of input: no key will ever come, so the run cannot go on.
[[noreturn]] void EndOfInput()
{
    const char text[] = "\nKVT: no more input; the restore is abandoned.\n";
    WriteAll(kError, text, sizeof text - 1);
    RestoreTerminal();
    std::_Exit(1);
}

// One character in the locale encoding from the terminal, as code page 932; 0 when it has no such
// form. Printable characters are echoed as typed.
std::uint8_t ReadTerminalKey()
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
            EndOfInput();
        }
        typed[count++] = byte;
        char* in = typed;
        std::size_t inLeft = static_cast<std::size_t>(count);
        char converted[kLongestCharacter];
        char* out = converted;
        std::size_t outLeft = sizeof converted;
        iconv(state.fromInput, nullptr, nullptr, nullptr, nullptr);
        const std::size_t result = iconv(state.fromInput, &in, &inLeft, &out, &outLeft);
        if (result == static_cast<std::size_t>(-1) && errno == EINVAL && count < kLongestCharacter) {
            continue;
        }
        const bool ok = result != static_cast<std::size_t>(-1) && out > converted;
        if (static_cast<unsigned char>(typed[0]) >= 0x20 && typed[0] != 0x7F) {
            WriteAll(kOutput, typed, static_cast<std::size_t>(count));
        }
        return ok ? static_cast<std::uint8_t>(converted[0]) : 0;
    }
}

} // namespace

Console::Console()
{
    const char* encoding = LocaleEncoding();
    state.toOutput = OpenConverter(encoding, "CP932", "UTF-8", "CP932");
    state.fromInput = OpenConverter("CP932", encoding, "CP932", "UTF-8");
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
        if (IsLeadByte(static_cast<unsigned char>(text[whole]))) {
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

std::uint8_t Console::ReadKeyWithEcho()
{
    if (state.terminal) {
        return ReadTerminalKey();
    }
    for (;;) {
        unsigned char byte;
        const ssize_t got = read(kInput, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            EndOfInput();
        }
        return byte;
    }
}

std::optional<std::string> Console::ToCp932(const std::string& text)
{
    std::string result(text.size() * 2 + 1, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    iconv(state.fromInput, nullptr, nullptr, nullptr, nullptr);
    if (iconv(state.fromInput, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    result.resize(result.size() - outLeft);
    return result;
}

} // namespace kvt_native
