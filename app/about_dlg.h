#pragma once

#include "platform/ui/dialog.h"

// The About box, template 100: the program's name and version, closed by OK or its window menu.
class CAboutDlg : public ui::CDialog {
public:
    static constexpr int IDD = 100;

    CAboutDlg() : CDialog(IDD) {}
};
