#pragma once

#include <optional>
#include <string>
#include <string_view>

// Conversions of code page 932 byte strings to and from UTF-8 (host file names, the screen) and the
// user's locale (the console, script files), the namespace's case rules, and which host names the
// namespace can reach. Texts leave code page 932 only where they leave the program; this is the one
// module that converts. It never uses "SHIFT_JIS", which maps 0x5C to a yen sign.

namespace dos {

// UTF-8 of a code page 932 text, or nothing when the bytes are not valid code page 932.
std::optional<std::string> Cp932ToUtf8(std::string_view text);

// Code page 932 of a UTF-8 text, or nothing when a character has no code page 932 form.
std::optional<std::string> Utf8ToCp932(std::string_view text);

// The DOS name of a host file name: its code page 932 form, when that form converts back to the same
// host bytes and holds no '\', '/' or ':'. Nothing otherwise: two host names that share one form
// (U+301C and U+FF5E), or a form that reads as a path (U+00A5 becomes 0x5C), could reach the wrong
// file, so such a name is not a name of the namespace at all.
std::optional<std::string> DosNameOfHostName(std::string_view hostName);

// The text in the character set of the user's locale (its LC_CTYPE; UTF-8 for a locale without one,
// such as plain C or ASCII); a character the locale cannot show becomes '?'.
std::string Cp932ToLocale(std::string_view text);

// Code page 932 of a text in the locale's character set, or nothing when a character has no code
// page 932 form. When incomplete is given, it tells whether the text was refused only because it
// ends inside a character, so that a reader of single bytes knows to wait for the rest.
std::optional<std::string> LocaleToCp932(std::string_view text, bool* incomplete = nullptr);

// The text with its single-byte letters upper-cased; double-byte characters stay as they are.
std::string ToUpperCp932(std::string_view text);

// Equality as DOS names compare: single-byte letters without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

} // namespace dos
