#include "tests/support/open_counter.h"

#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace test {

OpenCounter::OpenCounter(const std::filesystem::path& file) : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // Closes are watched too: the kernel merges an event into an identical one just before it, so
    // only opens and closes in turn keep every open apart.
    if (descriptor_ < 0 || inotify_add_watch(descriptor_, file.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        throw std::runtime_error("cannot watch " + file.string());
    }
}

OpenCounter::~OpenCounter()
{
    close(descriptor_);
}

int OpenCounter::Opens()
{
    int opens = 0;
    alignas(inotify_event) char events[4096];
    ssize_t got;
    while ((got = read(descriptor_, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return opens;
}

} // namespace test
