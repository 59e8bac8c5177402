/*
 * Drives the drive list, help and file dialogs with a scripted user in place of a real person and
 * screen. A typical test lays out temporary drives, queues the user's answers, then builds a
 * Harness; the ui functions and dialogs that follow are not handed it, so it has to exist before
 * them. Results are read from return values, from the controls, or from the ScriptScreen's
 * transcript and last help text. Where a test ends on user.Finished(), it also checks that the
 * queued answers were used up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/language/user_text.h"
#include "platform/script/script_screen.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/services.h"
#include "platform/ui/window_system.h"
#include "tests/platform/ui/test_resources.h"
#include "tests/support/temp_drives.h"

namespace {

using namespace test;

// Members are initialised in the order they are declared, so screen has to stay above system,
// whose constructor takes it. Destruction runs the other way, so system goes while its screen
// still exists.
struct Harness {
    explicit Harness(script::ScriptedUser& user) : screen(user), system(screen, TestResources()) {}
    script::ScriptScreen screen;
    ui::WindowSystem system;
};

TEST(DriveList, ListsEveryDriveInLetterOrderAndSelectsAsDriveColon)
{
    // Given out of order and with a gap at c, so that the expected a, b, d shows both sorting and
    // skipping.
    TempDrives drives{{'b'}, {'a'}, {'d', "fixed"}};
    script::ScriptedUser user;
    Harness h(user);
    ui::CDialog dialog(kModal);
    ASSERT_TRUE(dialog.Create(kModal));
    ui::HWND hwnd = dialog.GetSafeHwnd();

    EXPECT_NE(ui::DlgDirListComboBox(hwnd, "*.*", kCombo, 0, ui::DDL_DRIVES), 0);
    ASSERT_EQ(ui::ComboBoxGetCount(hwnd, kCombo), 3);
    EXPECT_EQ(ui::ComboBoxGetLBText(hwnd, kCombo, 0), "[-a-]");
    EXPECT_EQ(ui::ComboBoxGetLBText(hwnd, kCombo, 1), "[-b-]");
    EXPECT_EQ(ui::ComboBoxGetLBText(hwnd, kCombo, 2), "[-d-]");
    // Index 3 is one past the last of three entries: the text comes back as nullopt, not as an
    // empty string.
    EXPECT_EQ(ui::ComboBoxGetLBText(hwnd, kCombo, 3), std::nullopt);

    // With no entry selected yet the call returns 0 and also clears the string, so a caller never
    // goes on with an old drive.
    std::string selection = "stale";
    EXPECT_EQ(ui::DlgDirSelectComboBox(hwnd, selection, kCombo), 0);
    EXPECT_EQ(selection, "");
    EXPECT_EQ(ui::ComboBoxSetCurSel(hwnd, kCombo, 1), 1);
    EXPECT_NE(ui::DlgDirSelectComboBox(hwnd, selection, kCombo), 0);
    // The list shows "[-b-]", but the selection is given without the brackets and dashes and with
    // a colon.
    EXPECT_EQ(selection, "b:");
    EXPECT_EQ(ui::ComboBoxSetCurSel(hwnd, kCombo, 3), ui::CB_ERR);

    // Filling again replaces the entries rather than adding to them.
    EXPECT_NE(ui::DlgDirListComboBox(hwnd, "*.*", kCombo, 0, ui::DDL_DRIVES), 0);
    EXPECT_EQ(ui::ComboBoxGetCount(hwnd, kCombo), 3);
    // The entry chosen before the refill does not stay selected; a caller has to select again
    // after filling.
    EXPECT_EQ(ui::ComboBoxGetCurSel(hwnd, kCombo), ui::CB_ERR);

    // Two fills that report failure with 0: one that does not ask for drives, and one for a
    // control id the dialog does not have.
    EXPECT_EQ(ui::DlgDirListComboBox(hwnd, "*.*", kCombo, 0, 0), 0);
    EXPECT_EQ(ui::DlgDirListComboBox(hwnd, "*.*", 999, 0, ui::DDL_DRIVES), 0);
}

TEST(DriveList, EveryEntrySaysWhatItsDriveIsAndMarksFixedDrives)
{
    // The third value is the drive's capacity in bytes and the fourth write-protects it. B is
    // write-protected and not a multiple of 512: 195 whole clusters fit in 100,000 bytes, which
    // gives the 99,840 expected below.
    TempDrives drives{{'A', "removable", 1457664}, {'B', "removable", 100000, true}, {'C', "fixed"}, {'D'}};
    drives.Write('A', "PIECE.BIN", std::string(1000, 'x'));
    script::ScriptedUser user;
    Harness h(user);
    ui::CDialog dialog(kModal);
    ASSERT_TRUE(dialog.Create(kModal));
    ASSERT_NE(ui::DlgDirListComboBox(dialog.GetSafeHwnd(), "*.*", kCombo, 0, ui::DDL_DRIVES), 0);
    std::vector<std::string> tips;
    // The tips are read from the transcript, where each is a line of its own starting with "tip ";
    // the list entries themselves carry only the drive letter.
    for (const std::string& line : h.screen.Transcript()) {
        if (line.starts_with("tip ")) {
            tips.push_back(line);
        }
    }
    // An ASSERT, because the checks below index tips[0] to tips[3] and must not run on a shorter
    // list.
    ASSERT_EQ(tips.size(), 4u);
    const auto place = [&drives](char letter) { return drives.Root(letter).string(); };
    // A 1.44 MB virtual floppy with one 1,000-byte file: two clusters of 512 bytes in use.
    EXPECT_TRUE(tips[0].ends_with(" 0 \"A: 仮想ﾌﾛｯﾋﾟｰ\n場所: " + place('A') + "\n空き容量: 1,456,640 ﾊﾞｲﾄ\""))
        << tips[0];
    EXPECT_TRUE(tips[1].ends_with(" 1 \"B: 仮想ﾒﾃﾞｨｱ\n場所: " + place('B') + "\n書き込み禁止\n空き容量: 99,840 ﾊﾞｲﾄ\""))
        << tips[1];
    // The match stops before the number, so the free space of the fixed drive is left open; A and
    // B have set capacities and can be compared to the end.
    EXPECT_NE(tips[2].find(" 2 fixed \"C: 固定ﾃﾞｨｽｸ\n場所: " + place('C') + "\n空き容量: "), std::string::npos)
        << tips[2];
    EXPECT_NE(tips[3].find(" 3 \"D: ﾘﾑｰﾊﾞﾌﾞﾙ ﾒﾃﾞｨｱ「drive-D」\n"), std::string::npos) << tips[3];
}

TEST(DriveList, DriveTypesComeFromTheDriveMap)
{
    TempDrives drives{{'a'}, {'d', "fixed"}};
    // Drives are numbered from 0 for A, so 3 is D. A drive given no type counts as removable (2),
    // "fixed" gives 3, and a letter without a drive gives 0. No Harness is needed for this.
    EXPECT_EQ(ui::GetDriveType(0), 2U);
    EXPECT_EQ(ui::GetDriveType(3), 3U);
    EXPECT_EQ(ui::GetDriveType(1), 0U);
    EXPECT_EQ(ui::GetDriveType(25), 0U);
}

TEST(Help, ShowsTheFileAtItsIndexOrSaysItIsMissing)
{
    TempDrives drives{{'c', "fixed"}};
    drives.Write('c', "TOOLS/PARVOLIN.HLP", "Parvolin ﾍﾙﾌﾟ\n使い方\n");
    script::ScriptedUser user;
    // Queued before the call that needs it: the missing file brings up a message naming its path,
    // and the user answers OK.
    user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("C:\\TOOLS\\MISSING.HLP");
    Harness h(user);

    EXPECT_NE(ui::WinHelp(ui::kNoWindow, "C:\\TOOLS\\PARVOLIN.HLP", ui::HELP_INDEX, 0), 0);
    EXPECT_EQ(h.screen.LastHelp(), "Parvolin ﾍﾙﾌﾟ\n使い方\n");
    // The window is named after the program, not after the file.
    EXPECT_EQ(h.screen.Transcript().back(), "help \"Tester ヘルプ\" 2 lines");

    EXPECT_EQ(ui::WinHelp(ui::kNoWindow, "C:\\TOOLS\\MISSING.HLP", ui::HELP_INDEX, 0), 0);
    // Return value 0 alone would not show that the user was told; the used-up answer does.
    EXPECT_TRUE(user.Finished());
}

// In English the English help beside the help file is shown, and the help file where there is none.
TEST(Help, InEnglishTheEnglishHelpWhereThereIsOne)
{
    TempDrives drives{{'c', "fixed"}};
    drives.Write('c', "TOOLS/PARVOLIN.HLP", "Parvolin ﾍﾙﾌﾟ\n");
    drives.Write('c', "TOOLS/PARVOLIN.EN.HLP", "Parvolin Help\n");
    drives.Write('c', "OTHER/PARVOLIN.HLP", "Parvolin ﾍﾙﾌﾟ\n");
    script::ScriptedUser user;
    Harness h(user);
    // The language is set by a free function and not through the Harness, so it must be put back
    // to Japanese before the test ends. LastHelp changes with each WinHelp, so each text is copied
    // before the next call.
    language::UseLanguage(language::Language::English, nullptr);
    const int english = ui::WinHelp(ui::kNoWindow, "C:\\TOOLS\\PARVOLIN.HLP", ui::HELP_INDEX, 0);
    const std::string shown = h.screen.LastHelp();
    const int fallback = ui::WinHelp(ui::kNoWindow, "C:\\OTHER\\PARVOLIN.HLP", ui::HELP_INDEX, 0);
    const std::string fallbackShown = h.screen.LastHelp();
    language::UseLanguage(language::Language::Japanese, nullptr);
    ui::WinHelp(ui::kNoWindow, "C:\\TOOLS\\PARVOLIN.HLP", ui::HELP_INDEX, 0);

    EXPECT_NE(english, 0);
    EXPECT_EQ(shown, "Parvolin Help\n");
    EXPECT_NE(fallback, 0);
    EXPECT_EQ(fallbackShown, "Parvolin ﾍﾙﾌﾟ\n");
    EXPECT_EQ(h.screen.LastHelp(), "Parvolin ﾍﾙﾌﾟ\n");
}

TEST(FileDialog, FilterSeparatorsInsideDoubleByteCharactersAreText)
{
    // The second byte of "ポ" is 0x7C, the byte of '|'.
    std::vector<ui::FileFilter> filters = ui::ParseFileFilter("ポ (*.vrn)|*.vrn|すべて (*.*)|*.*||");
    // The closing "||" ends the list and adds no empty third filter.
    ASSERT_EQ(filters.size(), 2U);
    EXPECT_EQ(filters[0].name, "ポ (*.vrn)");
    EXPECT_EQ(filters[0].patterns, "*.vrn");
    EXPECT_EQ(filters[1].name, "すべて (*.*)");
    EXPECT_EQ(filters[1].patterns, "*.*");
}

// A file dialog that keeps the directory of the chosen path, as a directory chooser does.
class DirectoryOfChoice : public ui::CFileDialog {
public:
    DirectoryOfChoice() : CFileDialog(false, {}, "zelq.dmy", 0) {}

protected:
    // The base class runs first, because the cut below needs the chosen path and the offset of its
    // name part.
    void OnOK() override
    {
        CFileDialog::OnOK();
        // Cuts at the backslash before the name, except in a root directory, whose backslash
        // belongs to it. C:\WORK\ZELQ.DMY has offset 8 and is cut at 7, leaving C:\WORK;
        // D:\ZELQ.DMY has offset 3 and is cut at 3, leaving D:\.
        m_szFileName[m_nFileOffset > 3 ? m_nFileOffset - 1 : m_nFileOffset] = '\0';
    }
};

TEST(FileDialog, GivesThePathAndNamePartAndLetsTheDialogReworkIt)
{
    script::ScriptedUser user;
    // The three answers are taken in this order, one for each DoModal below.
    user.SaveFile("C:\\WORK\\ZELQ.DMY");
    user.SaveFile("D:\\ZELQ.DMY");
    user.CancelFileDialog(script::Step::Kind::SaveFile);
    Harness h(user);

    DirectoryOfChoice first;
    EXPECT_EQ(first.DoModal(), ui::IDOK);
    EXPECT_EQ(first.m_nFileOffset, 8);
    EXPECT_EQ(first.GetPathName(), "C:\\WORK");

    DirectoryOfChoice root;
    EXPECT_EQ(root.DoModal(), ui::IDOK);
    EXPECT_EQ(root.GetPathName(), "D:\\");

    DirectoryOfChoice cancelled;
    EXPECT_EQ(cancelled.DoModal(), ui::IDCANCEL);
    // Cancelling leaves the name given to the constructor whole, without the cut that OnOK makes.
    EXPECT_EQ(cancelled.GetPathName(), "zelq.dmy");
}

TEST(FileDialog, APathLongerThanTheResultAreaIsRefused)
{
    script::ScriptedUser user;
    // 303 characters with the drive and backslash. The dialog puts up a message, which needs the
    // second answer, and then ends as if cancelled, with an empty path instead of a shortened one.
    user.OpenFile("C:\\" + std::string(300, 'X'));
    user.AnswerMessage(ui::MB_OK, ui::IDOK);
    Harness h(user);
    ui::CFileDialog dialog(true);
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(dialog.GetPathName(), "");
    EXPECT_TRUE(user.Finished());
}

} // namespace
