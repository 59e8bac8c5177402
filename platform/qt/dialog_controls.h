#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/dialog_units.h"
#include "platform/ui/resource_types.h"
#include "platform/ui/win_types.h"

// The controls of one dialog template, built as Qt widgets on a page (a dialog window or the form
// in the main window), and how each change the window system makes to a control is drawn: texts,
// check states, list and combo entries with their selection. It keeps no state of its own (the
// window system holds it) and knows the template's classes and styles, nothing of the program.
// What the user does comes back through the reports given; what the program does reports nothing.

namespace qtscreen {

// What the user did to a control, by its id: a click on a button or check box (an auto check box
// has already toggled on screen), an entry chosen in a list or combo, a text typed (its code page
// 932 form, empty when it has none), a double click in a list that notifies.
struct ControlReports {
    std::function<void(int id)> clicked;
    std::function<void(int id, int index)> selected;
    std::function<void(int id, std::string_view text)> typed;
    std::function<void(int id)> doubleClicked;
};

struct Control {
    int id = 0;
    ui::ControlClass controlClass = ui::ControlClass::Static;
    std::uint32_t style = 0;
    QWidget* widget = nullptr;
    // Whether '&' and 0x1E mark access keys in this control's label.
    bool mnemonics = false;
    // A static text too low for a second line: it never wraps, and a text wider than the control
    // is shortened in the middle (see SetText).
    bool oneLine = false;
    // The whole text a one-line static was last given and the width it was shortened to, so that
    // the same text again costs no measuring.
    QString wholeText;
    int shortenedWidth = -1;
    // When a screen reader was last told of a change of this static's text.
    std::chrono::steady_clock::time_point lastAnnounced{};
};

class DialogControls {
public:
    // Builds every control of the template on page, in template order (which is the tab order).
    DialogControls(QWidget* page, const ui::DialogTemplate& dialog, const DialogUnits& units,
                   std::span<const ui::IconResource> icons, const ControlReports& reports);

    // The control with this id, or null. Ids are not unique for statics (-1); the first one wins.
    Control* Find(int id);
    const std::vector<Control>& All() const { return controls_; }

    // A one-line static's text that does not fit shows shortened in the middle with an ellipsis,
    // keeping the last path element (the file name) whole, and the whole text as its tooltip.
    static void SetText(Control& control, std::string_view text);
    // Check boxes: 0 off, 1 on.
    static void SetCheck(Control& control, int state);
    // List and combo boxes. Indexes count from 0; -1 selects nothing.
    static void InsertItem(Control& control, int index, std::string_view text);
    static void SetItemTip(Control& control, int index, std::string_view tip, bool fixedDrive);
    static void ClearItems(Control& control);
    static void SetSelection(Control& control, int index);

private:
    std::vector<Control> controls_;
};

} // namespace qtscreen
