/*
 * Plays scripted users against real dialogs and message boxes, then checks the values the program
 * gets back, the transcript of the screen and the text of the errors. A test fills a ScriptedUser
 * with steps, builds a ScriptScreen on it and a WindowSystem on that screen, and only then runs
 * program code, which takes its input from the steps. That order matters, because each object is
 * built from the one before and the ui functions work on the window system. When script and
 * program disagree, a ScriptError comes out of the ui call that was waiting for the user.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/script/script_screen.h"
#include "platform/script/script_text.h"
#include "platform/ui/dialog.h"
#include "platform/ui/services.h"
#include "platform/ui/window_system.h"
#include "tests/platform/ui/options_dialog.h"
#include "tests/platform/ui/test_resources.h"

namespace {

using namespace test;

// Holds copies of what a run left behind, so two runs can be compared after their screens and
// window systems are gone.
struct OptionsRun {
    std::vector<std::string> transcript;
    int result = 0;
    int option = 0;
    std::string drive;
};

// The user is taken by reference, so the caller can still ask it afterwards whether the steps were
// used up. A run consumes the steps, so each run needs a user of its own.
OptionsRun RunOptions(script::ScriptedUser& user)
{
    script::ScriptScreen screen(user);
    ui::WindowSystem system(screen, TestResources());
    // "[-b-]" goes in first although the combo box sorts its list. The transcript expected further
    // down relies on this order.
    OptionsDialog dialog{"[-b-]", "[-a-]"};
    OptionsRun run;
    run.result = dialog.DoModal();
    run.option = dialog.m_nOption;
    run.drive = dialog.m_strDrive;
    // DoModal has returned by now, so the transcript already ends with the destroy line of the
    // dialog.
    run.transcript = screen.Transcript();
    return run;
}

TEST(ScriptScreen, TheTextFormatPlaysTheSameUserAsTheCxxSteps)
{
    script::ScriptedUser built;
    built.Check(kCheck, true);
    built.Select(kCombo, "[-b-]").In("Modal");
    built.Click(ui::IDOK);
    OptionsRun fromSteps = RunOptions(built);

    std::string error;
    // The numbers are the ids behind the named constants used above: 21 is kCheck, 22 is kCombo
    // and 1 is IDOK.
    std::optional<script::ScriptedUser> parsed =
        script::ParseScript("check 21 1\nselect 22 [-b-] in Modal\nclick 1\n", error);
    // This has to stop the test, since the next line dereferences the optional.
    ASSERT_TRUE(parsed) << error;
    OptionsRun fromText = RunOptions(*parsed);

    EXPECT_EQ(fromSteps.result, ui::IDOK);
    EXPECT_EQ(fromSteps.option, 1);
    EXPECT_EQ(fromSteps.drive, "[-b-]");
    EXPECT_EQ(fromText.result, fromSteps.result);
    EXPECT_EQ(fromText.option, fromSteps.option);
    EXPECT_EQ(fromText.drive, fromSteps.drive);
    // Steps read from text know their line number and steps built in C++ come from no text, so
    // equal transcripts also show that the source of a step leaves no trace there.
    EXPECT_EQ(fromText.transcript, fromSteps.transcript);
    EXPECT_TRUE(built.Finished());
    EXPECT_TRUE(parsed->Finished());
}

// A check step leaves two lines: "user check" for the input and "check" for the state that changed
// because of it. The click on OK changes no control, so only its "user click" line comes before
// the destroy line.
TEST(ScriptScreen, TheTranscriptRecordsWhatWasShownAndDone)
{
    script::ScriptedUser user;
    user.Check(kCheck, true);
    user.Click(ui::IDOK);
    OptionsRun run = RunOptions(user);
    const std::vector<std::string> expected = {
        "create dialog 20 \"Modal\"",
        "add \"Modal\" 22 \"[-b-]\"",
        // The list is sorted, so "[-a-]" goes first.
        "add \"Modal\" 22 \"[-a-]\"",
        "show \"Modal\"",
        "user check \"Modal\" 21 1",
        "check \"Modal\" 21 1",
        "user click \"Modal\" 1",
        "destroy \"Modal\"",
    };
    EXPECT_EQ(run.transcript, expected);
}

TEST(ScriptScreen, LinesReachTheSinkAsTheyHappen)
{
    script::ScriptedUser user;
    // The answer must be queued before the box opens, because a message box without a matching
    // step throws. The beep needs no step.
    user.AnswerMessage(ui::MB_OK, ui::IDOK);
    std::vector<std::string> sunk;
    script::ScriptScreen screen(user, [&sunk](const std::string& line) { sunk.push_back(line); });
    ui::WindowSystem system(screen, TestResources());
    ui::MessageBeep(ui::MB_ICONQUESTION);
    // Without a type argument the box is a plain MB_OK one, which is why the line reads 0x00, and
    // "-> 1" is the IDOK answered.
    ui::AfxMessageBox("ﾃﾞｨｽｸがいっぱいです。");
    EXPECT_EQ(sunk, (std::vector<std::string>{"beep 0x20", "message 0x00 \"Tester\" \"ﾃﾞｨｽｸがいっぱいです。\" -> 1"}));
    EXPECT_EQ(sunk, screen.Transcript());
}

TEST(ScriptScreen, AScreenThatKeepsTheLastLinesStaysThatSizeAndQuotesThem)
{
    script::ScriptedUser user;
    for (int i = 0; i < 20; ++i) {
        user.AnswerMessage(ui::MB_OK, ui::IDOK);
    }
    std::vector<std::string> sunk;
    // LastLines limits only what the screen itself keeps. The sink still receives each of the 20
    // lines.
    script::ScriptScreen screen(
        user, [&sunk](const std::string& line) { sunk.push_back(line); }, script::ScriptScreen::Kept::LastLines);
    ui::WindowSystem system(screen, TestResources());
    for (int i = 0; i < 20; ++i) {
        ui::AfxMessageBox(("ﾒｯｾｰｼﾞ " + std::to_string(i)).c_str());
    }
    // The iterator sunk.end() - 8 below needs at least eight lines, so a wrong size must end the
    // test here.
    ASSERT_EQ(sunk.size(), 20u);
    // Of the messages numbered 0 to 19, the transcript keeps 12 to 19.
    EXPECT_EQ(screen.Transcript(), std::vector<std::string>(sunk.end() - 8, sunk.end()));
    // The 20 answers are used up, so one more box finds the script at its end and throws.
    try {
        ui::AfxMessageBox("ﾌｧｲﾙがありません。");
        ADD_FAILURE() << "a message box the script did not expect was answered";
    } catch (const script::ScriptError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(sunk.back()), std::string::npos) << message;
        // Message 0 has long dropped out of the kept eight. Its number stands between a space and
        // the closing quote, so the line cannot match inside that of message 10.
        EXPECT_EQ(message.find(sunk.front()), std::string::npos) << message;
    }
}

// What the program does in each failure case, on a window system with the test resources.
using ProgramAction = std::function<void()>;

// The dialog waits in its modal loop, so a step that cannot be played there throws out of DoModal.
void ShowOptions()
{
    OptionsDialog dialog{"[-b-]", "[-a-]"};
    dialog.DoModal();
}

// Opens the modeless dialog, changes it, and pumps once: the steps meant for it wait for that pump.
ProgramAction ShowBusy(std::function<void(ui::CDialog&)> change)
{
    // The change is captured by value because the returned action runs after ShowBusy has
    // returned.
    return [change] {
        ui::CDialog busy(kModeless);
        busy.Create(kModeless);
        // The change comes after Create, which makes the window, and before the pump, so the step
        // meets the window already changed.
        change(busy);
        ui::MSG msg;
        // This is the first pump, the one that steps marked AtPump(1) wait for. The result is not
        // needed, since the expected outcome is an exception from this call.
        ui::PeekMessage(msg, ui::kNoWindow, 0, 0, ui::PM_REMOVE);
    };
}

void ShowMessage()
{
    ui::AfxMessageBox("ﾌｧｲﾙがありません。", ui::MB_OKCANCEL);
}

TEST(ScriptScreen, FailsLoudlyOnWhatTheScriptDidNotExpect)
{
    // The script function fills a fresh user, the program runs against it, and the error text must
    // contain each string in told. The parts are matched separately, so the wording between them
    // may change.
    struct Case {
        const char* name;
        std::function<void(script::ScriptedUser&)> script;
        ProgramAction program;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"the script ends while the program waits",
         [](script::ScriptedUser&) {},
         ShowOptions,
         {"waits for the user, but the script has ended", "\"Modal\" active", "control 21 \"Option\""}},
        {"a message box instead of a click",
         [](script::ScriptedUser& u) { u.Click(ui::IDOK); },
         ShowMessage,
         {"shows a message box 0x01 \"Tester\" \"ﾌｧｲﾙがありません。\"", "next step is: click 1"}},
        {"a message box of another type",
         [](script::ScriptedUser& u) { u.AnswerMessage(ui::MB_YESNO, ui::IDYES); },
         ShowMessage,
         {"expects type 0x04"}},
        {"an answer the box has no button for",
         [](script::ScriptedUser& u) { u.AnswerMessage(ui::MB_OKCANCEL, ui::IDYES); },
         ShowMessage,
         {"has no such button"}},
        {"another text than expected",
         [](script::ScriptedUser& u) { u.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("ﾃﾞｨｽｸ"); },
         ShowMessage,
         {"expects the text \"ﾃﾞｨｽｸ\""}},
        {"a control the window lacks",
         [](script::ScriptedUser& u) { u.Click(77); },
         ShowOptions,
         {"has no control 77"}},
        {"a list entry that is not there",
         [](script::ScriptedUser& u) { u.Select(kCombo, "[-z-]"); },
         ShowOptions,
         {"has no entry \"[-z-]\"", "\"[-a-]\" \"[-b-]\""}},
        {"a window that is not on screen",
         [](script::ScriptedUser& u) { u.Click(ui::IDOK).In("Other"); },
         ShowOptions,
         {"No window \"Other\" is on screen"}},
        {"a pump step while the program waits",
         [](script::ScriptedUser& u) { u.Click(ui::IDOK).AtPump(1); },
         ShowOptions,
         {"waits for a pump step"}},
        {"an answer for a dialog not shown",
         [](script::ScriptedUser& u) { u.OpenFile("C:\\A"); },
         ShowOptions,
         {"answers a dialog the program has not shown"}},
        {"a click on a disabled window",
         [](script::ScriptedUser& u) { u.Click(ui::IDOK).In("Busy").AtPump(1); },
         ShowBusy([](ui::CDialog& busy) { busy.EnableWindow(false); }),
         {"\"Busy\" is disabled"}},
        // A user reaches only the controls that are on screen and enabled.
        {"a click on a disabled control",
         [](script::ScriptedUser& u) { u.Click(ui::IDCANCEL).In("Busy").AtPump(1); },
         ShowBusy([](ui::CDialog& busy) {
             // Current() is the window system the loop below builds for this case, as the lambda
             // runs only when c.program() is called.
             ui::WindowSystem::Current().EnableDlgItem(busy.GetSafeHwnd(), ui::IDCANCEL, false);
         }),
         {"is disabled or hidden, so the user cannot do: click 2"}},
        {"typing into a hidden control",
         [](script::ScriptedUser& u) { u.Type(kHiddenEdit, "A:\\").In("Busy").AtPump(1); },
         ShowBusy([](ui::CDialog&) {}),
         {"is disabled or hidden, so the user cannot do: type 32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script::ScriptedUser user;
        c.script(user);
        script::ScriptScreen screen(user);
        // The program needs this window system to open anything, so it must exist before
        // c.program() runs. Building it anew keeps windows and steps of one case out of the next.
        ui::WindowSystem system(screen, TestResources());
        try {
            c.program();
            // ADD_FAILURE records the failure without leaving the loop, so the remaining cases
            // still run.
            ADD_FAILURE() << "no failure";
        } catch (const script::ScriptError& error) {
            std::string message = error.what();
            // Whatever went wrong, the error also says what was on screen at that moment.
            EXPECT_NE(message.find("On screen:"), std::string::npos) << message;
            for (const std::string& part : c.told) {
                EXPECT_NE(message.find(part), std::string::npos) << "missing: " << part << "\nin: " << message;
            }
        }
    }
}

TEST(ScriptScreen, AModalDialogBlocksStepsMeantForOtherWindows)
{
    script::ScriptedUser user;
    // The step names no pump, so it is due as soon as the modal dialog waits for input. Its window
    // exists and is on screen, which leaves the modal dialog as the only reason to refuse it.
    user.Click(ui::IDCANCEL).In("Busy");
    script::ScriptScreen screen(user);
    ui::WindowSystem system(screen, TestResources());
    ui::CDialog busy(kModeless);
    ASSERT_TRUE(busy.Create(kModeless));
    OptionsDialog options{"[-b-]", "[-a-]"};
    try {
        options.DoModal();
        ADD_FAILURE() << "no failure";
    } catch (const script::ScriptError& error) {
        EXPECT_NE(std::string(error.what()).find("The modal dialog \"Modal\" blocks"), std::string::npos)
            << error.what();
    }
    // The unwinding took the modal dialog's window with it; the other one stays.
    EXPECT_EQ(options.GetSafeHwnd(), ui::kNoWindow);
    EXPECT_NE(busy.GetSafeHwnd(), ui::kNoWindow);
}

} // namespace
