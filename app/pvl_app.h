#pragma once

#include "platform/ui/win_app.h"

// The application: white dialogs, one single-document template (document CPvlDoc, frame
// CMainFrame, view CPvlView on resource 2), an empty document or the one named on the command
// line, and the program-wide paths from the help file's path. Its own command is the About box.

class CPvlApp : public ui::CWinApp {
public:
    static constexpr int IDR_MAINFRAME = 2;

    bool InitInstance() override;
    void OnAppAbout();

protected:
    const ui::MessageMap* GetMessageMap() const override;
};
