#pragma once

#include <optional>
#include <string>
#include <string_view>

// Conversions between the program's code page 932 texts and the user's locale, for the script
// files people write and the transcripts they read. A locale without a character set of its own
// (the C locale, plain ASCII) is taken as UTF-8, which is what terminals show today.

namespace script {

// The locale's text of a code page 932 text; a character the locale cannot show becomes '?'.
std::string Cp932ToLocale(std::string_view text);

// The code page 932 text of a text in the locale's character set, or nothing when a character has
// no code page 932 form.
std::optional<std::string> LocaleToCp932(std::string_view text);

} // namespace script
