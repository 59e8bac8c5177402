#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/resource_types.h"
#include "platform/ui/win_types.h"

// What the platform knows of a window and its controls: caption, visible, enabled, and per control
// its text, check state, list entries and selection. This is the only copy: a screen draws from it
// and never keeps its own. The rules of the controls live here too (a sorted list inserts in byte
// order, a drop-down list's text is its selected entry); the window system applies them and tells
// the screen what changed.

namespace ui {

struct ControlState {
    int id = 0;
    ControlClass controlClass = ControlClass::Static;
    std::uint32_t style = 0;
    std::string text;
    bool enabled = true;
    bool visible = true;
    int check = BST_UNCHECKED;
    std::vector<std::string> items;
    int selection = CB_ERR;

    // A control as its template makes it: the template's text, unchecked, an empty list.
    static ControlState FromTemplate(const ControlTemplate& item);

    bool IsList() const { return controlClass == ControlClass::ComboBox || controlClass == ControlClass::ListBox; }
    bool IsCheckBox() const;
    bool IsAutoCheckBox() const;
    // A combo box with a drop-down list and no edit field of its own.
    bool IsDropDownList() const;
    // What GetDlgItemText gives: a drop-down list's selected entry, otherwise the control's text.
    std::string Text() const;
    // Where AddString puts a new entry: at the end, or in a sorted list (CBS_SORT, LBS_SORT) after
    // every entry that does not sort after it in byte order.
    int InsertionIndex(std::string_view entry) const;
    // The entry at index, or nothing out of range.
    std::optional<std::string> Item(int index) const;
    // Selects an entry that exists (or none, -1); a combo box with an edit field of its own shows
    // the entry there too.
    void Select(int index);
};

struct WindowState {
    HWND owner = kNoWindow;
    // A page inside its owner (the form view), not a window of its own.
    bool child = false;
    int templateId = 0;
    std::string caption;
    bool visible = false;
    bool enabled = true;
    std::vector<ControlState> controls;
    // The main frame's menu and keys; null for dialogs.
    const MenuTemplate* menu = nullptr;
    const AcceleratorTable* accelerators = nullptr;

    // The control with this id, or null. Statics share id -1; the first one wins.
    ControlState* FindControl(int id);
    const ControlState* FindControl(int id) const;
};

} // namespace ui
