/*
 * Replaces control bytes in a copy of the text, one for one, so its length stays the same.
 */
#include "platform/dos/terminal_text.h"

namespace dos {

std::string TerminalSafe(std::string_view text)
{
    std::string shown(text);
    for (char& byte : shown) {
        if (IsTerminalControl(static_cast<unsigned char>(byte))) {
            byte = kShownForControl;
        }
    }
    return shown;
}

} // namespace dos
