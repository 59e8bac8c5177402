#include "platform/media/bus_handshake.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>

#include <QtCore/QStringList>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace media {
namespace {

// The socket of the first address of a list ("unix:path=/run/bus,guid=..;tcp:..."): its name, with
// a leading zero byte for an abstract one; empty for any other kind of address.
std::string LocalSocketName(const QString& address)
{
    const QString first = address.section(QLatin1Char(';'), 0, 0);
    if (!first.startsWith(QStringLiteral("unix:"))) {
        return {};
    }
    for (const QString& pair : first.mid(5).split(QLatin1Char(','))) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        const std::string value = pair.section(QLatin1Char('='), 1).toStdString();
        if (key == QStringLiteral("path")) {
            return value;
        }
        if (key == QStringLiteral("abstract")) {
            return std::string(1, '\0') + value;
        }
    }
    return {};
}

// Waits for the socket to be ready for the events, up to the deadline.
bool Ready(int socket, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd look{socket, events, 0};
        const int ready = poll(&look, 1, static_cast<int>(left));
        if (ready > 0) {
            return (look.revents & events) != 0;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

} // namespace

bool AnswersHandshake(const QString& address, int timeoutMs)
{
    const std::string name = LocalSocketName(address);
    if (name.empty()) {
        return true;
    }
    sockaddr_un place{};
    place.sun_family = AF_UNIX;
    if (name.size() >= sizeof(place.sun_path)) {
        return false;
    }
    std::memcpy(place.sun_path, name.data(), name.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    bool answers = false;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&place), length) == 0 ||
        (errno == EAGAIN && Ready(socket, POLLOUT, deadline))) {
        // The handshake's first line: the credentials byte and a request to authenticate as this
        // user. A bus that works answers at once (OK or REJECTED); one that is stopped never does.
        std::string hexUid;
        for (const char digit : std::to_string(getuid())) {
            static const char kHex[] = "0123456789abcdef";
            hexUid += kHex[static_cast<unsigned char>(digit) >> 4];
            hexUid += kHex[static_cast<unsigned char>(digit) & 0xF];
        }
        const std::string request = std::string(1, '\0') + "AUTH EXTERNAL " + hexUid + "\r\n";
        char answer[64];
        answers = send(socket, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
                  Ready(socket, POLLIN, deadline) && read(socket, answer, sizeof answer) > 0;
    }
    close(socket);
    return answers;
}

} // namespace media
