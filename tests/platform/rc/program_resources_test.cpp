// The program's compiled resources: every template, the menu, the shortcut keys, the string table,
// the version block and the icon, as the program asks for them by id.

#include "res/program_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Compares the program's compiled resources with expected values written out in tables, reading
// one shared set that stays unchanged. Dialogs and controls are looked up by id, and the lookups
// return pointers into that set, or null when there is no match. The kTemplates table drives both
// the check of layout and controls and the check of window styles. The menu, shortcut keys and
// version strings are compared by position, so their order is part of what is tested, while the
// strings of the string table are found by id.
const ui::ResourceSet& Resources()
{
    return res::ProgramResources();
}

// Null for an unknown id lets a test report the missing template under its own trace. The end
// iterator must not be dereferenced, so it is compared first, and only then does &* turn the
// iterator into a pointer.
const ui::DialogTemplate* FindDialog(int id)
{
    const auto& dialogs = Resources().dialogs;
    const auto found = std::find_if(dialogs.begin(), dialogs.end(), [id](const auto& d) { return d.id == id; });
    return found == dialogs.end() ? nullptr : &*found;
}

// Finds the first match only. Ids need not be unique in a template: template 100 has three
// controls with id -1, and of those only the first can be reached here.
const ui::ControlTemplate* FindControl(const ui::DialogTemplate& dialog, int id)
{
    const auto found =
        std::find_if(dialog.controls.begin(), dialog.controls.end(), [id](const auto& c) { return c.id == id; });
    return found == dialog.controls.end() ? nullptr : &*found;
}

// Keeps order and duplicates, so one vector comparison shows a control that is missing, added or
// moved. Template 100 gives {-1, -1, -1, 1}.
std::vector<int> ControlIds(const ui::DialogTemplate& dialog)
{
    std::vector<int> ids;
    for (const ui::ControlTemplate& control : dialog.controls) {
        ids.push_back(control.id);
    }
    return ids;
}

struct TemplateCase {
    int id;
    std::string_view caption;
    // Compared as they stand with the template's own numbers, with no scaling to pixels.
    int x, y, cx, cy;
    int fontSize;
    // The controls' ids in template order, which is the tab order.
    std::vector<int> controlIds;
};

// One row for each dialog; the test below compares the counts, so a dialog added to the program
// needs a row here. Row 103, for example, is placed at 10, 10, measures 185 by 108, uses font size
// 10 and has ten controls, with 1 and 2 first in the tab order.
const TemplateCase kTemplates[] = {
    {100, "Parvolin のバージョン情報", 34, 22, 217, 55, 10, {-1, -1, -1, 1}},
    {101, "", 0, 0, 107, 97, 10, {101, 102, 120}},
    {102, "処理中...", 0, 0, 179, 36, 10, {2, 131, 132}},
    {103, "ｺﾋﾟｰ先の指定", 10, 10, 185, 108, 10, {1, 2, 103, 104, 115, 105, 107, 108, 119, 120}},
    {104, "復元もとの指定", 0, 0, 183, 54, 10, {-1, 1, 2, 109}},
    {105, "削除中...", 0, 0, 102, 35, 10, {125, 131}},
    {1536,
     "復元先ディレクトリ",
     36,
     24,
     104,
     144,
     8,
     {1, 2, -1, 1088, 1121, 1091, 1137, 1038, 1090, 1152, 1120, 1040, 1089, 1136}},
    {1537, "ディスクのセット", 0, 0, 201, 64, 10, {-1, 1, 2, 112, 111}},
    {1538, "ｺﾋﾟｰﾊﾟﾗﾒｰﾀの指定", 10, 10, 185, 108, 10, {1, 2, 113, 114, 117, 108, 116, 118, 119, 120}},
};

