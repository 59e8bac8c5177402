#include "platform/qt/destroyed_window_guard.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstring>

namespace qtscreen {

namespace {

// The X protocol's DestroyNotify event: its code, and where the destroyed window's id stands.
constexpr std::uint8_t kDestroyNotify = 17;
constexpr std::size_t kDestroyedWindowOffset = 8;

void MakeAgain(QWidget* widget)
{
    QWindow* window = widget->windowHandle();
    if (window == nullptr)
        return;
    const bool visible = widget->isVisible();
    widget->hide();
    // The native window is gone; Qt makes a new one the next time the window shows.
    window->destroy();
    if (visible)
        widget->show();
}

} // namespace

bool DestroyedWindowGuard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const std::uint8_t*>(message);
    // The high bit marks an event sent by another client; a destroyed window is the same either way.
    if ((event[0] & 0x7F) != kDestroyNotify)
        return false;
    std::uint32_t destroyed = 0;
    std::memcpy(&destroyed, event + kDestroyedWindowOffset, sizeof destroyed);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A window that the program destroys itself no longer carries the id.
        if (widget->internalWinId() != destroyed || !widget->isVisible())
            continue;
        // Not from inside the window system's event handling: the widget may be in use there.
        QMetaObject::invokeMethod(
            widget,
            [guarded = QPointer<QWidget>(widget)] {
                if (guarded)
                    MakeAgain(guarded);
            },
            Qt::QueuedConnection);
    }
    return false;
}

} // namespace qtscreen
