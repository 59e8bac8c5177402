/*
 * Decides for each widget whether a changed text is drawn at once or held back. DrawNow tells its
 * caller to draw, or keeps the text and has a single-shot timer call draw with the newest one
 * later. The choice rests on the time and pump count that Drawn recorded at the last draw.
 */
#include "platform/qt/text_pacer.h"

#include <QObject>
#include <QTimer>

#include <time.h>

namespace qtscreen {
namespace {

constexpr std::int64_t kIntervalNs = 50'000'000;

std::int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

bool TextPacer::DrawNow(QWidget* widget, std::string_view text, const Draw& draw)
{
    const auto [found, added] = paced_.try_emplace(widget);
    Paced& paced = found->second;
    if (added) {
        QObject::connect(widget, &QObject::destroyed, &connections_, [this, widget] { paced_.erase(widget); });
    }
    if (paced.waiting) {
        paced.newest = text;
        return false;
    }
    const std::int64_t sinceDraw = NowNs() - paced.drawnNs;
    if (paced.pumpsAtDraw == pumps_ || sinceDraw >= kIntervalNs) {
        Drawn(paced);
        return true;
    }
    paced.newest = text;
    paced.waiting = true;
    // Rounds up to whole milliseconds, so that the timer is not set shorter than the interval:
    // 12.3 ms left gives 13.
    const int waitMs = static_cast<int>((kIntervalNs - sinceDraw + 999'999) / 1'000'000);
    // The widget as the timer's context: a control gone meanwhile is not drawn.
    QTimer::singleShot(waitMs, widget, [this, widget, draw] {
        Paced& due = paced_[widget];
        due.waiting = false;
        Drawn(due);
        draw(due.newest);
    });
    return false;
}

void TextPacer::Drawn(Paced& paced)
{
    paced.drawnNs = NowNs();
    paced.pumpsAtDraw = pumps_;
}

} // namespace qtscreen
