#pragma once

#include <QAbstractNativeEventFilter>

// Makes a top-level window of the program again when something outside the program destroys it
// on the X server (a destroy request from a tool such as xdotool's windowclose), so that the
// program is never left running without a window that it waits in. It watches the window
// system's events only; it does not close anything, and a window that the program itself destroys
// is not its business.

namespace qtscreen {

class DestroyedWindowGuard final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};

} // namespace qtscreen
