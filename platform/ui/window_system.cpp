#include "platform/ui/window_system.h"

#include <stdexcept>
#include <vector>

#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

namespace ui {

namespace {

WindowSystem* current = nullptr;

} // namespace

WindowSystem::WindowSystem(Screen& screen, const ResourceSet& resources)
    : screen_(screen), resources_(resources), previous_(current),
      title_(LoadString(resources, AFX_IDS_APP_TITLE))
{
    current = this;
    screen_.Connect(*this);
}

WindowSystem::~WindowSystem()
{
    current = previous_;
}

WindowSystem& WindowSystem::Current()
{
    if (current == nullptr) {
        throw std::logic_error("no window system is in force");
    }
    return *current;
}

HWND WindowSystem::Register(CWnd& window, HWND owner)
{
    HWND hwnd = nextHandle_++;
    windows_.emplace(hwnd, Entry{&window, owner});
    return hwnd;
}

CWnd* WindowSystem::FromHandle(HWND hwnd) const
{
    auto found = windows_.find(hwnd);
    return found == windows_.end() ? nullptr : found->second.window;
}

void WindowSystem::Unregister(HWND hwnd)
{
    std::vector<HWND> owned;
    for (const auto& [handle, entry] : windows_) {
        if (entry.owner == hwnd) {
            owned.push_back(handle);
        }
    }
    for (HWND child : owned) {
        Unregister(child);
    }
    auto found = windows_.find(hwnd);
    if (found == windows_.end()) {
        return;
    }
    CWnd* window = found->second.window;
    windows_.erase(found);
    window->OnWindowGone();
}

void WindowSystem::PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    queue_.push_back(MSG{hwnd, message, wParam, lParam});
}

bool WindowSystem::TakeMessage(MSG& msg)
{
    if (queue_.empty()) {
        return false;
    }
    msg = queue_.front();
    queue_.pop_front();
    return true;
}

LRESULT WindowSystem::Dispatch(const MSG& msg)
{
    CWnd* window = FromHandle(msg.hwnd);
    if (window == nullptr) {
        return 0;
    }
    return window->WindowProc(msg.message, msg.wParam, msg.lParam);
}

void WindowSystem::PostQuitMessage(int exitCode)
{
    quitRequested_ = true;
    exitCode_ = exitCode;
}

} // namespace ui
