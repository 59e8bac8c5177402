#pragma once

#include <memory>

// Watches the thread of the program's windows while a test runs the program on it: a timer of that
// thread ticks every few milliseconds, as the windows' repaints would come, and the watch keeps the
// longest time that went by without a tick. Makes the thread's Qt application when there is none.
// Its header needs no Qt, so tests compiled for code page 932 can use it.

namespace test {

class WindowThreadWatch {
public:
    WindowThreadWatch();
    ~WindowThreadWatch();
    WindowThreadWatch(const WindowThreadWatch&) = delete;
    WindowThreadWatch& operator=(const WindowThreadWatch&) = delete;

    // Starts watching afresh, from now.
    void Begin();
    // The milliseconds since Begin, and the longest that the timer went without ticking in them.
    long ElapsedMs() const;
    long LongestStallMs() const;

private:
    struct Ticker;
    std::unique_ptr<Ticker> ticker_;
};

} // namespace test