TEST(ProgramResources, EveryTemplateWithItsCaptionSizeFontAndControls)
{
    // Catches a dialog that has no row; the loop catches a row that has no dialog. It is not
    // fatal, so the loop still runs and can tell which template is missing.
    EXPECT_EQ(Resources().dialogs.size(), std::size(kTemplates));
    for (const TemplateCase& expected : kTemplates) {
        SCOPED_TRACE("template " + std::to_string(expected.id));
        const ui::DialogTemplate* dialog = FindDialog(expected.id);
        // Fatal, because the checks below go through the pointer. It ends the whole test, so the
        // templates after a missing one are not looked at.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->caption, expected.caption);
        EXPECT_EQ(dialog->x, expected.x);
        EXPECT_EQ(dialog->y, expected.y);
        EXPECT_EQ(dialog->cx, expected.cx);
        EXPECT_EQ(dialog->cy, expected.cy);
        EXPECT_EQ(dialog->fontSize, expected.fontSize);
        // The name is copied and put in lower case before the comparison, so "System" and "SYSTEM"
        // both pass.
        std::string fontName(dialog->fontName);
        std::transform(fontName.begin(), fontName.end(), fontName.begin(), [](char c) { return std::tolower(c); });
        EXPECT_EQ(fontName, "system");
        // In a Win32 dialog template the font size and name are present only when this flag is
        // set.
        EXPECT_TRUE(dialog->style & ui::DS_SETFONT);
        EXPECT_EQ(ControlIds(*dialog), expected.controlIds);
    }
}

TEST(ProgramResources, WindowStylesOfTheTemplates)
{
    for (const TemplateCase& expected : kTemplates) {
        SCOPED_TRACE("template " + std::to_string(expected.id));
        const ui::DialogTemplate& dialog = *FindDialog(expected.id);
        // Taken first because it must lack what the other templates need. All four bits are masked
        // and only WS_CHILD may remain, so a caption, a pop-up style or initial visibility each
        // fail the check.
        if (expected.id == 101) {
            // The view's form is a child page without a frame of its own.
            EXPECT_EQ(dialog.style & (ui::WS_CHILD | ui::WS_POPUP | ui::WS_CAPTION | ui::WS_VISIBLE), ui::WS_CHILD);
            continue;
        }
        const std::uint32_t frame = ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
        // Comparing with the whole mask requires every one of the bits; testing for non-zero would
        // pass with just one of them. Bits outside the mask, such as DS_SETFONT, are ignored here.
        EXPECT_EQ(dialog.style & frame, frame);
        // Only the two modeless progress dialogs are on screen as soon as they are created.
        const bool visible = expected.id == 102 || expected.id == 105;
        // Checked both ways: 102 and 105 must have the bit, and the other framed templates must
        // not.
        EXPECT_EQ((dialog.style & ui::WS_VISIBLE) != 0, visible);
    }
}

TEST(ProgramResources, OnlyTheDirectoryChoosersFileControlsAreHidden)
{
    // These are the last seven ids in the kTemplates row for 1536, so a change to the hidden
    // controls there has to be made here as well.
    const std::vector<int> hidden = {1038, 1090, 1152, 1120, 1040, 1089, 1136};
    for (const ui::DialogTemplate& dialog : Resources().dialogs) {
        for (const ui::ControlTemplate& control : dialog.controls) {
            // The dialog has to match as well as the control, since control ids are unique at most
            // within their own dialog: id 1, for one, occurs in 100, 103 and 104.
            const bool isHidden =
                dialog.id == 1536 && std::find(hidden.begin(), hidden.end(), control.id) != hidden.end();
            // Compares two truth values, so a control hidden by mistake fails just as one of the
            // seven that is shown. The inner parentheses are needed because == binds tighter than
            // &.
            EXPECT_EQ((control.style & ui::WS_VISIBLE) == 0, isHidden)
                << "template " << dialog.id << " control " << control.id;
            EXPECT_TRUE(control.style & ui::WS_CHILD) << "template " << dialog.id << " control " << control.id;
            // Control positions count from the dialog's own corner. The chooser is 104 wide, so a
            // control at x 104 or more would be out of sight even if it were made visible.
            if (isHidden) {
                // Placed outside the chooser's width.
                EXPECT_GE(control.x, dialog.cx) << control.id;
            }
        }
    }
}

