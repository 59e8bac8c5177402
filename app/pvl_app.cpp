/*
 * Starts the program in a fixed order: dialog colours and profile settings, then the document
 * template, then the first document, then the program paths.
 */
#include "app/pvl_app.h"

#include <new>

#include "app/about_dlg.h"
#include "app/main_frame.h"
#include "app/pvl_doc.h"
#include "app/pvl_view.h"
#include "program/program_paths.h"

const ui::MessageMap* CPvlApp::GetMessageMap() const
{
    static const ui::MessageMapEntry entries[] = {
        ui::OnCommand(ui::ID_APP_ABOUT, &CPvlApp::OnAppAbout),
        ui::OnCommand(ui::ID_FILE_NEW, &CPvlApp::OnFileNew),
        ui::OnCommand(ui::ID_FILE_OPEN, &CPvlApp::OnFileOpen),
    };
    static const ui::MessageMap map{CWinApp::GetMessageMap(), entries};
    return &map;
}

bool CPvlApp::InitInstance()
{
    SetDialogBkColor(ui::RGB(255, 255, 255), ui::RGB(0, 0, 0));
    LoadStdProfileSettings();
    AddDocTemplate(std::unique_ptr<ui::CDocTemplate>(new (std::nothrow) ui::CSingleDocTemplate(
        IDR_MAINFRAME, ui::RuntimeClass<CPvlDoc, ui::CDocument>("CPvlDoc"),
        ui::RuntimeClass<CMainFrame, ui::CFrameWnd>("CMainFrame"), ui::RuntimeClass<CPvlView, ui::CView>("CPvlView"))));
    // The template must be registered by now, since both branches build document, frame and view
    // from it.
    if (m_lpCmdLine.empty()) {
        OnFileNew();
    } else {
        OpenDocumentFile(m_lpCmdLine);
    }
    // This runs after the first document is opened, so code that runs during that opening cannot
    // count on paths set here.
    SetProgramPaths(m_pszHelpFilePath);
    return true;
}

void CPvlApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}
