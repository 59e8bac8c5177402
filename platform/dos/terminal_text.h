#pragma once

#if __STDC_HOSTED__
#include <string>
#include <string_view>
#endif

// Names from outside the program (of files, of a medium's record) as a terminal may show them: the
// control bytes, below 0x20 and 0x7F, which would move the cursor, clear the screen, retitle the
// window or ring the bell, are shown as "?". Code page 932 and UTF-8 never use these bytes inside a
// character, so the rule holds for either. The program's own texts, with their line breaks and
// beeps, are not such names. The byte rule needs no library, so the freestanding DOS tool takes it
// too.

namespace dos {

inline constexpr char kShownForControl = '?';

constexpr bool IsTerminalControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

#if __STDC_HOSTED__
// The text with every control byte shown as "?".
std::string TerminalSafe(std::string_view text);
#endif

} // namespace dos
