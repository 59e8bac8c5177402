#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The native tool's console: the texts (code page 932) reach standard output in the user's locale
// encoding, and keys come one at a time in that encoding, from a terminal or a pipe alike. On a
// terminal a key needs no Enter, is echoed, and keys typed ahead are dropped before each read;
// other input is not echoed, and its end is reported to the tool, which ends the run. When the locale is plain C
// (ASCII), which cannot show the texts, UTF-8 is used. One console per process; it restores the terminal when it is
// destroyed or the program is interrupted.

namespace kvt_native {

class Console {
public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Writes code page 932 bytes. A double-byte character split between two calls is kept whole;
    // a byte with no character in the output encoding is shown as "?".
    static void Write(const char* text, int length);
    static void DiscardTypedAhead();
    static int ReadKeyWithEcho();

    // A text in the locale encoding (a command-line argument) as code page 932, or nothing when it
    // has no such form.
    static std::optional<std::string> ToCp932(const std::string& text);
};

} // namespace kvt_native