TEST(ProgramResources, ButtonKindsAndDriveLists)
{
    struct KindCase {
        int dialogId;
        int controlId;
        ui::ControlClass controlClass;
        // Compared under a mask that depends on the class: the button type bits for a button, the
        // lowest two bits for a combo box.
        std::uint32_t kind;
    };
    const std::uint32_t driveList = ui::CBS_DROPDOWNLIST;
    // The rows are found by dialog and control id, so their order is free. Not every control is
    // listed, only those whose kind is checked. The two copy dialogs, 103 and 1538, have four
    // automatic check boxes each.
    const KindCase cases[] = {
        {100, 1, ui::ControlClass::Button, ui::BS_DEFPUSHBUTTON},
        {101, 101, ui::ControlClass::Button, ui::BS_PUSHBUTTON},
        {102, 2, ui::ControlClass::Button, ui::BS_PUSHBUTTON},
        {103, 1, ui::ControlClass::Button, ui::BS_DEFPUSHBUTTON},
        {103, 103, ui::ControlClass::Button, ui::BS_AUTOCHECKBOX},
        {103, 104, ui::ControlClass::Button, ui::BS_AUTOCHECKBOX},
        {103, 115, ui::ControlClass::Button, ui::BS_AUTOCHECKBOX},
        {103, 105, ui::ControlClass::Button, ui::BS_AUTOCHECKBOX},
        {1538, 113, ui::ControlClass::Button, ui::BS_AUTOCHECKBOX},
        {1538, 114, ui::ControlClass::Button, ui::BS_AUTOCHECKBOX},
        {1538, 116, ui::ControlClass::Button, ui::BS_AUTOCHECKBOX},
        {1538, 118, ui::ControlClass::Button, ui::BS_AUTOCHECKBOX},
        {105, 125, ui::ControlClass::Button, ui::BS_PUSHBUTTON},
        {1537, 1, ui::ControlClass::Button, ui::BS_DEFPUSHBUTTON},
        {1537, 111, ui::ControlClass::Button, ui::BS_PUSHBUTTON},
        {104, 1, ui::ControlClass::Button, ui::BS_DEFPUSHBUTTON},
        {1536, 1, ui::ControlClass::Button, ui::BS_DEFPUSHBUTTON},
        {103, 107, ui::ControlClass::ComboBox, driveList},
        {1538, 117, ui::ControlClass::ComboBox, driveList},
        {1537, 112, ui::ControlClass::ComboBox, driveList},
        {104, 109, ui::ControlClass::ComboBox, driveList},
        {1536, 1137, ui::ControlClass::ComboBox, driveList},
    };
    for (const KindCase& expected : cases) {
        SCOPED_TRACE("template " + std::to_string(expected.dialogId) + " control " +
                     std::to_string(expected.controlId));
        const ui::ControlTemplate* control = FindControl(*FindDialog(expected.dialogId), expected.controlId);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->controlClass, expected.controlClass);
        // Holds for every row: each of these controls can be reached with the Tab key.
        EXPECT_TRUE(control->style & ui::WS_TABSTOP);
        if (expected.controlClass == ui::ControlClass::Button) {
            // A button's type is a number in the low bits, not a set of flags, so it must be
            // compared whole. BS_AUTOCHECKBOX is 3 and BS_DEFPUSHBUTTON is 1, and a plain &
            // between them would give 1 and take the check box for a default button.
            EXPECT_EQ(control->style & ui::BS_TYPEMASK, expected.kind);
        } else {
            // The combo-box kinds are numbers too: 1 is simple, 2 drop-down and 3 drop-down list.
            // Testing with & 3 for non-zero would accept all of them.
            EXPECT_EQ(control->style & 0x3u, expected.kind);
            EXPECT_TRUE(control->style & ui::CBS_SORT);
        }
    }
    // The drive lists of the program's own dialogs scroll; the chooser's is drawn by its owner.
    for (const auto& [dialogId, controlId] : {std::pair{103, 107}, {1538, 117}, {1537, 112}, {104, 109}}) {
        // Covers four of the five combo boxes in the table above; the fifth, 1137 in the chooser,
        // has its own checks next.
        EXPECT_TRUE(FindControl(*FindDialog(dialogId), controlId)->style & ui::WS_VSCROLL) << dialogId;
    }
    const ui::ControlTemplate& chooserDrives = *FindControl(*FindDialog(1536), 1137);
    EXPECT_TRUE(chooserDrives.style & ui::CBS_OWNERDRAWFIXED);
    // An owner-drawn list without this flag stores only a data value for each item, so there would
    // be no text to sort or read back.
    EXPECT_TRUE(chooserDrives.style & ui::CBS_HASSTRINGS);
    const ui::ControlTemplate& directories = *FindControl(*FindDialog(1536), 1121);
    EXPECT_EQ(directories.controlClass, ui::ControlClass::ListBox);
    // LBS_NOTIFY makes the list tell its dialog about selections and double clicks. Further bits
    // may be set; these six are the least it needs.
    const std::uint32_t listStyle =
        ui::LBS_NOTIFY | ui::LBS_SORT | ui::LBS_OWNERDRAWFIXED | ui::LBS_HASSTRINGS | ui::WS_BORDER | ui::WS_VSCROLL;
    EXPECT_EQ(directories.style & listStyle, listStyle);
    // Without SS_NOPREFIX a static control reads & as an access-key mark, so "A&B" would be shown
    // as "AB" with the B underlined.
    EXPECT_TRUE(FindControl(*FindDialog(1536), 1088)->style & ui::SS_NOPREFIX);
}

