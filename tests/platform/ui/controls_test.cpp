#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/script_screen.h"
#include "platform/ui/dialog.h"
#include "platform/ui/services.h"
#include "platform/ui/window_system.h"
#include "tests/platform/ui/test_resources.h"

// The controls' state and rules, which the window system keeps for every screen: sorted lists,
// selections, texts and checks as the program set them, and what the user's input does to them.

namespace {

using namespace test;

struct OpenDialog {
    script::ScriptedUser user;
    script::ScriptScreen screen{user};
    ui::WindowSystem system{screen, TestResources()};
    ui::CDialog dialog{kModal};
    ui::HWND hwnd = ui::kNoWindow;

    OpenDialog()
    {
        dialog.Create(kModal);
        hwnd = dialog.GetSafeHwnd();
    }
};

TEST(ListControls, SortByBytesStartWithoutSelectionAndKeepTheSelectedEntry)
{
    OpenDialog d;
    // 0x81 0x20 is no valid code page 932 text; the list keeps the bytes and sorts them as bytes.
    for (const char* entry : {"[-c-]", "\x81\x20odd", "[-a-]"}) {
        ui::ComboBoxAddString(d.hwnd, kCombo, entry);
    }
    EXPECT_EQ(ui::ComboBoxGetCount(d.hwnd, kCombo), 3);
    EXPECT_EQ(ui::ComboBoxGetCurSel(d.hwnd, kCombo), ui::CB_ERR);
    EXPECT_EQ(ui::GetDlgItemText(d.hwnd, kCombo), "");
    EXPECT_EQ(ui::ComboBoxGetLBText(d.hwnd, kCombo, 0), "[-a-]");
    EXPECT_EQ(ui::ComboBoxGetLBText(d.hwnd, kCombo, 2), "\x81\x20odd");
    EXPECT_EQ(ui::ComboBoxGetLBText(d.hwnd, kCombo, 3), std::nullopt);
    EXPECT_EQ(ui::ComboBoxGetLBText(d.hwnd, kCombo, -1), std::nullopt);

    EXPECT_EQ(ui::ComboBoxSetCurSel(d.hwnd, kCombo, 3), ui::CB_ERR);
    EXPECT_EQ(ui::ComboBoxGetCurSel(d.hwnd, kCombo), ui::CB_ERR);
    EXPECT_EQ(ui::ComboBoxSetCurSel(d.hwnd, kCombo, 1), 1);
    // A drop-down list's text is its selected entry.
    EXPECT_EQ(ui::GetDlgItemText(d.hwnd, kCombo), "[-c-]");
    // An entry sorted in before the selected one moves the selection with its entry; an equal one
    // goes after it.
    EXPECT_EQ(ui::ComboBoxAddString(d.hwnd, kCombo, "[-b-]"), 1);
    EXPECT_EQ(ui::ComboBoxAddString(d.hwnd, kCombo, "[-c-]"), 3);
    EXPECT_EQ(ui::ComboBoxGetCurSel(d.hwnd, kCombo), 2);
    EXPECT_EQ(ui::GetDlgItemText(d.hwnd, kCombo), "[-c-]");

    EXPECT_EQ(ui::ComboBoxSetCurSel(d.hwnd, kCombo, -1), ui::CB_ERR);
    EXPECT_EQ(ui::GetDlgItemText(d.hwnd, kCombo), "");
    ui::ComboBoxResetContent(d.hwnd, kCombo);
    EXPECT_EQ(ui::ComboBoxGetCount(d.hwnd, kCombo), 0);
    // A control that is no list takes no entries.
    EXPECT_EQ(ui::ComboBoxAddString(d.hwnd, kCheck, "x"), ui::CB_ERR);
    EXPECT_EQ(ui::ComboBoxGetCount(d.hwnd, 999), ui::CB_ERR);
}

TEST(Controls, TextsAndChecksReadBackAsTheProgramSetThemAndOnlyChangesAreDrawn)
{
    OpenDialog d;
    EXPECT_EQ(ui::GetDlgItemText(d.hwnd, kCheck), "Option") << "a new window has its template's texts";
    EXPECT_EQ(ui::IsDlgButtonChecked(d.hwnd, kCheck), ui::BST_UNCHECKED);
    const std::string path = "C:\\A&B\\\x95\x9c\x8c\xb3.TXT";
    ui::SetDlgItemText(d.hwnd, kCheck, path);
    ui::SetDlgItemText(d.hwnd, kCheck, path);
    EXPECT_EQ(ui::GetDlgItemText(d.hwnd, kCheck), path);
    ui::CheckDlgButton(d.hwnd, kCheck, ui::BST_CHECKED);
    ui::CheckDlgButton(d.hwnd, kCheck, ui::BST_CHECKED);
    EXPECT_EQ(ui::IsDlgButtonChecked(d.hwnd, kCheck), ui::BST_CHECKED);
    const std::vector<std::string>& lines = d.screen.Transcript();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"text \"Modal\" 21 \"" + path + "\"", "check \"Modal\" 21 1"}));
    // A control the template does not have reaches nothing.
    ui::SetDlgItemText(d.hwnd, 999, "x");
    EXPECT_EQ(ui::GetDlgItemText(d.hwnd, 999), "");
    EXPECT_EQ(d.screen.Transcript().size(), lines.size());
}

