#include "platform/media/desktop_notice.h"

#include <QtDBus/QDBusMessage>

#include "platform/media/bus_connection.h"

namespace media {
namespace {

// A notification service answers at once; the program must not hang on one that does not.
constexpr int kNoticeTimeoutMs = 3'000;

} // namespace

bool SendDesktopNotice(const std::string& title, const std::string& text)
{
    static BusConnection bus(QDBusConnection::SessionBus, "parvolin-notifications");
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Application name, no notification to replace, no icon, summary, body, no actions, no hints,
    // the server's own display time.
    call << QStringLiteral("Parvolin") << 0U << QString() << QString::fromStdString(title)
         << QString::fromStdString(text) << QStringList() << QVariantMap() << -1;
    return bus.Call(call, kNoticeTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace media
