#pragma once

#include <string>

// A desktop notification (org.freedesktop.Notifications on the session bus): a title and one line,
// both UTF-8. Gives true when a notification service took it; without a session bus or a service
// nothing shows and nothing is printed.

namespace media {

bool SendDesktopNotice(const std::string& title, const std::string& text);

} // namespace media
