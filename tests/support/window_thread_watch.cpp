/*
 * Measures how long a thread's event loop goes without running. A 5 ms timer records the widest
 * gap between its ticks, and the query methods read that against a steady clock. The timer ticks
 * only while the event loop of the thread that made the watch runs.
 */
#include "tests/support/window_thread_watch.h"

#include <algorithm>
#include <chrono>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

namespace test {

using Clock = std::chrono::steady_clock;

struct WindowThreadWatch::Ticker {
    // QCoreApplication refers to argc and argv for its whole life, so they are declared before it
    // and outlive it.
    int argc = 1;
    char name[16] = "parvolin-test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    QTimer timer;
    Clock::time_point begun;
    Clock::time_point last;
    Clock::duration longest{};
};

WindowThreadWatch::WindowThreadWatch() : ticker_(std::make_unique<Ticker>())
{
    if (QCoreApplication::instance() == nullptr) {
        ticker_->application = std::make_unique<QCoreApplication>(ticker_->argc, ticker_->argv);
    }
    Ticker& ticker = *ticker_;
    ticker.timer.setInterval(5);
    QObject::connect(&ticker.timer, &QTimer::timeout, [&ticker] {
        const Clock::time_point now = Clock::now();
        ticker.longest = std::max(ticker.longest, now - ticker.last);
        ticker.last = now;
    });
    ticker.timer.start();
    // Sets last before the first tick, which would otherwise measure from the clock's epoch.
    Begin();
}

// The timer goes before the application it lives in: it is declared after it.
WindowThreadWatch::~WindowThreadWatch() = default;

void WindowThreadWatch::Begin()
{
    ticker_->begun = Clock::now();
    ticker_->last = ticker_->begun;
    ticker_->longest = {};
}

long WindowThreadWatch::ElapsedMs() const
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ticker_->begun).count());
}

long WindowThreadWatch::LongestStallMs() const
{
    // Counts the gap still open: last tick at 100 ms, asked at 400 ms, gives at least 300.
    const Clock::duration longest = std::max(ticker_->longest, Clock::now() - ticker_->last);
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count());
}

} // namespace test
