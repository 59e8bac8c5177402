// The resource compiler end to end: fixtures/statements.rc is compiled by the build, and these
// tests read the tables it produced.

#include "platform/ui/resource_types.h"
#include "tests/support/host_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fixture {
// Holds literal expected values against the tables compiled from the fixture script, field by
// field and mostly by position. The tests reach one shared ResourceSet through Resources(), and
// single dialogs through Dialog(), which searches that set by id. They only read it, so they can
// run in any order. Before a list is indexed its size is asserted, so a table that came out short
// stops the test instead of being read past its end.
const ui::ResourceSet& StatementResources();
}

namespace {

const ui::ResourceSet& Resources()
{
    return fixture::StatementResources();
}

// Returns a reference into the shared set, not a copy. An unknown id throws, which GoogleTest
// reports as a failure of the running test, so callers can use the result without a check.
const ui::DialogTemplate& Dialog(int id)
{
    const auto& dialogs = Resources().dialogs;
    const auto found = std::find_if(dialogs.begin(), dialogs.end(), [id](const auto& d) { return d.id == id; });
    if (found == dialogs.end()) {
        throw std::runtime_error("no dialog " + std::to_string(id));
    }
    return *found;
}

// The two bits that dialog 20's controls all carry. An expected style for a control that starts
// hidden is written with WS_CHILD alone instead.
constexpr std::uint32_t kChildVisible = ui::WS_CHILD | ui::WS_VISIBLE;

TEST(CompiledScript, ControlStatementsGetTheirClassAndDefaultStyle)
{
    struct Expected {
        int id;
        ui::ControlClass controlClass;
        std::string_view text;
        std::uint32_t style;
    };
    // The rows stand in the order of the controls in dialog 20, because the loop below pairs them
    // by index. A control added to the fixture needs its row at the same place.
    const Expected expected[] = {
        {10, ui::ControlClass::Static, "ltext", ui::SS_LEFT | ui::WS_GROUP | kChildVisible},
        {11, ui::ControlClass::Button, "push", ui::BS_PUSHBUTTON | ui::WS_TABSTOP | kChildVisible},
        {12, ui::ControlClass::Button, "def", ui::BS_DEFPUSHBUTTON | ui::WS_TABSTOP | kChildVisible},
        {13, ui::ControlClass::Button, "check", ui::BS_CHECKBOX | ui::WS_TABSTOP | kChildVisible},
        {14, ui::ControlClass::Button, "auto", ui::BS_AUTOCHECKBOX | ui::WS_TABSTOP | kChildVisible},
        {15, ui::ControlClass::Edit, "", ui::WS_BORDER | ui::WS_TABSTOP | kChildVisible},
        // The simple combo-box kind (1) unless the script names another.
        {16, ui::ControlClass::ComboBox, "", 0x1 | ui::WS_TABSTOP | kChildVisible},
        {17, ui::ControlClass::ListBox, "", ui::LBS_NOTIFY | ui::WS_BORDER | kChildVisible},
        {18, ui::ControlClass::Static, "", ui::SS_ICON | kChildVisible},
        {19, ui::ControlClass::Button, "ctl", ui::BS_AUTOCHECKBOX | ui::WS_TABSTOP | kChildVisible},
    };
    const ui::DialogTemplate& dialog = Dialog(20);
    // The sizes have to match before the loop starts; with EXPECT_EQ the loop would go on and
    // index past the shorter list.
    ASSERT_EQ(dialog.controls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ui::ControlTemplate& control = dialog.controls[i];
        SCOPED_TRACE("control " + std::to_string(expected[i].id));
        EXPECT_EQ(control.id, expected[i].id);
        EXPECT_EQ(control.controlClass, expected[i].controlClass);
        EXPECT_EQ(control.text, expected[i].text);
        EXPECT_EQ(control.style, expected[i].style);
    }
}

TEST(CompiledScript, ControlPositionsAndIconReference)
{
    const ui::DialogTemplate& dialog = Dialog(20);
    // Each statement's four numbers, in script order, are 1, 2, 3 ... across the dialog.
    int next = 1;
    // The first control takes 1 to 4, the second 5 to 8, and so on. Eight controls come before the
    // icon, so it takes 33 and 34, and the control after it starts at 35. EXPECT_EQ evaluates each
    // argument once, so counting inside it works, but the checks must stay in the order x, y, cx,
    // cy.
    for (const ui::ControlTemplate& control : dialog.controls) {
        if (control.id == 18) {
            // ICON takes a position only; its size defaults to nothing.
            EXPECT_EQ(control.x, next++);
            EXPECT_EQ(control.y, next++);
            EXPECT_EQ(control.cx, 0);
            EXPECT_EQ(control.cy, 0);
            // The same id that the icon itself has in IconHoldsTheFilesBytes; this number is the
            // link between the control and the image.
            EXPECT_EQ(control.iconId, 7);
            continue;
        }
        EXPECT_EQ(control.x, next++) << control.id;
        EXPECT_EQ(control.y, next++) << control.id;
        EXPECT_EQ(control.cx, next++) << control.id;
        EXPECT_EQ(control.cy, next++) << control.id;
        EXPECT_EQ(control.iconId, 0) << control.id;
    }
}

TEST(CompiledScript, StylesAddToAndTakeFromTheDefaults)
{
    const ui::DialogTemplate& dialog = Dialog(21);
    ASSERT_EQ(dialog.controls.size(), 6u);
    EXPECT_EQ(dialog.controls[0].id, -1);
    EXPECT_EQ(dialog.controls[0].style, ui::SS_LEFT | ui::SS_NOPREFIX | kChildVisible);
    // Styles are compared whole, so a default bit left behind fails just as an added bit that is
    // missing. Against push button 11 in dialog 20, this one has lost WS_TABSTOP and WS_VISIBLE
    // and gained WS_GROUP.
    EXPECT_EQ(dialog.controls[1].style, ui::BS_PUSHBUTTON | ui::WS_GROUP | ui::WS_CHILD);
    EXPECT_EQ(dialog.controls[2].style, ui::ES_AUTOHSCROLL | ui::WS_TABSTOP | kChildVisible);
    EXPECT_EQ(dialog.controls[3].style, ui::CBS_DROPDOWNLIST | ui::WS_VSCROLL | ui::WS_TABSTOP | kChildVisible);
    const ui::ControlTemplate& icon = dialog.controls[4];
    EXPECT_EQ(icon.style, ui::SS_ICON | ui::WS_DISABLED | kChildVisible);
    // An icon control can have a size of its own: 3 by 4 here, where the one in dialog 20 has 0 by
    // 0.
    EXPECT_EQ(icon.cx, 3);
    EXPECT_EQ(icon.cy, 4);
    const ui::ControlTemplate& hiddenStatic = dialog.controls[5];
    EXPECT_EQ(hiddenStatic.controlClass, ui::ControlClass::Static);
    EXPECT_EQ(hiddenStatic.style, ui::SS_LEFT | ui::WS_CHILD);
    // Negative positions must come through with their sign; held in an unsigned 16-bit field, -1
    // would read back as 65535.
    EXPECT_EQ(hiddenStatic.x, -1);
    EXPECT_EQ(hiddenStatic.y, -2);
}

TEST(CompiledScript, DialogHeaders)
{
    const ui::DialogTemplate& withFont = Dialog(20);
    EXPECT_EQ(withFont.x, 1);
    EXPECT_EQ(withFont.y, 2);
    EXPECT_EQ(withFont.cx, 300);
    EXPECT_EQ(withFont.cy, 200);
    EXPECT_EQ(withFont.fontName, "System");
    EXPECT_EQ(withFont.fontSize, 9);
    // No STYLE: the default dialog style; FONT adds DS_SETFONT.
    EXPECT_EQ(withFont.style, ui::WS_POPUP | ui::WS_BORDER | ui::WS_SYSMENU | ui::DS_SETFONT);
    EXPECT_EQ(withFont.caption, "");

    const ui::DialogTemplate& styled = Dialog(21);
    // WS_SYSMENU from the default is gone: a style given for a dialog replaces the default, while
    // a control's style is merged with it. DS_SETFONT is absent too, in line with the empty font
    // name and the size 0 below.
    EXPECT_EQ(styled.style, ui::WS_POPUP | ui::WS_CAPTION | 0x4u);
    EXPECT_EQ(styled.caption, "見出し");
    EXPECT_EQ(styled.fontName, "");
    EXPECT_EQ(styled.fontSize, 0);

    const ui::DialogTemplate& empty = Dialog(22);
    EXPECT_EQ(empty.style, ui::WS_POPUP | ui::WS_BORDER | ui::WS_SYSMENU);
    EXPECT_TRUE(empty.controls.empty());
}

TEST(CompiledScript, StringEscapesAndCodePage932Texts)
{
    const auto& strings = Resources().strings;
    ASSERT_EQ(strings.size(), 5u);
    EXPECT_EQ(strings[0].id, 1);
    // "\x1eF" is 0x1E and 'F': a hex escape takes at most two digits; "\0610" is '1' and '0'.
    EXPECT_EQ(strings[0].text,
              "tab\tnewline\nquote\" backslash\\ hexA\x1e"
              "F octalA10");
    EXPECT_EQ(strings[1].id, 2);
    // The trail bytes of 表 and ソ are 0x5C and stay what they are, not escapes.
    EXPECT_EQ(strings[1].text, "表示とソ");
    // The same text byte by byte, which pins the encoding as well: 表 is 95 5C and ソ is 83 5C. The
    // check above alone would also pass if the table and this test were both built in some other
    // character set.
    EXPECT_EQ(strings[1].text, std::string_view("\x95\x5c\x8e\xa6\x82\xc6\x83\x5c"));
    EXPECT_EQ(strings[2].id, 3);
    // A string with no text still gets an entry, so the ones after it keep their places.
    EXPECT_EQ(strings[2].text, "");
    EXPECT_EQ(strings[3].text, "// and /* inside quotes are text */");
    // The highest id that fits in 16 bits; it must not turn into -1.
    EXPECT_EQ(strings[4].id, 65535);
    EXPECT_EQ(strings[4].text, "last");
}

TEST(CompiledScript, MenuNestsPopups)
{
    ASSERT_EQ(Resources().menus.size(), 1u);
    const ui::MenuTemplate& menu = Resources().menus[0];
    EXPECT_EQ(menu.id, 5);
    ASSERT_EQ(menu.items.size(), 2u);

    const ui::MenuItem& file = menu.items[0];
    EXPECT_EQ(file.kind, ui::MenuItemKind::Popup);
    // The literal is split because a C++ hex escape takes every hex digit that follows: written in
    // one piece, \x1eF would be the single value 0x1EF and not 0x1E and the letter F.
    EXPECT_EQ(file.text,
              "ﾌｧｲﾙ(\x1e"
              "F\x1f"
              "ﾌ)");
    ASSERT_EQ(file.items.size(), 3u);
    EXPECT_EQ(file.items[0].kind, ui::MenuItemKind::Command);
    EXPECT_EQ(file.items[0].text,
              "開く(\x1e"
              "O\x1f"
              "ｵ)...");
    EXPECT_EQ(file.items[0].id, 300);
    EXPECT_EQ(file.items[1].kind, ui::MenuItemKind::Separator);
    EXPECT_TRUE(file.items[1].items.empty());
    // A pop-up holds items of its own type, so the inner menu is reached the same way as the outer
    // one.
    const ui::MenuItem& nested = file.items[2];
    EXPECT_EQ(nested.kind, ui::MenuItemKind::Popup);
    ASSERT_EQ(nested.items.size(), 1u);
    EXPECT_EQ(nested.items[0].text, "Deep");
    EXPECT_EQ(nested.items[0].id, 301);

    EXPECT_EQ(menu.items[1].kind, ui::MenuItemKind::Command);
    EXPECT_EQ(menu.items[1].id, 302);
}

TEST(CompiledScript, AcceleratorKeysAndFlags)
{
    ASSERT_EQ(Resources().accelerators.size(), 1u);
    const ui::AcceleratorTable& table = Resources().accelerators[0];
    EXPECT_EQ(table.id, 5);
    struct Expected {
        std::uint16_t key;
        int command;
        std::uint8_t flags;
    };
    // The entries are compared by index, so script order counts. The 'a' row has no FVIRTKEY: it
    // is a character and keeps its lower case, whereas 'N' is a virtual key, whose code for a
    // letter is the capital.
    const Expected expected[] = {
        {'N', 400, ui::FVIRTKEY | ui::FCONTROL},
        {ui::VK_BACK, 401, ui::FVIRTKEY | ui::FALT},
        {ui::VK_DELETE, 402, ui::FVIRTKEY | ui::FSHIFT | ui::FCONTROL},
        {'a', 403, 0},
        {ui::VK_F6, 404, ui::FVIRTKEY},
    };
    ASSERT_EQ(table.entries.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(table.entries[i].key, expected[i].key);
        EXPECT_EQ(table.entries[i].command, expected[i].command);
        EXPECT_EQ(table.entries[i].flags, expected[i].flags);
    }
}

TEST(CompiledScript, VersionBlock)
{
    const ui::VersionInfo* version = Resources().version;
    ASSERT_NE(version, nullptr);
    // Copying into vectors lets one check cover the length and all the values, and prints both
    // sides on failure. The braced list has its own parentheses because the macro would otherwise
    // split it at the commas.
    EXPECT_EQ(std::vector<std::uint16_t>(std::begin(version->fileVersion), std::end(version->fileVersion)),
              (std::vector<std::uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<std::uint16_t>(std::begin(version->productVersion), std::end(version->productVersion)),
              (std::vector<std::uint16_t>{5, 6, 7, 8}));
    EXPECT_EQ(version->language, 0x411);
    EXPECT_EQ(version->codePage, 1200);
    ASSERT_EQ(version->strings.size(), 2u);
    EXPECT_EQ(version->strings[0].name, "FileDescription");
    EXPECT_EQ(version->strings[0].value, "説明");
    EXPECT_EQ(version->strings[1].name, "ProductName");
    EXPECT_EQ(version->strings[1].value, "Fixture");
}

TEST(CompiledScript, IconHoldsTheFilesBytes)
{
    ASSERT_EQ(Resources().icons.size(), 1u);
    const ui::IconResource& icon = Resources().icons[0];
    EXPECT_EQ(icon.id, 7);
    const std::string file = test::ReadHostFile(RC_FIXTURE_DIR "/tiny.ico");
    // Converts to unsigned bytes before comparing: where char is signed, the byte 0x80 would be
    // -128 and not 128.
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    // Two empty ranges are equal, so without this an empty file and an empty table would pass.
    ASSERT_FALSE(bytes.empty());
    // The form of std::equal with both ends also requires equal lengths, so a table cut short or
    // with extra bytes fails.
    EXPECT_TRUE(std::equal(icon.image.begin(), icon.image.end(), bytes.begin(), bytes.end()));
}

} // namespace