TEST(ProgramResources, MenuWithDualAccessKeys)
{
    ASSERT_EQ(Resources().menus.size(), 1u);
    const ui::MenuTemplate& menu = Resources().menus[0];
    EXPECT_EQ(menu.id, 2);

    // One entry inside a pop-up. A separator has an empty text and the id 0.
    struct Item {
        ui::MenuItemKind kind;
        std::string_view text;
        int id;
    };
    // Each pair is a pop-up's caption and its items, in menu order. In the texts \x1e stands
    // before the Latin access key and \x1f before the kana one. The literals break after \x1e
    // because C, F and A are hex digits and would otherwise be read as part of the escape.
    const std::vector<std::pair<std::string_view, std::vector<Item>>> expected = {
        {"ﾌｧｲﾙ(\x1e"
         "F\x1f"
         "ﾌ)",
         {{ui::MenuItemKind::Command,
           "コピー(\x1e"
           "C\x1f"
           "ｺ)",
           101},
          {ui::MenuItemKind::Command,
           "復元(\x1e"
           "F\x1f"
           "ﾌ)",
           102},
          {ui::MenuItemKind::Separator, "", 0},
          {ui::MenuItemKind::Command,
           "終了(\x1e"
           "X\x1f"
           "ﾘ)",
           57665}}},
        {"ﾍﾙﾌﾟ(\x1e"
         "H\x1f"
         "ﾍ)",
         {{ui::MenuItemKind::Command,
           "ヘルプ(\x1e"
           "H\x1f"
           "ﾍ)",
           57669},
          {ui::MenuItemKind::Command,
           "バージョン情報(\x1e"
           "A\x1f"
           "ﾊ)...",
           57664}}},
    };
    ASSERT_EQ(menu.items.size(), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        const ui::MenuItem& popup = menu.items[p];
        EXPECT_EQ(popup.kind, ui::MenuItemKind::Popup);
        EXPECT_EQ(popup.text, expected[p].first);
        // Fatal, because the loop takes its bound from the pop-up but also indexes the expected
        // list.
        ASSERT_EQ(popup.items.size(), expected[p].second.size());
        for (std::size_t i = 0; i < popup.items.size(); ++i) {
            SCOPED_TRACE("pop-up " + std::to_string(p) + " item " + std::to_string(i));
            EXPECT_EQ(popup.items[i].kind, expected[p].second[i].kind);
            EXPECT_EQ(popup.items[i].text, expected[p].second[i].text);
            EXPECT_EQ(popup.items[i].id, expected[p].second[i].id);
        }
    }
}

TEST(ProgramResources, StandardShortcutKeys)
{
    ASSERT_EQ(Resources().accelerators.size(), 1u);
    const ui::AcceleratorTable& table = Resources().accelerators[0];
    EXPECT_EQ(table.id, 2);
    // Holds only Shift, Control and Alt. FVIRTKEY is common to all the shortcuts and is added when
    // the flags are compared, so a row with 0 expects exactly FVIRTKEY.
    struct Key {
        std::uint16_t key;
        std::uint8_t modifiers;
        int command;
    };
    // Must stay in table order, as the rows are matched by index. Several commands have two keys:
    // 57643 answers to Ctrl+Z and Alt+Backspace, 57634 to Ctrl+C and Ctrl+Insert. The same key can
    // also give different commands: F6 is 57680, and with Shift it is 57681.
    const Key expected[] = {
        {'N', ui::FCONTROL, 57600},         {'O', ui::FCONTROL, 57601},         {'S', ui::FCONTROL, 57603},
        {'Z', ui::FCONTROL, 57643},         {ui::VK_BACK, ui::FALT, 57643},     {'X', ui::FCONTROL, 57635},
        {ui::VK_DELETE, ui::FSHIFT, 57635}, {'C', ui::FCONTROL, 57634},         {ui::VK_INSERT, ui::FCONTROL, 57634},
        {'V', ui::FCONTROL, 57637},         {ui::VK_INSERT, ui::FSHIFT, 57637}, {ui::VK_F6, 0, 57680},
        {ui::VK_F6, ui::FSHIFT, 57681},
    };
    ASSERT_EQ(table.entries.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(table.entries[i].key, expected[i].key);
        EXPECT_EQ(table.entries[i].flags, ui::FVIRTKEY | expected[i].modifiers);
        EXPECT_EQ(table.entries[i].command, expected[i].command);
    }
}

