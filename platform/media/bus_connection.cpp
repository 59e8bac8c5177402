#include "platform/media/bus_connection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include "platform/media/bus_handshake.h"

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

QDBusMessage NoBus(const QDBusMessage& message)
{
    return message.createErrorReply(QDBusError::Disconnected, QStringLiteral("no bus"));
}

// True on the thread that draws the program's windows, when there are any.
bool OnWindowThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && application->thread() == QThread::currentThread();
}

// Each object its own connection: one's reconnecting must not cut another's call.
QString UniqueName(const std::string& name)
{
    static std::atomic<int> made{0};
    return QString::fromStdString(name) + QStringLiteral("-") + QString::number(++made);
}

} // namespace

bool PendingReply::Wait(int waitMs)
{
    const bool drawing = OnWindowThread();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!reply_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        const auto step = drawing ? std::min<std::chrono::steady_clock::duration>(
                                        deadline - now, std::chrono::milliseconds(kDrawIntervalMs))
                                  : deadline - now;
        finished_.wait_for(lock, step);
        if (drawing && !reply_) {
            lock.unlock();
            // Repaints and timers only: what the user does waits in the window system's queue until
            // the program takes it, as during any step of an operation.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            lock.lock();
        }
    }
    return true;
}

bool PendingReply::Done() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reply_.has_value();
}

QDBusMessage PendingReply::Reply() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reply_.value_or(QDBusMessage::createError(QDBusError::NoReply, QStringLiteral("no answer yet")));
}

void PendingReply::Finish(const QDBusMessage& reply)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = reply;
    }
    finished_.notify_all();
}

BusConnection::BusConnection(QDBusConnection::BusType type, const std::string& name)
    : type_(type), name_(UniqueName(name))
{
    // Qt takes the first thread that makes one of its objects for the program's main thread, the
    // only one where windows can be made, and connecting makes some: asking Qt for this thread's
    // object makes this thread the main one before the worker can be.
    QThread::currentThread();
    worker_ = std::thread([this] { Work(); });
}

BusConnection::~BusConnection()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

std::shared_ptr<PendingReply> BusConnection::Send(const QDBusMessage& message, int timeoutMs)
{
    auto reply = std::make_shared<PendingReply>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(Job{BusAddress(type_), message, timeoutMs, reply});
    }
    wake_.notify_all();
    return reply;
}

QDBusMessage BusConnection::Call(const QDBusMessage& message, int timeoutMs)
{
    const std::shared_ptr<PendingReply> reply = Send(message, timeoutMs);
    // Every call of the worker is bounded, so this wait is too.
    reply->Wait(std::numeric_limits<int>::max());
    return reply->Reply();
}

void BusConnection::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) {
            break;
        }
        const Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job.reply->Finish(CallNow(job));
        lock.lock();
    }
    // Calls left when the object goes are answered as if there were no bus.
    for (const Job& job : jobs_) {
        job.reply->Finish(NoBus(job.message));
    }
    jobs_.clear();
    lock.unlock();
    Drop();
}

QDBusMessage BusConnection::CallNow(const Job& job)
{
    if (job.address.isEmpty()) {
        return NoBus(job.message);
    }
    if (job.address != address_) {
        Drop();
    }
    // Once more when the connection we had turns out dead: the bus may have been restarted.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (address_.isEmpty()) {
            // Qt's connecting waits for the bus without a limit of ours; a bus that does not answer
            // the handshake in time is not tried.
            if (!AnswersHandshake(job.address, kConnectTimeoutMs)) {
                return NoBus(job.message);
            }
            address_ = job.address;
            QDBusConnection::connectToBus(job.address, name_);
        }
        QDBusConnection connection(name_);
        if (!connection.isConnected()) {
            Drop();
            continue;
        }
        const QDBusMessage reply = connection.call(job.message, QDBus::Block, job.timeoutMs);
        if (reply.type() != QDBusMessage::ErrorMessage ||
            reply.errorName() != QDBusError::errorString(QDBusError::Disconnected)) {
            return reply;
        }
        Drop();
    }
    return NoBus(job.message);
}

void BusConnection::Drop()
{
    if (!address_.isEmpty()) {
        QDBusConnection::disconnectFromBus(name_);
        address_.clear();
    }
}

} // namespace media
