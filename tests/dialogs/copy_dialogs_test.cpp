/*
 * Runs the copy's destination, parameter and disk prompt dialogs against a scripted user and
 * checks what they show, hand back and store. Each test queues the user's steps first, because
 * DoModal returns only once the dialog is closed, and then reads the members, the globals and the
 * screen's transcript. CurrentDrive and DiskNumber are globals shared with the dialogs, so tests
 * that depend on them set them before opening one. The last two tests build their own drives, as
 * they need a write-protected program drive and a drive of floppy images.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "dialogs/copy_dest_dlg.h"
#include "dialogs/copy_param_dlg.h"
#include "dialogs/disk_set_dlg.h"
#include "program/program_values.h"
#include "tests/support/app_harness.h"
#include "tests/support/temp_drives.h"

namespace {

// These captions serve twice: In() ties a scripted step to the dialog with that caption, and the
// transcript lines name the dialog by it.
constexpr char kDest[] = "ｺﾋﾟｰ先の指定";
constexpr char kParam[] = "ｺﾋﾟｰﾊﾟﾗﾒｰﾀの指定";
constexpr char kPrompt[] = "コピーするディスクのセット";

// The last selection the screen shows for a dialog's list, or nothing.
std::optional<std::string> LastSelection(const test::AppHarness& h, const std::string& caption, int id)
{
    // The blank after the number keeps list 11 from matching a line of list 117. What follows the
    // prefix is returned with its quotes, so drive A comes back as "[-a-]" including the quote
    // marks, and the expected values carry them too.
    const std::string prefix = "select \"" + caption + "\" " + std::to_string(id) + " ";
    std::optional<std::string> found;
    for (const std::string& line : h.screen.Transcript()) {
        if (line.rfind(prefix, 0) == 0) {
            found = line.substr(prefix.size());
        }
    }
    return found;
}

// Drives A and B removable and C fixed, the program (and its settings file) on C.
struct CopyDialogs : ::testing::Test {
    test::TempDrives drives{{'A'}, {'B'}, {'C', "fixed"}};
    // Held in an optional so that a test can run one session per case on the same drives. Being
    // declared after the drives, it is destroyed before them.
    std::optional<test::AppHarness> h;

    void Start(const std::string& settings = {})
    {
        // The settings must be on the drive before the program starts. Empty settings write
        // nothing but also remove nothing: a file from an earlier Start stays, so a case that
        // needs no file has to come before those that write one.
        if (!settings.empty()) {
            drives.Write('C', "PARVOLIN.INI", settings);
        }
        h.emplace("C:\\PARVOLIN.EXE");
    }
};

TEST_F(CopyDialogs, DestinationPreselectsTheSavedDriveOrElseTheFirstRemovableOne)
{
    struct Case {
        const char* settings;
        std::optional<std::string> selected;
    };
    // The value 99 names no drive and falls back to the first removable one, A. The letter e is a
    // proper drive letter without a drive, and there the list stays without a selection instead of
    // falling back.
    const Case cases[] = {
        {"", "\"[-a-]\""},
        {"[Copy]\nDestDrive=b\n", "\"[-b-]\""},
        {"[Copy]\nDestDrive= 99\n", "\"[-a-]\""},
        // A drive that no longer exists: the user chooses.
        {"[Copy]\nDestDrive=e\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Start(c.settings);
        h->user.Click(ui::IDCANCEL).In(kDest);
        CCopyDestDlg dialog;
        EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
        EXPECT_EQ(LastSelection(*h, kDest, CCopyDestDlg::IDC_DRIVE), c.selected);
        h.reset();
    }
}

// The members go in as delete 1, subdirectories 0, restore 0, check 1, and the script changes the
// first and third. OK gives 0, 0, 1, 1 and the drive; Cancel leaves 1, 0, 0, 1 and an empty drive.
TEST_F(CopyDialogs, DestinationOkHandsOverTheDriveAndTheBoxesAndCancelKeepsTheMembers)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Start();
        // Clearing the main option leaves the sub-options as they are.
        h->user.Check(CCopyDestDlg::IDC_DELETE_FILE, false);
        h->user.Check(CCopyDestDlg::IDC_RESTORE_COPY, true);
        h->user.Select(CCopyDestDlg::IDC_DRIVE, "[-c-]");
        h->user.Click(ok ? ui::IDOK : ui::IDCANCEL);
        CCopyDestDlg dialog;
        dialog.m_bDeleteFile = 1;
        dialog.m_bDeleteSubDir = 0;
        dialog.m_bRestoreCopy = 0;
        dialog.m_bDeleteCheck = 1;
        EXPECT_EQ(dialog.DoModal(), ok ? ui::IDOK : ui::IDCANCEL);
        EXPECT_TRUE(h->Shown("check \"ｺﾋﾟｰ先の指定\" 115 1"));
        EXPECT_EQ(dialog.m_strDrive, ok ? "[-c-]" : "");
        EXPECT_EQ(dialog.m_bDeleteFile, ok ? 0 : 1);
        EXPECT_EQ(dialog.m_bDeleteSubDir, 0);
        EXPECT_EQ(dialog.m_bRestoreCopy, ok ? 1 : 0);
        EXPECT_EQ(dialog.m_bDeleteCheck, 1);
        // The dialog itself writes nothing.
        EXPECT_FALSE(std::filesystem::exists(drives.Root('C') / "PARVOLIN.INI"));
        h.reset();
    }
}

// Both dialogs of the copy's options offer 0 to 9 recovery media, show the member's number and
// hand over the one chosen on OK.
TEST_F(CopyDialogs, BothOptionDialogsOfferZeroToNineRecoveryMediaAndHandOverTheChoice)
{
    // The dialogs are separate classes, so each case wraps its own in a function that takes the
    // number to show and returns the chosen one, or -1 if the dialog did not end with OK.
    struct Case {
        const char* caption;
        int driveList;
        std::function<int(int)> run;
    };
    const Case cases[] = {
        {kDest, CCopyDestDlg::IDC_DRIVE,
         [](int shown) {
             CCopyDestDlg d;
             d.m_nRecoveryMedia = shown;
             return d.DoModal() == ui::IDOK ? d.m_nRecoveryMedia : -1;
         }},
        {kParam, CCopyParamDlg::IDC_DRIVE,
         [](int shown) {
             CCopyParamDlg d;
             d.m_nRecoveryMedia = shown;
             return d.DoModal() == ui::IDOK ? d.m_nRecoveryMedia : -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        Start();
        CurrentDrive = 'a';
        h->user.Select(c.driveList, "[-a-]").In(c.caption);
        // Both cases use the destination dialog's control number, so the test relies on the
        // parameter dialog having its list of recovery media under the same number.
        h->user.Select(CCopyDestDlg::IDC_RECOVERY_MEDIA, "9").In(c.caption);
        h->user.Click(ui::IDOK).In(c.caption);
        // The number shown (2) differs from the one chosen (9), so neither an ignored member nor
        // an ignored choice can pass.
        EXPECT_EQ(c.run(2), 9);
        EXPECT_EQ(LastSelection(*h, c.caption, CCopyDestDlg::IDC_RECOVERY_MEDIA), "\"9\"");
        EXPECT_TRUE(h->Shown("select \"" + std::string(c.caption) + "\" 120 \"2\""))
            << "the member's number shown first";
        h.reset();
    }
}

// Each dialog gets OK without a drive, then a drive, then OK again. If the first OK were accepted,
// the later steps would remain in the script and Finished would fail.
TEST_F(CopyDialogs, OkWithoutAChosenDriveIsRefusedWithABeepUntilOneIsChosen)
{
    struct Case {
        const char* caption;
        int list;
        std::function<std::string()> run;
    };
    const Case cases[] = {
        {kDest, CCopyDestDlg::IDC_DRIVE,
         [] {
             CCopyDestDlg d;
             return d.DoModal() == ui::IDOK ? d.m_strDrive : "";
         }},
        {kParam, CCopyParamDlg::IDC_DRIVE,
         [] {
             CCopyParamDlg d;
             return d.DoModal() == ui::IDOK ? d.m_strDrive : "";
         }},
        {kPrompt, CDiskSetDlg::IDC_DRIVE,
         [] {
             CDiskSetDlg d;
             return d.DoModal() == ui::IDOK ? d.m_strDrive : "";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Drive E does not exist. Naming it both in the settings and in CurrentDrive leaves the
        // list without a selection, whichever of the two a dialog starts from.
        Start("[Copy]\nDestDrive=e\n");
        DiskNumber = 1;
        CurrentDrive = 'e';
        h->user.Click(ui::IDOK).In(c.caption);
        h->user.Select(c.list, "[-b-]").In(c.caption);
        h->user.Click(ui::IDOK).In(c.caption);
        EXPECT_EQ(c.run(), "[-b-]");
        EXPECT_TRUE(h->user.Finished());
        // Exactly one beep: the refused OK sounds, the accepted one does not.
        EXPECT_EQ(std::ranges::count(h->screen.Transcript(), "beep 0x00"), 1);
        h.reset();
    }
}

TEST_F(CopyDialogs, PromptNamesTheMediumAndPreselectsTheDriveInUse)
{
    Start();
    // The number appears in the prompt's text as 3枚目.
    DiskNumber = 3;
    CurrentDrive = 'a';
    h->user.Click(ui::IDOK).In(kPrompt);
    CDiskSetDlg prompt;
    EXPECT_EQ(prompt.DoModal(), ui::IDOK);
    EXPECT_TRUE(h->Shown("caption \"ディスクのセット\" \"コピーするディスクのセット\""));
    EXPECT_TRUE(h->Shown("text \"コピーするディスクのセット\" -1 \"3枚目のﾃﾞｨｽｸを指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。\""));
    EXPECT_EQ(LastSelection(*h, kPrompt, CDiskSetDlg::IDC_DRIVE), "\"[-a-]\"");
    EXPECT_EQ(prompt.m_strDrive, "[-a-]");
}

// Follows the drive through both dialogs: the prompt starts on A, the user picks B, and the
// parameter dialog must open on B. Choosing A there reaches the prompt, and through it
// CurrentDrive, only with OK; after Cancel both stay on B. The delete option goes from 0 to 1 in
// the settings file under the same condition.
TEST_F(CopyDialogs, RespecifyOpensWithThePromptsDriveAndStoresOnlyOnOk)
{
    const std::string stored = "[Copy]\nDelete_File=0\nDelete_SubDir=1\nRestore_Copy=1\nDelete_Check=0\n";
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Start(stored);
        DiskNumber = 2;
        CurrentDrive = 'a';
        h->user.Select(CDiskSetDlg::IDC_DRIVE, "[-b-]");
        h->user.Click(CDiskSetDlg::IDC_RESPECIFY);
        h->user.Check(CCopyParamDlg::IDC_DELETE_FILE, true).In(kParam);
        h->user.Select(CCopyParamDlg::IDC_DRIVE, "[-a-]").In(kParam);
        h->user.Click(ok ? ui::IDOK : ui::IDCANCEL).In(kParam);
        h->user.Click(ui::IDOK).In(kPrompt);
        CDiskSetDlg prompt;
        EXPECT_EQ(prompt.DoModal(), ui::IDOK);

        // The parameter dialog showed the stored options and the prompt's drive.
        EXPECT_TRUE(h->Shown("check \"ｺﾋﾟｰﾊﾟﾗﾒｰﾀの指定\" 114 1"));
        EXPECT_TRUE(h->Shown("check \"ｺﾋﾟｰﾊﾟﾗﾒｰﾀの指定\" 118 1"));
        EXPECT_FALSE(h->Shown("check \"ｺﾋﾟｰﾊﾟﾗﾒｰﾀの指定\" 116 1"));
        EXPECT_TRUE(h->Shown("select \"ｺﾋﾟｰﾊﾟﾗﾒｰﾀの指定\" 117 \"[-b-]\""));

        const CopyOptions now = ReadCopyOptions();
        EXPECT_EQ(now.deleteFile, ok ? 1 : 0);
        EXPECT_EQ(now.deleteSubDir, 1);
        EXPECT_EQ(now.restoreCopy, 1);
        EXPECT_EQ(now.deleteCheck, 0);
        EXPECT_EQ(prompt.m_strDrive, ok ? "[-a-]" : "[-b-]");
        EXPECT_EQ(CurrentDrive, ok ? 'a' : 'b');
        // Holds after Cancel as well, when there was nothing to store.
        EXPECT_TRUE(prompt.m_bChosenOptionsStored);
        if (!ok) {
            // Compares the whole file, so Cancel may not even rewrite it with the same values in
            // another form.
            EXPECT_EQ(drives.Read('C', "PARVOLIN.INI"), stored);
        }
        h.reset();
    }
}

// The prompt has no selection because E does not exist, and the parameter dialog must take over
// that empty state. CurrentDrive ends as 0, not as the 'e' it held before.
TEST_F(CopyDialogs, RespecifyFromAPromptWithoutSelectionPreselectsNothing)
{
    Start();
    DiskNumber = 1;
    CurrentDrive = 'e';
    h->user.Click(CDiskSetDlg::IDC_RESPECIFY);
    h->user.Click(ui::IDCANCEL).In(kParam);
    h->user.Click(ui::IDCANCEL).In(kPrompt);
    CDiskSetDlg prompt;
    EXPECT_EQ(prompt.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(LastSelection(*h, kParam, CCopyParamDlg::IDC_DRIVE), std::nullopt);
    EXPECT_EQ(CurrentDrive, 0);
    EXPECT_EQ(prompt.m_strDrive, "");
}

// The program sits on the write-protected drive A, so its settings file cannot be written. The
// choice must then survive in the prompt's m_chosenOptions, since reading the options again still
// gives the old value.
TEST(CopyDialogsOnAProtectedDrive, RespecifyKeepsTheChosenOptionsWhenTheFileCannotHoldThem)
{
    test::TempDrives drives({{'A', "removable", std::nullopt, true}, {'B'}});
    test::AppHarness h("A:\\PARVOLIN.EXE");
    DiskNumber = 1;
    CurrentDrive = 'b';
    h.user.Click(CDiskSetDlg::IDC_RESPECIFY);
    h.user.Check(CCopyParamDlg::IDC_RESTORE_COPY, true).In(kParam);
    h.user.Click(ui::IDOK).In(kParam);
    // A single OK in the parameter dialog brings up the error box four times. An answer left over
    // would make Finished fail below.
    for (int i = 0; i < 4; ++i) {
        h.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("INIファイル書き込みエラーです。");
    }
    h.user.Click(ui::IDOK).In(kPrompt);
    CDiskSetDlg prompt;
    EXPECT_EQ(prompt.DoModal(), ui::IDOK);
    EXPECT_TRUE(h.user.Finished());
    EXPECT_FALSE(prompt.m_bChosenOptionsStored);
    EXPECT_EQ(prompt.m_chosenOptions.restoreCopy, 1);
    // The user never touched this option; the value shown for it is handed over along with the
    // changed one.
    EXPECT_EQ(prompt.m_chosenOptions.deleteFile, 1);
    EXPECT_EQ(ReadCopyOptions().restoreCopy, 0);
}

// DOS opens a device for a piece named CON, NUL.BIN ..., and the image tools refuse such a name: on a
// drive of floppy images OK is refused with a message until another drive is chosen. Other names,
// and the same names on a drive of directories, are taken at once.
TEST(CopyDialogsOnAnImagesDrive, RefuseAFileNamedForADeviceUntilAnotherDriveIsChosen)
{
    struct Case {
        const char* fileName;
        bool refused;
    };
    // Case does not matter, and the name counts only up to the first dot: LPT1.TAR.GZ is refused
    // as LPT1. AUXX and CONFIG merely begin like a device, and full-width ＣＯＮ consists of other
    // characters.
    const Case cases[] = {
        {"AUX", true},         {"con.txt", true},   {"NUL.BIN", true},     {"Prn", true},
        {"LPT1.TAR.GZ", true}, {"AUXX.TXT", false}, {"CONFIG.SYS", false}, {"ＣＯＮ.TXT", false},
    };
    test::TempDrives drives({{'A'}, {'C', "fixed"}, {'F', "images"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        test::AppHarness h("C:\\PARVOLIN.EXE");
        h.user.Select(CCopyDestDlg::IDC_DRIVE, "[-f-]").In(kDest);
        h.user.Click(ui::IDOK).In(kDest);
        // After the message the same dialog is still open, so the script goes on with another
        // drive and a second OK.
        if (c.refused) {
            h.user.AnswerMessage(ui::MB_OK, ui::IDOK)
                .Expecting(std::string("ﾌｧｲﾙ名[") + c.fileName +
                           "]はDOSではﾃﾞﾊﾞｲｽ名(CON､PRN､AUX､NULなど)になるため、ﾌﾛｯﾋﾟｰｲﾒｰｼﾞのﾄﾞﾗｲﾌﾞ[F:]"
                           "にはｺﾋﾟｰできません。\nﾌｧｲﾙ名を変えるか、ほかのﾄﾞﾗｲﾌﾞを指定してください。");
            h.user.Select(CCopyDestDlg::IDC_DRIVE, "[-a-]").In(kDest);
            h.user.Click(ui::IDOK).In(kDest);
        }
        CCopyDestDlg dialog;
        dialog.m_strFileName = c.fileName;
        EXPECT_EQ(dialog.DoModal(), ui::IDOK);
        // The streamed text is evaluated only if the check fails, that is, when a next step exists
        // to be described.
        EXPECT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
        EXPECT_EQ(dialog.m_strDrive, c.refused ? "[-a-]" : "[-f-]");
    }
}

} // namespace