TEST(ProgramResources, ProgramStrings)
{
    // A selection and not the whole table, so the number of strings is not compared. Entry 2 packs
    // five fields into one text with line feeds between them, and the space after the first name
    // counts. Entries 57664, 57665 and 57669 have the ids of menu commands checked above.
    const std::pair<int, std::string_view> expected[] = {
        {2, "Parvolin \nPvl\nPVL ﾄﾞｷｭﾒﾝﾄ\nPVL ﾌｧｲﾙ (*.vrn)\n.vrn"},
        {57344, "Parvolin"},
        {57664, "ﾌﾟﾛｸﾞﾗﾑ情報､ﾊﾞｰｼﾞｮﾝ､版権の表示"},
        {57665, "PVL を終了し、文書の保存を確認"},
        {57669, "ヘルプを表示"},
    };
    const auto& strings = Resources().strings;
    for (const auto& [id, text] : expected) {
        // The id is copied into the lambda under its own name because C++17 does not let a lambda
        // capture a structured binding directly.
        const auto found =
            std::find_if(strings.begin(), strings.end(), [id = id](const auto& entry) { return entry.id == id; });
        ASSERT_NE(found, strings.end()) << id;
        EXPECT_EQ(found->text, text) << id;
    }
}

TEST(ProgramResources, VersionBlock)
{
    const ui::VersionInfo* version = Resources().version;
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->language, 0x409);
    EXPECT_EQ(version->codePage, 1252);
    // Order and count both matter. The version here is text, so "1.0.001" keeps its zeros, which a
    // row of numbers could not.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"FileDescription", "PVL MFC Application"},
        {"FileVersion", "1.0.001"},
        {"InternalName", "PVL"},
        {"OriginalFilename", "PVL.EXE"},
        {"ProductName", "PVL"},
        {"ProductVersion", "1.0.001"},
    };
    ASSERT_EQ(version->strings.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(version->strings[i].name, expected[i].first);
        EXPECT_EQ(version->strings[i].value, expected[i].second);
    }
}

TEST(ProgramResources, IconOfTheAboutBox)
{
    // Taken by position, since its id is -1 and two more controls in the template share it.
    const ui::ControlTemplate& iconControl = *FindDialog(100)->controls.begin();
    EXPECT_EQ(iconControl.style & ui::SS_TYPEMASK, ui::SS_ICON);
    // Has to equal the id of the icon resource checked below, or the box would refer to an icon
    // that is not in the set.
    EXPECT_EQ(iconControl.iconId, 2);
    EXPECT_EQ(iconControl.x, 11);
    EXPECT_EQ(iconControl.y, 17);

    ASSERT_EQ(Resources().icons.size(), 1u);
    const ui::IconResource& icon = Resources().icons[0];
    EXPECT_EQ(icon.id, 2);
    // An icon file with a 32x32 and a 16x16 image, each wholly inside the file.
    const auto& image = icon.image;
    // An icon file starts with a 6-byte header, followed by 16 bytes for each image. Two images
    // make 38 bytes, and the highest index read below is 22 + 12 + 3 = 37.
    ASSERT_GE(image.size(), 6u + 2 * 16);
    EXPECT_EQ(image[2], 1);
    // The image count, low byte first. It is fatal because the loop reads exactly two entries.
    ASSERT_EQ(image[4] | (image[5] << 8), 2);
    std::vector<int> sizes;
    for (int entry = 0; entry < 2; ++entry) {
        // Entry 0 starts at byte 6 and entry 1 at byte 22. The first byte of an entry is the
        // image's width.
        const std::size_t at = 6 + 16 * entry;
        sizes.push_back(image[at]);
        // Puts a 32-bit number together from four bytes, lowest first, so the result does not
        // depend on the byte order or alignment rules of the machine running the test.
        const auto read32 = [&image](std::size_t from) {
            return static_cast<std::size_t>(image[from] | (image[from + 1] << 8) | (image[from + 2] << 16) |
                                            (image[from + 3] << 24));
        };
        // In an entry, the image's length is at offset 8 and its place in the file at offset 12;
        // their sum is where the image ends.
        EXPECT_LE(read32(at + 12) + read32(at + 8), image.size()) << "image " << entry;
    }
    EXPECT_EQ(sizes, (std::vector<int>{32, 16}));
}

} // namespace
