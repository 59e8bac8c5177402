#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/qt/destroyed_window_guard.h"
#include "platform/qt/dialog_controls.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/help_window.h"
#include "platform/qt/screen_windows.h"
#include "platform/qt/text_pacer.h"
#include "platform/ui/screen.h"

// The screen on Qt 6 Widgets. Each window handle the framework creates maps to one Qt window: the
// main frame, a top-level dialog or the form page inside the frame. It draws what the window
// system tells it and reports what the user does; the window system keeps the windows' state, and
// nothing here calls the program. A modeless dialog never has a Qt
// parent, because Qt disables a child window with its parent and the main window is disabled
// while an operation runs; the owner only places the dialog and keeps it above itself.
// Tests reach the Qt widgets through Widget() and the help window.

namespace qtscreen {

class QtScreen final : public ui::Screen {
public:
    QtScreen(int& argc, char** argv);
    ~QtScreen() override;

    void CreateFrameWindow(ui::HWND hwnd, const ui::FrameDescription& frame) override;
    void CreateDialogWindow(ui::HWND hwnd, const ui::DialogTemplate& dialog, ui::HWND owner) override;
    void DestroyWindow(ui::HWND hwnd) override;
    void ShowWindow(ui::HWND hwnd, bool show) override;
    void EnableWindow(ui::HWND hwnd, bool enable) override;
    void SetWindowText(ui::HWND hwnd, std::string_view text) override;
    ui::HWND GetActiveWindow() const override;

    void SetDlgItemText(ui::HWND dialog, int id, std::string_view text) override;
    void EnableDlgItem(ui::HWND dialog, int id, bool enable) override;
    void SetFocusToDlgItem(ui::HWND dialog, int id) override;
    void CheckDlgButton(ui::HWND dialog, int id, int state) override;
    void ResetContent(ui::HWND dialog, int id) override;
    void InsertString(ui::HWND dialog, int id, int index, std::string_view text) override;
    void SetItemTip(ui::HWND dialog, int id, int index, std::string_view tip, bool fixedDrive) override;
    void SetCurSel(ui::HWND dialog, int id, int index) override;

    void SetDialogColours(std::uint32_t background, std::uint32_t text) override;
    int MessageBox(ui::HWND owner, std::string_view text, std::string_view caption, ui::UINT type) override;
    void MessageBeep(ui::UINT type) override;
    std::optional<std::string> GetFileName(const ui::FileDialogRequest& request) override;
    std::optional<std::string> ChooseDirectory(const ui::DirectoryRequest& request) override;
    void ShowHelp(ui::HWND owner, std::string_view title, std::string_view contents) override;
    void ShowNotice(std::string_view title, std::string_view text) override;

    void WaitForEvents() override;
    void ProcessPendingEvents() override;
    void BeginModal(ui::HWND dialog) override;
    void EndModal(ui::HWND dialog) override;

    // The Qt window of a handle (the frame, a dialog or the form page), or null.
    QWidget* Widget(ui::HWND hwnd) const;
    const HelpWindow* Help() const { return help_.get(); }

private:
    struct Window {
        QWidget* widget = nullptr;
        ui::HWND parent = ui::kNoWindow;
        std::unique_ptr<DialogControls> controls;
        std::vector<QAction*> accelerators;
        // Counts ShowWindow calls, so that a show put off for the window system to settle is
        // dropped when a later call came first.
        std::uint64_t showRequests = 0;
    };

    Window* Find(ui::HWND hwnd);
    const Window* Find(ui::HWND hwnd) const;
    Control* FindControl(ui::HWND dialog, int id);
    QWidget* OwnerWidget(ui::HWND owner) const;
    // Top-left of a window's client area on the screen, where owned dialogs are placed from.
    QPoint ClientOrigin(ui::HWND hwnd) const;
    void SetModality(QWidget* widget, Qt::WindowModality modality);
    // Hands an activation of a window that a modal window blocks on to that window (see there).
    void PassActivationToModal(QWindow* activated);
    void FlushDeletedWindows();
    // Notes that a top-level window is about to be hidden.
    void NoteHidden(QWidget* widget);
    // How long a modal window's showing is to wait still for the windows' focus to settle (see there).
    std::int64_t ModalSettleMsLeft(const QWidget* widget) const;
    // True when the pump step is to look at the window system's queue now.
    bool DueToLookAtEvents();

    // Declared first so that it goes last, after every widget.
    std::unique_ptr<QApplication> application_;
    std::map<ui::HWND, Window> windows_;
    std::unique_ptr<HelpWindow> help_;
    // Icons that icon controls can show. The framework hands the screen the frame's icon only, so
    // that is the one an icon control finds.
    std::vector<ui::IconResource> icons_;
    // Destroyed windows whose widgets go at the next wait or pump step.
    std::vector<QPointer<QWidget>> awaitingDeletion_;
    // The program's dialog colours once it has set them; Qt's own until then.
    std::optional<DialogColours> colours_;
    DestroyedWindowGuard destroyedWindowGuard_;
    QMetaObject::Connection activationWatch_;
    // When the pump step last looked at the window system's queue (CLOCK_MONOTONIC, ns).
    std::int64_t lastLookNs_ = 0;
    // When the last top-level window was hidden (CLOCK_MONOTONIC, ns).
    std::int64_t lastTopLevelHiddenNs_ = 0;
    TextPacer textPacer_;
};

} // namespace qtscreen
