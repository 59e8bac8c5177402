#pragma once

#include <string>

#include "platform/ui/wnd.h"

// Dialog data exchange: moving values between a window's controls and the members of its object,
// in one direction per run. Dialogs and form views run it from their DoDataExchange.

namespace ui {

// One direction of a data exchange between a dialog's controls and its members.
class CDataExchange {
public:
    CDataExchange(CWnd& dialog, bool saveAndValidate) : m_pDlgWnd(&dialog), m_bSaveAndValidate(saveAndValidate) {}

    CWnd* m_pDlgWnd;
    // true: controls to members; false: members to controls.
    bool m_bSaveAndValidate;
};

// A check box and an integer: the member reads 0 or 1.
void DDX_Check(CDataExchange* pDX, int id, int& value);
// A combo box and a text: on save the selected item's text (empty with no selection); on load the
// first item that begins with the text, without regard to case, is selected (nothing for an empty
// text).
void DDX_CBString(CDataExchange* pDX, int id, std::string& value);

} // namespace ui
