#include "platform/media/bus_connection.h"

#include <QtCore/QFileInfo>
#include <cstdlib>

namespace media {
namespace {

// Where the bus of this type is now, as the D-Bus standard has a client find it; empty when
// there is none to try.
QString BusAddress(QDBusConnection::BusType type)
{
    const char* variable = type == QDBusConnection::SystemBus ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS";
    if (const char* address = std::getenv(variable); address != nullptr && *address != '\0') {
        return QString::fromLocal8Bit(address);
    }
    if (type == QDBusConnection::SystemBus) {
        return QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");
    }
    // A session started by systemd has its bus in the user's runtime directory.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
        const QString socket = QString::fromLocal8Bit(runtime) + QStringLiteral("/bus");
        if (QFileInfo::exists(socket)) {
            return QStringLiteral("unix:path=") + socket;
        }
    }
    return {};
}

} // namespace

BusConnection::BusConnection(QDBusConnection::BusType type, const std::string& name)
    : type_(type), name_(QString::fromStdString(name))
{
}

BusConnection::~BusConnection()
{
    Drop();
}

QDBusConnection BusConnection::Connection(const QString& address)
{
    if (address != address_) {
        Drop();
    }
    address_ = address;
    return QDBusConnection::connectToBus(address, name_);
}

void BusConnection::Drop()
{
    if (!address_.isEmpty()) {
        QDBusConnection::disconnectFromBus(name_);
        address_.clear();
    }
}

QDBusMessage BusConnection::Call(const QDBusMessage& message, int timeoutMs)
{
    const QString address = BusAddress(type_);
    const QDBusMessage noBus = message.createErrorReply(QDBusError::Disconnected, QStringLiteral("no bus"));
    if (address.isEmpty()) {
        return noBus;
    }
    // Once more when the connection we had turns out dead: the bus may have been restarted.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QDBusConnection connection = Connection(address);
        if (!connection.isConnected()) {
            Drop();
            continue;
        }
        const QDBusMessage reply = connection.call(message, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ErrorMessage ||
            reply.errorName() != QDBusError::errorString(QDBusError::Disconnected)) {
            return reply;
        }
        Drop();
    }
    return noBus;
}

} // namespace media
