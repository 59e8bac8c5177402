#pragma once

#include <optional>
#include <string>
#include <string_view>

// Conversions between code page 932 byte strings and UTF-8, and the namespace's case rules.
// Texts become UTF-8 only where they leave the program (the screen, host file names); these are the
// only functions that convert. They never use "SHIFT_JIS", which maps 0x5C to a yen sign.

namespace dos {

// UTF-8 of a code page 932 text, or nothing when the bytes are not valid code page 932.
std::optional<std::string> Cp932ToUtf8(std::string_view text);

// Code page 932 of a UTF-8 text, or nothing when a character has no code page 932 form.
std::optional<std::string> Utf8ToCp932(std::string_view text);

// The text with its single-byte letters upper-cased; double-byte characters stay as they are.
std::string ToUpperCp932(std::string_view text);

// Equality as DOS names compare: single-byte letters without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

} // namespace dos
