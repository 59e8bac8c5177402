#pragma once

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <string>

// A connection of our own to the system or the session bus, made when first needed and made again
// when the bus went away or the environment names another one (DBUS_SYSTEM_BUS_ADDRESS,
// DBUS_SESSION_BUS_ADDRESS), so a call never goes to a dead bus. The address is looked up here at
// each call, since the D-Bus library reads those variables only once per process. Without a bus,
// every call answers at once with an error message. Not thread-safe: the program calls it from its
// one user-interface thread.

namespace media {

class BusConnection {
public:
    BusConnection(QDBusConnection::BusType type, const std::string& name);
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // Sends the call and waits up to timeoutMs for its reply or error.
    QDBusMessage Call(const QDBusMessage& message, int timeoutMs);

private:
    QDBusConnection Connection(const QString& address);
    void Drop();

    QDBusConnection::BusType type_;
    QString name_;
    // The address of the open connection; empty when none is open.
    QString address_;
};

} // namespace media
