#pragma once

#include <string>

#include "app/pvl_app.h"
#include "app/pvl_view.h"
#include "platform/script/script_screen.h"
#include "platform/ui/doc_template.h"
#include "platform/ui/window_system.h"
#include "res/program_resources.h"

// The program started on the scripted screen with its real resources, held open so that a test
// can act on the view and its dialogs between the user's steps (which the test adds to user
// before or while it runs), and, through onLine, at each line the screen records. Ending the
// harness closes the main window.

namespace test {

struct AppHarness {
    explicit AppHarness(const std::string& modulePath = "C:\\TOOLS\\PARVOLIN.EXE",
                        script::ScriptScreen::LineSink onLine = {})
        : screen(user, std::move(onLine)), system(screen, res::ProgramResources())
    {
        app.m_pszModulePath = modulePath;
        app.m_pszHelpFilePath = modulePath.substr(0, modulePath.size() - 4) + ".HLP";
        app.InitInstance();
    }

    CPvlView& View() const
    {
        auto* docTemplate = static_cast<ui::CSingleDocTemplate*>(app.FirstDocTemplate());
        return static_cast<CPvlView&>(*docTemplate->View());
    }
    ui::HWND MainWindow() const { return app.m_pMainWnd->GetSafeHwnd(); }

    script::ScriptedUser user;
    script::ScriptScreen screen;
    ui::WindowSystem system;
    CPvlApp app;
};

} // namespace test
