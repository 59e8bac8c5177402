/*
 * Carries one application from start to exit code. AfxWinMain puts a window system in force,
 * settles title and paths, and calls InitInstance, which decides whether Run pumps messages or
 * ExitInstance answers at once. The constructor records the object in currentApp, through which
 * AfxGetApp and AfxGetMainWnd find it. The file commands work through the first document template
 * and do nothing when there is none.
 */
#include "platform/ui/win_app.h"

#include "platform/ui/file_dialog.h"
#include "platform/ui/window_system.h"
#include "platform/ui/wnd.h"

namespace ui {

namespace {

CWinApp* currentApp = nullptr;

} // namespace

CWinApp* AfxGetApp()
{
    return currentApp;
}

CWnd* AfxGetMainWnd()
{
    return currentApp != nullptr ? currentApp->m_pMainWnd : nullptr;
}

CWinApp::CWinApp(std::string_view name) : m_pszAppName(name)
{
    currentApp = this;
}

CWinApp::~CWinApp()
{
    // The templates go while currentApp still points here, so code run by their destructors can
    // still call AfxGetApp.
    m_templates.clear();
    // An application constructed later has taken the pointer over and must keep it.
    if (currentApp == this) {
        currentApp = nullptr;
    }
}

const MessageMap* CWinApp::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(ID_APP_EXIT, &CWinApp::OnAppExit),
    };
    // Exit is the one command wired here; new and open need an entry in another map to reach their
    // handlers. Both tables are static because the caller keeps only a pointer.
    static const MessageMap map{CCmdTarget::GetMessageMap(), entries};
    return &map;
}

bool CWinApp::InitInstance()
{
    return true;
}

int CWinApp::ExitInstance()
{
    return WindowSystem::Current().ExitCode();
}

void CWinApp::SetDialogBkColor(std::uint32_t background, std::uint32_t text)
{
    m_dialogBackground = background;
    m_dialogText = text;
    // Current() throws when no window system is in force, so this can be called from InitInstance
    // on, not before AfxWinMain.
    WindowSystem::Current().GetScreen().SetDialogColours(background, text);
}

void CWinApp::LoadStdProfileSettings(unsigned maxRecentFiles)
{
    m_nMaxRecentFiles = maxRecentFiles;
}

void CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate)
{
    if (docTemplate != nullptr) {
        m_templates.push_back(std::move(docTemplate));
    }
}

CDocTemplate* CWinApp::FirstDocTemplate() const
{
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

void CWinApp::OnFileNew()
{
    if (CDocTemplate* docTemplate = FirstDocTemplate()) {
        docTemplate->OpenDocumentFile(nullptr);
    }
}

void CWinApp::OnFileOpen()
{
    CDocTemplate* docTemplate = FirstDocTemplate();
    if (docTemplate == nullptr) {
        return;
    }
    std::string filter;
    std::string filterName = docTemplate->GetDocString(CDocTemplate::filterName);
    std::string extension = docTemplate->GetDocString(CDocTemplate::filterExt);
    if (!filterName.empty() && !extension.empty()) {
        // A name "Text (*.txt)" with extension ".txt" gives "Text (*.txt)|*.txt|", a label and
        // pattern pair placed before the all-files pair.
        filter = filterName + "|*" + extension + "|";
    }
    CFileDialog dialog(true, std::string(), std::string(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       filter + "すべてのﾌｧｲﾙ (*.*)|*.*||");
    dialog.m_ofn.lpstrTitle = "ﾌｧｲﾙを開く";
    if (dialog.DoModal() == IDOK) {
        OpenDocumentFile(dialog.GetPathName());
    }
}

CDocument* CWinApp::OpenDocumentFile(const std::string& path)
{
    CDocTemplate* docTemplate = FirstDocTemplate();
    return docTemplate != nullptr ? docTemplate->OpenDocumentFile(&path) : nullptr;
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd != nullptr) {
        // The window handles its own closing; Run ends only when its conditions see the result.
        m_pMainWnd->SendMessage(WM_CLOSE);
    }
}

int CWinApp::Run()
{
    WindowSystem& system = WindowSystem::Current();
    Screen& screen = system.GetScreen();
    MSG msg;
    // Tested again after each message, since a handler may destroy the window or request quitting.
    // Messages still queued then are not dispatched.
    while (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd() != kNoWindow && !system.QuitRequested()) {
        if (system.TakeMessage(msg)) {
            system.Dispatch(msg);
        } else {
            screen.WaitForEvents();
        }
    }
    return ExitInstance();
}

int AfxWinMain(CWinApp& app, Screen& screen, const ResourceSet& resources, std::string_view modulePath,
               std::string_view commandLine)
{
    // Declared before the try block, so it is still in force while the templates are cleared on
    // either way out.
    WindowSystem system(screen, resources);
    if (!app.m_pszAppName.empty()) {
        system.SetTitle(app.m_pszAppName);
    } else {
        app.m_pszAppName = system.Title();
    }
    app.m_pszModulePath = modulePath;
    app.m_pszHelpFilePath = modulePath;
    // A path shorter than four characters has no extension to replace and is kept whole.
    if (app.m_pszHelpFilePath.size() >= 4) {
        app.m_pszHelpFilePath.replace(app.m_pszHelpFilePath.size() - 4, 4, ".HLP");
    }
    app.m_lpCmdLine = commandLine;
    int exitCode = 0;
    try {
        exitCode = app.InitInstance() ? app.Run() : app.ExitInstance();
    } catch (...) {
        // The windows go before the failure leaves, so that nothing outlives the window system.
        app.m_templates.clear();
        app.m_pMainWnd = nullptr;
        throw;
    }
    // The exit code is already taken, so a quit request made during this teardown cannot change
    // it.
    app.m_templates.clear();
    app.m_pMainWnd = nullptr;
    return exitCode;
}

} // namespace ui
