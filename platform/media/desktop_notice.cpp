#include "platform/media/desktop_notice.h"
#include "platform/identity/program_identity.h"

#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include "platform/media/bus_connection.h"

namespace media {
namespace {

// A notification service answers at once; the program must not hang on one that does not.
constexpr int kNoticeTimeoutMs = 3'000;

} // namespace

bool SendDesktopNotice(const std::string& title, const std::string& text)
{
    static BusConnection bus(QDBusConnection::SessionBus, platform::Identity().name + "-notifications");
    const platform::ProgramIdentity& identity = platform::Identity();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Servers may read the body as markup: a file name such as "<a&b>.bin" must reach the user as
    // it is.
    const QString body = QString::fromStdString(text).toHtmlEscaped();
    // Application name, no notification to replace, the program's icon, summary, body, no actions,
    // the desktop entry (so that the server shows the program's name and icon and groups its
    // notices), the server's own display time. The installed icon is named as the product.
    call << QString::fromStdString(identity.displayName) << 0U << QString::fromStdString(identity.name)
         << QString::fromStdString(title) << body << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"),
                         QVariant::fromValue(QDBusVariant(QString::fromStdString(identity.desktopEntry)))}}
         << -1;
    return bus.Call(call, kNoticeTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace media
