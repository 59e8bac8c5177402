#pragma once

#include <QWidget>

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
// in the main window), and the per-control operations the program reaches them by: texts, check
// states, list and combo items with their selection. It knows the template's classes and styles and
// nothing of the program; what the user does comes back through one notification callback.

namespace qtscreen {

// Reports what the user did to a control: its id and the notification code (BN_CLICKED,
// CBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK, EN_CHANGE). What the program does to a control
// reports nothing.
using ControlNotify = std::function<void(int id, ui::LPARAM code)>;

struct Control {
    int id = 0;
    ui::ControlClass controlClass = ui::ControlClass::Static;
    std::uint32_t style = 0;
    QWidget* widget = nullptr;
    // Whether '&' and 0x1E mark access keys in this control's label.
    bool mnemonics = false;
    // The text as the program set it, so reading it back yields the same bytes.
    std::string text;
};

class DialogControls {
public:
    // Builds every control of the template on page, in template order (which is the tab order).
    DialogControls(QWidget* page, const ui::DialogTemplate& dialog, const DialogUnits& units,
                   std::span<const ui::IconResource> icons, ControlNotify notify);

    // The control with this id, or null. Ids are not unique for statics (-1); the first one wins.
    Control* Find(int id);
    const Control* Find(int id) const;
    const std::vector<Control>& All() const { return controls_; }

    static void SetText(Control& control, std::string_view text);
    static std::string Text(const Control& control);

    // Check boxes: 0 off, 1 on.
    static void SetCheck(Control& control, int state);
    static int Check(const Control& control);

    // List and combo boxes. Indexes count from 0; -1 means none. A sorted list inserts in byte
    // order of the texts.
    static int AddItem(Control& control, std::string_view text);
    static void ClearItems(Control& control);
    static int ItemCount(const Control& control);
    static std::optional<std::string> ItemText(const Control& control, int index);
    static bool SetSelection(Control& control, int index);
    static int Selection(const Control& control);

private:
    std::vector<Control> controls_;
};

} // namespace qtscreen
