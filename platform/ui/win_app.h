#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/cmd_target.h"
#include "platform/ui/doc_template.h"
#include "platform/ui/screen.h"

// The application: one object per program, with its start-up step (InitInstance), its document
// templates and its main window, the file commands new, open and exit, and the main loop.
// AfxWinMain puts a window system in force for the screen and resources given, starts the
// application, runs the loop until the main window is gone, and tears the windows down.

namespace ui {

// Command ids of the application's own commands.
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_HELP_INDEX = 57669;

constexpr std::uint32_t RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return static_cast<std::uint32_t>(red) | (static_cast<std::uint32_t>(green) << 8) |
           (static_cast<std::uint32_t>(blue) << 16);
}

class CWnd;

class CWinApp : public CCmdTarget {
public:
    // name: the program's title; empty takes string 57344 of the resources.
    explicit CWinApp(std::string_view name = {});
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The start-up step; false ends the program at once.
    virtual bool InitInstance();
    virtual int ExitInstance();

    // Background and text colour of every dialog and message box.
    void SetDialogBkColor(std::uint32_t background = RGB(192, 192, 192), std::uint32_t text = RGB(0, 0, 0));
    // The framework's recently-used-file count. This program's menu lists no recent files, so the
    // limit is kept and nothing is read.
    void LoadStdProfileSettings(unsigned maxRecentFiles = 4);
    // Takes the template over.
    void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    CDocTemplate* FirstDocTemplate() const;

    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    CDocument* OpenDocumentFile(const std::string& path);

    // Runs the main loop until the main window has gone; the exit code.
    int Run();

    CWnd* m_pMainWnd = nullptr;
    std::string m_pszAppName;
    // The executable's full DOS path and the help file beside it (".EXE" replaced by ".HLP").
    std::string m_pszModulePath;
    std::string m_pszHelpFilePath;
    std::string m_lpCmdLine;
    std::uint32_t m_dialogBackground = RGB(192, 192, 192);
    std::uint32_t m_dialogText = RGB(0, 0, 0);
    unsigned m_nMaxRecentFiles = 0;

protected:
    const MessageMap* GetMessageMap() const override;

private:
    friend int AfxWinMain(CWinApp& app, Screen& screen, const ResourceSet& resources, std::string_view modulePath,
                          std::string_view commandLine);

    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

// The application in force, or null.
CWinApp* AfxGetApp();

// The application's main window, or null when there is none yet.
CWnd* AfxGetMainWnd();

// Runs the application on the screen: its start-up step, then the main loop. The exit code; the
// screen's failures (a scripted user that did not expect what was shown) pass through as
// exceptions after the windows are gone.
int AfxWinMain(CWinApp& app, Screen& screen, const ResourceSet& resources, std::string_view modulePath,
               std::string_view commandLine);

} // namespace ui