TEST(ListControls, AComboWithAnEditFieldHasTheTypedTextOrTheEntryChosen)
{
    OpenDialog d;
    ui::ComboBoxAddString(d.hwnd, kEditCombo, "B:\\");
    ui::ComboBoxAddString(d.hwnd, kEditCombo, "A:\\");
    EXPECT_EQ(ui::ComboBoxGetLBText(d.hwnd, kEditCombo, 0), "B:\\") << "an unsorted list keeps the order";
    d.system.TextTyped(d.hwnd, kEditCombo, "C:\\WORK");
    EXPECT_EQ(ui::GetDlgItemText(d.hwnd, kEditCombo), "C:\\WORK");
    ui::ComboBoxSetCurSel(d.hwnd, kEditCombo, 1);
    EXPECT_EQ(ui::GetDlgItemText(d.hwnd, kEditCombo), "A:\\");
    d.system.ItemSelected(d.hwnd, kEditCombo, 0);
    EXPECT_EQ(ui::GetDlgItemText(d.hwnd, kEditCombo), "B:\\");
}

TEST(Controls, TheUsersInputChangesTheStateBeforeTheProgramHearsOfIt)
{
    OpenDialog d;
    ui::ComboBoxAddString(d.hwnd, kCombo, "[-a-]");
    ui::ComboBoxAddString(d.hwnd, kCombo, "[-b-]");
    // An auto check box toggles with each click.
    d.system.ButtonClicked(d.hwnd, kCheck);
    EXPECT_EQ(ui::IsDlgButtonChecked(d.hwnd, kCheck), ui::BST_CHECKED);
    d.system.ButtonClicked(d.hwnd, kCheck);
    EXPECT_EQ(ui::IsDlgButtonChecked(d.hwnd, kCheck), ui::BST_UNCHECKED);
    d.system.ButtonClicked(d.hwnd, ui::IDOK);
    EXPECT_EQ(ui::IsDlgButtonChecked(d.hwnd, ui::IDOK), ui::BST_UNCHECKED) << "a push button has no check";
    d.system.ItemSelected(d.hwnd, kCombo, 1);
    EXPECT_EQ(ui::GetDlgItemText(d.hwnd, kCombo), "[-b-]");
    // A choice that is not there changes nothing and tells the program nothing.
    d.system.ItemSelected(d.hwnd, kCombo, 5);
    EXPECT_EQ(ui::ComboBoxGetCurSel(d.hwnd, kCombo), 1);

    std::vector<ui::MSG> posted;
    ui::MSG msg;
    while (d.system.TakeMessage(msg)) {
        posted.push_back(msg);
    }
    ASSERT_EQ(posted.size(), 4U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(posted[i].lParam, ui::BN_CLICKED);
    }
    EXPECT_EQ(posted[3].wParam, static_cast<ui::WPARAM>(kCombo));
    EXPECT_EQ(posted[3].lParam, ui::CBN_SELCHANGE);
}

} // namespace
