#pragma once

#include <QObject>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// Paces the redraws of the texts an operation changes while it runs: a control whose text changes
// again within 50 ms of its last draw, with the screen pumped in between (an operation's progress),
// gets its newest text drawn when those 50 ms are up, and never misses the last one. A text changed
// without a pump in between (a dialog filled in) is drawn at once. It draws nothing itself: the
// screen's draw does, given the control's window and id again, since the control may be gone.

namespace qtscreen {

class TextPacer {
public:
    using Draw = std::function<void(const std::string& text)>;

    // True when text is to be drawn now; otherwise it is kept, and draw gets the newest text kept
    // for the widget once its interval is up (not when the widget is gone by then).
    bool DrawNow(QWidget* widget, std::string_view text, const Draw& draw);
    // The screen handed an operation the events that were waiting.
    void Pumped() { ++pumps_; }

private:
    struct Paced {
        std::int64_t drawnNs = 0;
        std::uint64_t pumpsAtDraw = 0;
        bool waiting = false;
        std::string newest;
    };
    void Drawn(Paced& paced);

    std::map<QWidget*, Paced> paced_;
    // Holds the connections to the widgets' ends, so that none outlives the pacer.
    QObject connections_;
    std::uint64_t pumps_ = 0;
};

} // namespace qtscreen
