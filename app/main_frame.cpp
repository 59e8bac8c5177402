/*
 * Sets the window's size, style and caption before handing cs to the base class, and answers the
 * help command. Commands missing from its map go on to the CFrameWnd map it is chained to.
 */
#include "app/main_frame.h"

#include "platform/ui/services.h"
#include "platform/ui/win_app.h"
#include "program/program_paths.h"

const ui::MessageMap* CMainFrame::GetMessageMap() const
{
    static const ui::MessageMapEntry entries[] = {
        ui::OnCommand(ui::ID_HELP_INDEX, &CMainFrame::OnHelpIndex),
    };
    static const ui::MessageMap map{CFrameWnd::GetMessageMap(), entries};
    return &map;
}

bool CMainFrame::PreCreateWindow(ui::CREATESTRUCT& cs)
{
    cs.cx = 230;
    cs.cy = 270;
    cs.style &= ~(ui::FWS_ADDTOTITLE | ui::WS_MAXIMIZEBOX);
    cs.lpszName = "Parvolin";
    return CFrameWnd::PreCreateWindow(cs);
}

void CMainFrame::OnHelpIndex()
{
    ui::WinHelp(m_hWnd, HelpPath, ui::HELP_INDEX, 0);
}
