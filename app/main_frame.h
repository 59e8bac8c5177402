#pragma once

#include "platform/ui/frame_wnd.h"

// The main window: 230 by 270 pixels, caption "Parvolin" alone (never the document's name), no
// maximize box, no toolbar or status line; its help command opens the help file at its index.

class CMainFrame : public ui::CFrameWnd {
public:
    void OnHelpIndex();

protected:
    bool PreCreateWindow(ui::CREATESTRUCT& cs) override;
    const ui::MessageMap* GetMessageMap() const override;
};
