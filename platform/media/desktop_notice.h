#pragma once

#include <string>

// A desktop notification (org.freedesktop.Notifications on the session bus): a title and a text,
// both UTF-8, the text escaped for servers that read markup, with the program's icon and its
// desktop entry. Gives true when a notification service took it; without a session bus or a service
// nothing shows and nothing is printed.

namespace media {

bool SendDesktopNotice(const std::string& title, const std::string& text);

} // namespace media
