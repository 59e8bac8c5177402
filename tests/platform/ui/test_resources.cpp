/*
 * Builds the tests' menus, dialogs, accelerators and strings as constant tables, in place of a
 * compiled resource file. The tables are stacked from the inside out: control lists go into dialog
 * templates, menu items into a menu bar, and these into one ResourceSet that TestResources hands
 * out. Entries are matched by id, so the frame's menu, accelerators and string share kFrame.
 */
#include "tests/platform/ui/test_resources.h"

#include "platform/ui/win_types.h"

namespace test {

namespace {

using ui::ControlClass;

constexpr std::uint32_t kButton = ui::WS_CHILD | ui::WS_VISIBLE | ui::BS_PUSHBUTTON;

constexpr ui::ControlTemplate kPageControls[] = {
    {ControlClass::Button, kPageButton, "Go", kButton, 10, 10, 80, 20},
    {ControlClass::Button, kPageOther, "Other", kButton, 10, 40, 80, 20},
};

// Only kCombo has CBS_SORT, so its entries may stand in another order than they were added in;
// kEditCombo has no such style and takes typed text.
constexpr ui::ControlTemplate kModalControls[] = {
    {ControlClass::Button, ui::IDOK, "OK", ui::WS_CHILD | ui::WS_VISIBLE | ui::BS_DEFPUSHBUTTON, 100, 5, 40, 14},
    {ControlClass::Button, ui::IDCANCEL, "Cancel", kButton, 100, 25, 40, 14},
    {ControlClass::Button, kCheck, "Option", ui::WS_CHILD | ui::WS_VISIBLE | ui::BS_AUTOCHECKBOX, 5, 5, 80, 10},
    {ControlClass::ComboBox, kCombo, "", ui::WS_CHILD | ui::WS_VISIBLE | ui::CBS_DROPDOWNLIST | ui::CBS_SORT, 5, 20, 40,
     50},
    {ControlClass::ComboBox, kEditCombo, "", ui::WS_CHILD | ui::WS_VISIBLE | ui::CBS_DROPDOWN, 50, 20, 40, 50},
};

// kHiddenEdit has no WS_VISIBLE, which is what keeps it hidden when the dialog shows.
constexpr ui::ControlTemplate kModelessControls[] = {
    {ControlClass::Static, kStatic, "", ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_LEFT, 5, 5, 100, 10},
    {ControlClass::Button, ui::IDCANCEL, "Cancel", kButton, 60, 20, 40, 14},
    {ControlClass::Edit, kHiddenEdit, "", ui::WS_CHILD | ui::ES_AUTOHSCROLL, 5, 20, 50, 12},
};

// Leaves out WS_VISIBLE; the modeless dialog adds it in its own row and so shows on creation,
// while the modal one does not.
constexpr std::uint32_t kPopup = ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;

constexpr ui::DialogTemplate kDialogs[] = {
    {kPage, ui::WS_CHILD, 0, 0, 100, 70, "", "System", 10, kPageControls},
    {kModal, kPopup, 10, 10, 150, 60, "Modal", "System", 10, kModalControls},
    {kModeless, kPopup | ui::WS_VISIBLE, 0, 0, 120, 40, "Busy", "System", 10, kModelessControls},
};

constexpr ui::MenuItem kCommands[] = {
    {ui::MenuItemKind::Command, "View", kCmdView, {}},   {ui::MenuItemKind::Command, "Document", kCmdDocument, {}},
    {ui::MenuItemKind::Command, "Frame", kCmdFrame, {}}, {ui::MenuItemKind::Command, "App", kCmdApp, {}},
    {ui::MenuItemKind::Command, "Both", kCmdBoth, {}},   {ui::MenuItemKind::Command, "Nobody", kCmdNobody, {}},
    {ui::MenuItemKind::Command, "Order", kCmdOrder, {}}, {ui::MenuItemKind::Separator, "", 0, {}},
    {ui::MenuItemKind::Command, "Exit", 57665, {}},
};

constexpr ui::MenuItem kMenuBar[] = {
    {ui::MenuItemKind::Popup, "File", 0, kCommands},
};

constexpr ui::MenuTemplate kMenus[] = {{kFrame, kMenuBar}};

// Shift+F6 sends the same command as the menu's "Frame" item. Ctrl+S sends an id that no item of
// this menu has.
constexpr ui::AcceleratorEntry kKeys[] = {
    {'S', 57603, ui::FVIRTKEY | ui::FCONTROL},
    {ui::VK_F6, kCmdFrame, ui::FVIRTKEY | ui::FSHIFT},
};

constexpr ui::AcceleratorTable kAccelerators[] = {{kFrame, kKeys}};

constexpr ui::StringEntry kStrings[] = {
    {kFrame, "Tester \nTest\nTest document\nTest files (*.tst)\n.tst"},
    {57344, "Tester"},
};

constexpr ui::ResourceSet kResources{kDialogs, kMenus, kAccelerators, kStrings, nullptr, {}};

} // namespace

// The set has static lifetime, so the reference stays good for the whole run of the tests.
const ui::ResourceSet& TestResources()
{
    return kResources;
}

} // namespace test
