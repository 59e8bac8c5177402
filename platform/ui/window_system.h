#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ui/resource_types.h"
#include "platform/ui/screen.h"
#include "platform/ui/win_types.h"

// The process's window system: the screen in use, the program's resources, the window handles
// and the objects behind them, and the message queue that the screen posts into. Exactly one is
// in force at a time (the application's, or a test's); the framework's services reach it through
// WindowSystem::Current(). It does not own the window objects: a CWnd registers its handle while it
// has a window and unregisters it when the window goes.

namespace ui {

class CWnd;

class WindowSystem final : public MessageSink {
public:
    // Installs this window system as the current one and connects the screen to its queue.
    WindowSystem(Screen& screen, const ResourceSet& resources);
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // The window system in force; a program error (std::logic_error) when there is none.
    static WindowSystem& Current();

    Screen& GetScreen() const { return screen_; }
    const ResourceSet& Resources() const { return resources_; }

    // The program's title: string 57344 of the resources, or the application's own name.
    const std::string& Title() const { return title_; }
    void SetTitle(std::string_view title) { title_ = title; }

    // Window handles. owner is the parent or owner window (0 for none); destroying a window also
    // destroys every window it owns.
    HWND Register(CWnd& window, HWND owner);
    CWnd* FromHandle(HWND hwnd) const;
    // Forgets the window and every window it owns, deepest first, telling each object that its
    // window is gone; the screen is not told (the caller destroys the screen's window).
    void Unregister(HWND hwnd);

    // The queue.
    void PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Removes the first waiting message into msg; false when none waits.
    bool TakeMessage(MSG& msg);
    bool HasMessages() const { return !queue_.empty(); }
    // Hands a message to its window's object; a message for a window that is gone is dropped.
    LRESULT Dispatch(const MSG& msg);

    // The end of the main loop, asked for by the main window's destruction.
    void PostQuitMessage(int exitCode);
    bool QuitRequested() const { return quitRequested_; }
    int ExitCode() const { return exitCode_; }

private:
    struct Entry {
        CWnd* window;
        HWND owner;
    };

    Screen& screen_;
    const ResourceSet& resources_;
    WindowSystem* previous_;
    std::string title_;
    std::unordered_map<HWND, Entry> windows_;
    HWND nextHandle_ = 1;
    std::deque<MSG> queue_;
    bool quitRequested_ = false;
    int exitCode_ = 0;
};

} // namespace ui
