/*
 * Builds a control's state from its template and answers questions about it by window class and
 * style bits. WindowSystem looks controls up by id, checks indexes, and then has the control apply
 * its own rules for text, sorting and selection.
 */
#include "platform/ui/window_state.h"

#include <algorithm>

namespace ui {

ControlState ControlState::FromTemplate(const ControlTemplate& item)
{
    ControlState control;
    control.id = item.id;
    control.controlClass = item.controlClass;
    control.style = item.style;
    control.text = item.text;
    control.enabled = (item.style & WS_DISABLED) == 0;
    control.visible = (item.style & WS_VISIBLE) != 0;
    return control;
}

bool ControlState::IsCheckBox() const
{
    // The button kind is a number within the masked bits, not a set of flags, so it is compared
    // whole.
    std::uint32_t kind = style & BS_TYPEMASK;
    return controlClass == ControlClass::Button && (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX);
}

bool ControlState::IsAutoCheckBox() const
{
    return controlClass == ControlClass::Button && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

bool ControlState::IsDropDownList() const
{
    return controlClass == ControlClass::ComboBox && (style & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST;
}

std::string ControlState::Text() const
{
    if (IsDropDownList()) {
        // With no selection this is empty, even if the text member holds something.
        return Item(selection).value_or(std::string());
    }
    return text;
}

int ControlState::InsertionIndex(std::string_view entry) const
{
    bool sorted = (controlClass == ControlClass::ComboBox && (style & CBS_SORT) != 0) ||
                  (controlClass == ControlClass::ListBox && (style & LBS_SORT) != 0);
    if (!sorted) {
        return static_cast<int>(items.size());
    }
    // The search relies on the items being in order already. Adding "B" to {"A", "B", "C"} gives
    // 2, behind its equal.
    return static_cast<int>(std::ranges::upper_bound(items, entry, std::less<>{}) - items.begin());
}

std::optional<std::string> ControlState::Item(int index) const
{
    if (index < 0 || index >= static_cast<int>(items.size())) {
        return std::nullopt;
    }
    return items[static_cast<std::size_t>(index)];
}

void ControlState::Select(int index)
{
    selection = index;
    // The caller must have checked the upper bound. Index -1 clears the selection but leaves the
    // edit field's text.
    if (controlClass == ControlClass::ComboBox && !IsDropDownList() && index >= 0) {
        text = items[static_cast<std::size_t>(index)];
    }
}

ControlState* WindowState::FindControl(int id)
{
    // The pointer leads into the vector and is void once a control is added or the window is
    // erased.
    auto found = std::ranges::find(controls, id, &ControlState::id);
    return found == controls.end() ? nullptr : &*found;
}

const ControlState* WindowState::FindControl(int id) const
{
    auto found = std::ranges::find(controls, id, &ControlState::id);
    return found == controls.end() ? nullptr : &*found;
}

} // namespace ui
