#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

// A connection of our own to the system or the session bus, used from a worker thread of its own so
// that no bus call runs on the thread that draws the windows. Calls are handed over and answered in
// the order given. The worker connects when first needed, and again when the bus went away or the
// environment names another one (DBUS_SYSTEM_BUS_ADDRESS, DBUS_SESSION_BUS_ADDRESS), so a call never
// goes to a dead bus; the address is looked up at each call, since the D-Bus library reads those
// variables only once per process. Connecting is bounded: a bus that does not answer the handshake
// in time counts as none. Without a bus, every call is answered at once with an error message.

namespace media {

// The answer to one call handed to a bus's worker.
class PendingReply {
public:
    // Waits up to waitMs for the answer; true when it has come. Called on the thread of the
    // program's windows, it keeps them drawn meanwhile, never going longer than kDrawIntervalMs
    // between two looks at the window system.
    bool Wait(int waitMs);
    bool Done() const;
    // The reply or the error; before the answer has come, an error that says there is none yet.
    QDBusMessage Reply() const;
    // Given by the worker.
    void Finish(const QDBusMessage& reply);

    static constexpr int kDrawIntervalMs = 10;

private:
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::optional<QDBusMessage> reply_;
};

class BusConnection {
public:
    BusConnection(QDBusConnection::BusType type, const std::string& name);
    // Waits for the call under way to end (each is bounded), then stops the worker.
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // Hands the call to the worker, which waits up to timeoutMs for its reply or error, after at
    // most kConnectTimeoutMs for a connection when it has none.
    std::shared_ptr<PendingReply> Send(const QDBusMessage& message, int timeoutMs);
    // Send, then wait for the answer (the windows kept drawn meanwhile).
    QDBusMessage Call(const QDBusMessage& message, int timeoutMs);

    static constexpr int kConnectTimeoutMs = 1'000;

private:
    struct Job {
        QString address;
        QDBusMessage message;
        int timeoutMs = 0;
        std::shared_ptr<PendingReply> reply;
    };

    void Work();
    QDBusMessage CallNow(const Job& job);
    void Drop();

    QDBusConnection::BusType type_;
    QString name_;
    // The address of the open connection, empty when none is open; only the worker uses it.
    QString address_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    // Started by the constructor, once everything it uses is there.
    std::thread worker_;
};

} // namespace media
