#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/resource_types.h"
#include "platform/ui/wnd.h"

// The main frame: a top-level window with a menu, accelerators and an icon from resources of one
// id, holding the active view. It routes every command it or its view receives through the view,
// the view's document, itself and the application, stopping at the first handler. When the frame
// is the application's main window, its destruction ends the main loop.

namespace ui {

class CDocument;
class CView;

// Window styles of a frame.
inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// The framework's style bit that adds the document's title to the caption.
inline constexpr std::uint32_t FWS_ADDTOTITLE = 0x00008000;

// A window's creation settings; a frame's PreCreateWindow may change them. A size of 0 leaves the
// screen's default.
struct CREATESTRUCT {
    int cx = 0;
    int cy = 0;
    std::uint32_t style = 0;
    std::string lpszName;
};

class CFrameWnd : public CWnd {
public:
    // Creates the frame's window with the resources of this id; the caption is the document
    // template's window title, or the program's title. false when the settings refuse or the
    // window cannot be made.
    bool LoadFrame(int resourceId);
    virtual bool PreCreateWindow(CREATESTRUCT& cs);

    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view) { m_pActiveView = view; }
    CDocument* GetActiveDocument() const;

    // Runs the first handler of the command along view, document, frame and application.
    bool RouteCommand(UINT id);
    // Puts the document's title into the caption when the frame's style asks for it.
    void OnUpdateFrameTitle();
    std::uint32_t Style() const { return m_dwStyle; }

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    CView* m_pActiveView = nullptr;
    std::uint32_t m_dwStyle = 0;
};

} // namespace ui
