/*
 * Plays a user's session against the program without a real display. Steps are queued in a
 * ScriptedUser, the ScriptScreen hands them to the program and records what is shown as transcript
 * lines, and the tests judge those lines and the files left on temporary drives. Runs of the whole
 * program return only once the main window has gone, so the steps must be queued beforehand and
 * must end it; AppHarness instead keeps the view open between steps. HelpPath, ProgramDir and
 * SettingsPath are process-wide and rewritten at each start, so they are checked right after the
 * call that sets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/main_frame.h"
#include "app/module_path.h"
#include "app/pvl_app.h"
#include "app/pvl_doc.h"
#include "app/pvl_view.h"
#include "dialogs/progress_messages.h"
#include "platform/script/script_screen.h"
#include "platform/ui/services.h"
#include "program/program_paths.h"
#include "res/program_resources.h"
#include "tests/support/app_harness.h"
#include "tests/support/temp_drives.h"

namespace {

// Compares whole lines, so a caption or count that differs by one character means the line is
// absent.
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::ranges::find(lines, line) != lines.end();
}

// Runs the whole program on the scripted screen, as PARVOLIN.EXE does.
int RunProgram(script::ScriptScreen& screen, const std::string& modulePath = "C:\\TOOLS\\PARVOLIN.EXE",
               const std::string& commandLine = "")
{
    // The application object lives for this call alone, so each run starts from a new one. The
    // screen belongs to the caller, which can still read its transcript afterwards.
    CPvlApp app;
    return ui::AfxWinMain(app, screen, res::ProgramResources(), modulePath, commandLine);
}

// The help path changes the executable's extension, the directory keeps its closing backslash, and
// the settings name is appended straight to that directory.
TEST(ProgramPaths, FollowFromTheExecutablesPath)
{
    struct Case {
        std::string module;
        std::string help;
        std::string dir;
        std::string settings;
    };
    const Case cases[] = {
        {"C:\\TOOLS\\PARVOLIN.EXE", "C:\\TOOLS\\PARVOLIN.HLP", "C:\\TOOLS\\", "C:\\TOOLS\\PARVOLIN.INI"},
        {"A:\\PARVOLIN.EXE", "A:\\PARVOLIN.HLP", "A:\\", "A:\\PARVOLIN.INI"},
        // The second byte of "表" is 0x5C, the byte of the backslash.
        {"C:\\表\\PARVOLIN.EXE", "C:\\表\\PARVOLIN.HLP", "C:\\表\\", "C:\\表\\PARVOLIN.INI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        script::ScriptedUser user;
        // Closing the main window is what ends the run; without this step the script would be used
        // up while the program still waits for input.
        user.Close();
        script::ScriptScreen screen(user);
        EXPECT_EQ(RunProgram(screen, c.module), 0);
        EXPECT_STREQ(HelpPath, c.help.c_str());
        EXPECT_STREQ(ProgramDir, c.dir.c_str());
        EXPECT_STREQ(SettingsPath, c.settings.c_str());
    }
}

// SetProgramPaths takes the help file's path and cuts it after its last backslash. With no
// backslash nothing is cut, so the settings name is appended to the whole of it.
TEST(ProgramPaths, WithoutABackslashTheDirectoryIsTheWholePathAndTooLongIsRefused)
{
    EXPECT_TRUE(SetProgramPaths("PARVOLIN.HLP"));
    EXPECT_STREQ(ProgramDir, "PARVOLIN.HLP");
    EXPECT_STREQ(SettingsPath, "PARVOLIN.HLPPARVOLIN.INI");

    // The first character is never taken for the directory's end.
    EXPECT_TRUE(SetProgramPaths("\\PARVOLIN.HLP"));
    EXPECT_STREQ(ProgramDir, "\\PARVOLIN.HLP");

    // The settings path takes 3 + 240 + 1 + 12 = 256 bytes, one more than its area holds.
    std::string longest = "C:\\" + std::string(240, 'D') + "\\PARVOLIN.HLP";
    EXPECT_FALSE(ProgramPathsFit(longest));
    EXPECT_FALSE(SetProgramPaths(longest));
    // A refusal empties the paths instead of leaving those of the preceding successful call, so a
    // stale settings path cannot be mistaken for the new one.
    EXPECT_STREQ(HelpPath, "");
    EXPECT_STREQ(SettingsPath, "");
    // One D fewer gives 3 + 239 + 1 + 12 = 255 characters, the longest settings path that is
    // accepted.
    std::string fits = "C:\\" + std::string(239, 'D') + "\\PARVOLIN.HLP";
    EXPECT_TRUE(SetProgramPaths(fits));
    EXPECT_EQ(std::string(SettingsPath).size(), 255U);
}

// Only the settings path moves to the settings directory; the help file and ProgramDir still
// follow the program. The directory is passed with its closing backslash because the file name is
// appended directly.
TEST(ProgramPaths, AnInstalledProgramKeepsItsSettingsInTheSettingsDirectory)
{
    SetSettingsDirectory("C:\\HOME\\ME\\.CONFIG\\PARVOLIN\\");
    EXPECT_TRUE(SetProgramPaths("C:\\USR\\LIB\\PARVOLIN\\PARVOLIN.HLP"));
    EXPECT_STREQ(HelpPath, "C:\\USR\\LIB\\PARVOLIN\\PARVOLIN.HLP");
    EXPECT_STREQ(ProgramDir, "C:\\USR\\LIB\\PARVOLIN\\");
    EXPECT_STREQ(SettingsPath, "C:\\HOME\\ME\\.CONFIG\\PARVOLIN\\PARVOLIN.INI");

    // The settings directory's length counts, not the program's: 243 + 12 bytes fit, 244 do not.
    SetSettingsDirectory("C:\\" + std::string(239, 'D') + "\\");
    EXPECT_TRUE(SetProgramPaths("A:\\PARVOLIN.HLP"));
    EXPECT_EQ(std::string(SettingsPath).size(), 255U);
    SetSettingsDirectory("C:\\" + std::string(240, 'D') + "\\");
    EXPECT_FALSE(ProgramPathsFit("A:\\PARVOLIN.HLP"));
    EXPECT_FALSE(SetProgramPaths("A:\\PARVOLIN.HLP"));
    EXPECT_STREQ(SettingsPath, "");

    // The settings directory stays in force for the process, so it is cleared before the test
    // ends; the later path tests expect the settings beside the executable.
    SetSettingsDirectory("");
    EXPECT_TRUE(SetProgramPaths("A:\\PARVOLIN.HLP"));
    EXPECT_STREQ(SettingsPath, "A:\\PARVOLIN.INI");
}

// Drive C is mapped to the host's root, so an executable at /build/tests/x must come out as
// C:\build\tests\x.
TEST(ProgramPaths, FollowFromTheRealExecutablesHostPath)
{
    std::filesystem::path base = std::filesystem::temp_directory_path() / "parvolin-app-test-map";
    std::filesystem::create_directories(base);
    // The unnamed stream is closed at the end of this statement, so the map is complete on disk
    // before it is looked up.
    std::ofstream(base / "drives.map") << "C / fixed\n";
    setenv("PARVOLIN_DRIVES", (base / "drives.map").c_str(), 1);

    std::optional<std::string> module = RunningModulePath();
    std::filesystem::path host = std::filesystem::read_symlink("/proc/self/exe");
    // Built as a host path first and converted in one pass: /build/tests becomes C:/build/tests/
    // and then C:\build\tests\.
    std::string expectedDir = "C:" + host.parent_path().string() + "/";
    std::ranges::replace(expectedDir, '/', '\\');
    // Stops here when no path was found, since the lines below dereference the optional.
    ASSERT_TRUE(module);
    EXPECT_EQ(*module, expectedDir + host.filename().string());

    script::ScriptedUser user;
    user.Close();
    script::ScriptScreen screen(user);
    RunProgram(screen, *module);
    // The expected name drops four characters whatever they are: a module called app_test would
    // give app_.HLP.
    EXPECT_EQ(std::string(HelpPath), module->substr(0, module->size() - 4) + ".HLP");
    EXPECT_EQ(std::string(ProgramDir), expectedDir);
    EXPECT_EQ(std::string(SettingsPath), expectedDir + "PARVOLIN.INI");

    unsetenv("PARVOLIN_DRIVES");
    std::filesystem::remove_all(base);
}

// The harness starts the program but runs no message loop, so the transcript holds the start-up
// lines alone and their exact number can be checked.
TEST(MainWindow, Is230By270WithoutMaximizeBoxCaptionParvolinAndShowsTheThreeButtons)
{
    script::ScriptedUser user;
    test::AppHarness h;
    const std::vector<std::string>& lines = h.screen.Transcript();
    // Guards the indexing below: with fewer lines the test ends here instead of reading past the
    // vector.
    ASSERT_GE(lines.size(), 4U);
    EXPECT_EQ(lines[0], "dialog colours 0xFFFFFF on 0x000000");
    // Caption, window menu, sizing border and minimize box; no maximize box.
    EXPECT_EQ(lines[1], "create frame \"Parvolin\" 230x270 style 0x00CE0000");
    EXPECT_EQ(lines[2], "create page 101 in \"Parvolin\"");
    EXPECT_EQ(lines[3], "show \"Parvolin\"");
    EXPECT_EQ(lines.size(), 4U);
    ui::HWND view = h.View().GetSafeHwnd();
    EXPECT_EQ(ui::GetDlgItemText(view, CPvlView::ID_COPY), "コピー");
    EXPECT_EQ(ui::GetDlgItemText(view, CPvlView::ID_RESTORE), "復元");
    EXPECT_EQ(ui::GetDlgItemText(view, CPvlView::ID_EXIT), "終了");
    EXPECT_EQ(ui::GetActiveWindow(), h.MainWindow());
    // The view owns both dialog objects from the start, but their windows do not exist until
    // Create is called; a non-null pointer therefore does not mean that a dialog is on the screen.
    EXPECT_NE(h.View().m_pProcessingDlg, nullptr);
    EXPECT_NE(h.View().m_pDeletingDlg, nullptr);
    EXPECT_EQ(h.View().m_pProcessingDlg->GetSafeHwnd(), ui::kNoWindow);
    EXPECT_EQ(h.View().m_pDeletingDlg->GetSafeHwnd(), ui::kNoWindow);
}

// Looks the handlers up in objects that were never started, so no window is needed. It also fixes
// which object answers a command: the view its buttons, the frame the help index, the document
// saving, the application the rest.
TEST(Commands, EachIdIsWiredToItsHandler)
{
    CPvlView view;
    CMainFrame frame;
    CPvlDoc document;
    CPvlApp app;
    // An id without an entry yields a null handler, so a missing entry shows as a failed
    // comparison and the shortcut ids further down can be checked against nullptr.
    auto command = [](const ui::CCmdTarget& target, ui::UINT id) {
        const ui::MessageMapEntry* entry = target.FindCommandEntry(id);
        return entry == nullptr ? nullptr : entry->onCommand;
    };
    // Handlers are stored as pointers to members of the common base, so the derived class's member
    // has to be cast to that type before the two can be compared.
    EXPECT_EQ(command(view, CPvlView::ID_COPY), static_cast<ui::CommandHandler>(&CPvlView::OnCopy));
    EXPECT_EQ(command(view, CPvlView::ID_RESTORE), static_cast<ui::CommandHandler>(&CPvlView::OnRestore));
    EXPECT_EQ(command(view, CPvlView::ID_EXIT), static_cast<ui::CommandHandler>(&CPvlView::OnExit));
    EXPECT_EQ(view.FindMessageEntry(WM_CANCEL_PROCESSING)->onMessage,
              static_cast<ui::MessageHandler>(&CPvlView::OnCancelProcessing));
    EXPECT_EQ(view.FindMessageEntry(WM_CANCEL_DELETING)->onMessage,
              static_cast<ui::MessageHandler>(&CPvlView::OnCancelDeleting));
    EXPECT_EQ(command(frame, ui::ID_HELP_INDEX), static_cast<ui::CommandHandler>(&CMainFrame::OnHelpIndex));
    EXPECT_EQ(command(app, ui::ID_APP_ABOUT), static_cast<ui::CommandHandler>(&CPvlApp::OnAppAbout));
    EXPECT_EQ(command(app, ui::ID_FILE_NEW), static_cast<ui::CommandHandler>(&ui::CWinApp::OnFileNew));
    EXPECT_EQ(command(app, ui::ID_FILE_OPEN), static_cast<ui::CommandHandler>(&ui::CWinApp::OnFileOpen));
    EXPECT_EQ(command(app, ui::ID_APP_EXIT), static_cast<ui::CommandHandler>(&ui::CWinApp::OnAppExit));
    EXPECT_EQ(command(document, ui::ID_FILE_SAVE), static_cast<ui::CommandHandler>(&ui::CDocument::OnFileSave));
    // The shortcuts without a handler reach nobody.
    for (ui::UINT id : {57643U, 57635U, 57634U, 57637U, 57680U, 57681U}) {
        EXPECT_EQ(command(view, id), nullptr);
        EXPECT_EQ(command(document, id), nullptr);
        EXPECT_EQ(command(frame, id), nullptr);
        EXPECT_EQ(command(app, id), nullptr);
    }
}

// Copy and restore are each reached twice, by button and by menu command with the same id, and
// cancelled at their first dialog, so neither gets as far as a drive.
TEST(Commands, CopyAsksForItsFileRestoreForItsSourceAndExitEndsTheProgram)
{
    test::TempDrives drives({{'A'}, {'C', "fixed"}});
    script::ScriptedUser user;
    user.Click(CPvlView::ID_COPY);
    user.CancelFileDialog(script::Step::Kind::OpenFile);
    user.Click(CPvlView::ID_RESTORE);
    user.Click(ui::IDCANCEL).In("復元もとの指定");
    user.Menu(CPvlView::ID_COPY);
    user.CancelFileDialog(script::Step::Kind::OpenFile);
    user.Menu(CPvlView::ID_RESTORE);
    user.Click(ui::IDCANCEL).In("復元もとの指定");
    // Neither shortcut has a handler, so they must add nothing to the list of shown lines compared
    // below.
    user.Key("Ctrl+Z");
    user.Key("F6");
    user.Click(CPvlView::ID_EXIT);
    script::ScriptScreen screen(user);
    EXPECT_EQ(RunProgram(screen), 0);
    EXPECT_TRUE(user.Finished());
    // The restore's source dialog (its own test tells what it shows) is left out here.
    std::vector<std::string> shown;
    // Drops the echo of the user's own steps and the lines that name the source dialog, leaving
    // what the program itself put on the screen, in order.
    std::ranges::copy_if(screen.Transcript(), std::back_inserter(shown), [](const std::string& line) {
        return !line.starts_with("user ") && line.find("復元もとの指定") == std::string::npos;
    });
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "dialog colours 0xFFFFFF on 0x000000", "create frame \"Parvolin\" 230x270 style 0x00CE0000",
                         "create page 101 in \"Parvolin\"", "show \"Parvolin\"",
                         "open-file \"コピーするファイル\" \"*.*\" -> cancel",
                         "open-file \"コピーするファイル\" \"*.*\" -> cancel", "destroy \"Parvolin\""}));
    // Counted in the unfiltered transcript: once for the button and once for the menu command.
    EXPECT_EQ(std::ranges::count(screen.Transcript(), "create dialog 104 \"復元もとの指定\""), 2);
}

TEST(Commands, TheExitMenuCommandClosesTheMainWindow)
{
    script::ScriptedUser user;
    user.Menu(ui::ID_APP_EXIT);
    script::ScriptScreen screen(user);
    EXPECT_EQ(RunProgram(screen), 0);
    EXPECT_EQ(screen.Transcript().back(), "destroy \"Parvolin\"");
}

// OnExit only posts a message, so the test holds the program open and plays the message loop
// itself for one message, which allows a look at it before it takes effect.
TEST(Commands, ExitPostsTheCloseRequestToTheWindowActiveAtThatMoment)
{
    test::AppHarness h;
    CProcessingDlg& processing = *h.View().m_pProcessingDlg;
    // Creating the dialog makes it the active window, and that is what draws the close request
    // away from the main window.
    ASSERT_TRUE(processing.Create());
    EXPECT_EQ(ui::GetActiveWindow(), processing.GetSafeHwnd());
    h.View().OnExit();
    ui::MSG msg;
    // PM_REMOVE takes the message off the queue, so the dispatch below is its one delivery.
    ASSERT_TRUE(ui::PeekMessage(msg, ui::kNoWindow, 0, 0, ui::PM_REMOVE));
    EXPECT_EQ(msg.hwnd, processing.GetSafeHwnd());
    EXPECT_EQ(msg.message, ui::WM_CLOSE);
    EXPECT_EQ(msg.wParam, 0U);
    EXPECT_EQ(msg.lParam, 0);
    ui::DispatchMessage(msg);
    // Closing the processing dialog is its Cancel: the view took its window, the main one stays.
    EXPECT_EQ(processing.GetSafeHwnd(), ui::kNoWindow);
    EXPECT_TRUE(h.screen.IsWindowVisible(h.MainWindow()));
}

TEST(AboutBox, ShowsModallyAndClosesWithOkOrItsWindowMenu)
{
    script::ScriptedUser user;
    user.Menu(ui::ID_APP_ABOUT);
    user.Click(ui::IDOK).In("Parvolin のバージョン情報");
    user.Menu(ui::ID_APP_ABOUT);
    // Without a named window the close goes to the box in front; the main window must survive it,
    // as the exit button is still clicked afterwards.
    user.Close();
    user.Click(CPvlView::ID_EXIT);
    script::ScriptScreen screen(user);
    EXPECT_EQ(RunProgram(screen), 0);
    const std::vector<std::string>& lines = screen.Transcript();
    EXPECT_EQ(std::ranges::count(lines, "create dialog 100 \"Parvolin のバージョン情報\""), 2);
    EXPECT_EQ(std::ranges::count(lines, "destroy \"Parvolin のバージョン情報\""), 2);
    EXPECT_TRUE(user.Finished());
}

TEST(Help, TheIndexOfTheHelpFileBesideTheExecutableOrTheHelpServicesMessage)
{
    test::TempDrives drives{{'c', "fixed"}};
    drives.Write('c', "TOOLS/PARVOLIN.HLP", "Parvolin ﾍﾙﾌﾟ\n");
    script::ScriptedUser user;
    user.Menu(ui::ID_HELP_INDEX);
    user.Menu(ui::ID_HELP_INDEX);
    user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("C:\\TOOLS\\PARVOLIN.HLP");
    user.Click(CPvlView::ID_EXIT);
    // The help file goes away once it has been shown, so the second help command finds none.
    CPvlApp app;
    // Called as each line is recorded, which lets the test change the disk in the middle of a run:
    // the line starting with "help " appears once the first command has shown the file.
    script::ScriptScreen watched(user, [&drives](const std::string& line) {
        if (line.starts_with("help ")) {
            std::filesystem::remove(drives.Root('c') / "TOOLS" / "PARVOLIN.HLP");
        }
    });
    EXPECT_EQ(ui::AfxWinMain(app, watched, res::ProgramResources(), "C:\\TOOLS\\PARVOLIN.EXE", ""), 0);
    EXPECT_EQ(watched.LastHelp(), "Parvolin ﾍﾙﾌﾟ\n");
    EXPECT_TRUE(Contains(watched.Transcript(), "help \"Parvolin ヘルプ\" 1 lines"));
    EXPECT_TRUE(user.Finished());
}

// A new document has no file name, so the first Ctrl+S asks for one and the second writes to it
// directly. The single save-file line proves that.
TEST(Document, CtrlSWritesAnEmptyFileAndTheCaptionStaysParvolin)
{
    test::TempDrives drives{{'c', "fixed"}};
    script::ScriptedUser user;
    user.Key("Ctrl+S");
    user.SaveFile("C:\\EMPTY.VRN");
    // Saved once, the document has a name and Ctrl+S asks no more.
    user.Key("Ctrl+S");
    user.Click(CPvlView::ID_EXIT);
    script::ScriptScreen screen(user);
    EXPECT_EQ(RunProgram(screen), 0);
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(std::ranges::count_if(screen.Transcript(),
                                    [](const std::string& line) { return line.starts_with("save-file "); }),
              1);
    EXPECT_TRUE(Contains(screen.Transcript(), "save-file \"名前を付けて保存\" \"Pvl.vrn\" -> \"C:\\EMPTY.VRN\""));
    // Naming the document must not put its name in the title bar, so no caption change may be
    // recorded.
    EXPECT_TRUE(std::ranges::none_of(screen.Transcript(),
                                     [](const std::string& line) { return line.starts_with("caption "); }));
    EXPECT_TRUE(std::filesystem::exists(drives.Root('c') / "EMPTY.VRN"));
    EXPECT_EQ(std::filesystem::file_size(drives.Root('c') / "EMPTY.VRN"), 0U);
}

// Each row plays one way of reaching an existing file with a save. The file loses its content only
// in the row where the user answers Yes to replacing it.
TEST(Document, SavingNeverEmptiesAFileTheProgramDidNotWrite)
{
    const std::string replace = "ﾌｧｲﾙ[C:\\OLD.VRN]はすでに存在します。上書きしますか？";
    struct Case {
        const char* name;
        std::string commandLine;
        // Only queues the steps; they are played later, when the program runs.
        std::function<void(script::ScriptedUser&)> play;
        // What C:\OLD.VRN holds afterwards, and whether C:\NEW.VRN was written.
        std::string old;
        bool newWritten;
    };
    const Case cases[] = {
        {"Ctrl+O, then Ctrl+S", "",
         [](script::ScriptedUser& u) {
             u.Key("Ctrl+O");
             u.OpenFile("C:\\OLD.VRN");
             // No answer to a question is queued after this, so saving an opened document must
             // pass silently and leave its bytes alone.
             u.Key("Ctrl+S");
         },
         "some bytes", false},
        {"a document named on the command line, then Ctrl+S", "C:\\OLD.VRN",
         [](script::ScriptedUser& u) { u.Key("Ctrl+S"); }, "some bytes", false},
        {"a new document saved under an existing name, No, then another name", "",
         [&](script::ScriptedUser& u) {
             u.Key("Ctrl+S");
             u.SaveFile("C:\\OLD.VRN");
             // No leads back to the file dialog rather than giving up the save, which is why a
             // second file name follows.
             u.AnswerMessage(ui::MB_YESNO, ui::IDNO).Expecting(replace);
             u.SaveFile("C:\\NEW.VRN");
         },
         "some bytes", true},
        {"a new document saved under an existing name, Yes", "",
         [&](script::ScriptedUser& u) {
             u.Key("Ctrl+O");
             u.OpenFile("C:\\OLD.VRN");
             // The new document drops the opened file's name, so Ctrl+S asks for one and choosing
             // the same file raises the question.
             u.Key("Ctrl+N");
             u.Key("Ctrl+S");
             u.SaveFile("C:\\OLD.VRN");
             u.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting(replace);
         },
         "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so a file emptied or created by one row cannot affect the next.
        test::TempDrives drives{{'c', "fixed"}};
        drives.Write('c', "OLD.VRN", "some bytes");
        script::ScriptedUser user;
        c.play(user);
        user.Click(CPvlView::ID_EXIT);
        script::ScriptScreen screen(user);
        // An exception counts as a failure of this row and the remaining rows still run.
        EXPECT_NO_THROW(EXPECT_EQ(RunProgram(screen, "C:\\TOOLS\\PARVOLIN.EXE", c.commandLine), 0));
        // The text after << is evaluated only when the check fails, so Next is asked only while a
        // step is left.
        EXPECT_TRUE(user.Finished()) << "left: " << user.Next()->Describe();
        EXPECT_EQ(drives.Read('c', "OLD.VRN"), c.old);
        EXPECT_EQ(std::filesystem::exists(drives.Root('c') / "NEW.VRN"), c.newWritten);
    }
}

// Both failures leave the program running. After the failed open the document is still unnamed, so
// Ctrl+S asks for a name; after the failed save the dialog does not return, and the exit click
// comes next.
TEST(Document, AFileThatCannotBeOpenedOrCreatedIsReported)
{
    test::TempDrives drives{{'c', "fixed"}};
    script::ScriptedUser user;
    user.Key("Ctrl+O");
    user.OpenFile("C:\\MISSING.VRN");
    user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("開けません");
    user.Key("Ctrl+S");
    user.SaveFile("C:\\NO\\SUCH\\DIR.VRN");
    user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("作成できません");
    user.Click(CPvlView::ID_EXIT);
    script::ScriptScreen screen(user);
    EXPECT_EQ(RunProgram(screen), 0);
    EXPECT_TRUE(user.Finished());
}

// The file is opened without a file dialog: the exit click is the only step queued, so any
// question would leave the script out of step.
TEST(Document, ACommandLineNamesTheDocumentToOpen)
{
    test::TempDrives drives{{'c', "fixed"}};
    drives.Write('c', "SET.VRN", "x");
    script::ScriptedUser user;
    user.Click(CPvlView::ID_EXIT);
    script::ScriptScreen screen(user);
    EXPECT_EQ(RunProgram(screen, "C:\\TOOLS\\PARVOLIN.EXE", "C:\\SET.VRN"), 0);
    EXPECT_TRUE(Contains(screen.Transcript(), "show \"Parvolin\""));
    EXPECT_EQ(drives.Read('c', "SET.VRN"), "x");
}

} // namespace
