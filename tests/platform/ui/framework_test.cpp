/*
 * Runs a small document program and single dialogs with a scripted user, and checks command
 * routing, message order, window lifetime, data exchange and the message pump. For routing,
 * RunTestApp empties the shared log and starts a TestApp, whose document, frame and view write a
 * word to the log when a handler runs; the test then compares the log. The dialog, message box and
 * pump tests need no application and use a StandaloneScreen instead. A script that feeds a whole
 * program must end by closing it, or the program would wait for a user who has no steps left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/script/script_screen.h"
#include "platform/ui/dialog.h"
#include "platform/ui/doc_template.h"
#include "platform/ui/services.h"
#include "platform/ui/win_app.h"
#include "platform/ui/window_system.h"
#include "tests/platform/ui/options_dialog.h"
#include "tests/platform/ui/test_resources.h"

namespace {

using namespace test;

// The framework creates the document, frame and view itself, so the tests hold no pointer to them
// and read their traces here. The log lives as long as the process and is shared by all tests,
// which is why RunTestApp clears it first.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// Numbers from WM_USER upwards are free for a program's own messages. These two need only differ
// from each other and from what the window classes already use.
constexpr ui::UINT WM_TEST_POSTED = ui::WM_USER + 1;
constexpr ui::UINT WM_TEST_SENT = ui::WM_USER + 2;

// Handles one command of its own and kCmdBoth, which the view handles too. "document both" would
// therefore appear in the log only if routing passed the view by or went on after it.
class TestDoc : public ui::CDocument {
public:
    void OnDocumentCommand() { Log().push_back("document"); }
    void OnBoth() { Log().push_back("document both"); }

protected:
    // The map and its entries are static because the caller gets a pointer that must outlive the
    // call. The map also links to the base class's map, so the base's handlers stay reachable. The
    // base call must be qualified: a plain GetMessageMap() would call this override again while
    // its static is still being initialised.
    const ui::MessageMap* GetMessageMap() const override
    {
        static const ui::MessageMapEntry entries[] = {
            ui::OnCommand(kCmdDocument, &TestDoc::OnDocumentCommand),
            ui::OnCommand(kCmdBoth, &TestDoc::OnBoth),
        };
        static const ui::MessageMap map{ui::CDocument::GetMessageMap(), entries};
        return &map;
    }
};

// Stands first in the command route, and is also the window that the message order test posts and
// sends to.
class TestView : public ui::CFormView {
public:
    // The class is registered with only its type and a name, so the constructor takes no argument
    // and supplies the page template itself.
    TestView() : CFormView(kPage) {}

    void OnViewCommand() { Log().push_back("view"); }
    void OnBoth() { Log().push_back("view both"); }
    // Posts before it sends, yet "sent" is logged first: SendMessage runs OnSent at once, while
    // the posted message stays in the queue until this handler has returned.
    void OnOrder()
    {
        PostMessage(WM_TEST_POSTED);
        ui::LRESULT result = SendMessage(WM_TEST_SENT, 7, 0);
        Log().push_back("send returned " + std::to_string(result));
    }
    ui::LRESULT OnPosted(ui::WPARAM, ui::LPARAM)
    {
        Log().push_back("posted");
        return 0;
    }
    // Returns twice wParam, so the 7 sent by OnOrder comes back as 14. This shows that the
    // argument arrived and that the handler's own result was returned.
    ui::LRESULT OnSent(ui::WPARAM wParam, ui::LPARAM)
    {
        Log().push_back("sent");
        return static_cast<ui::LRESULT>(wParam) * 2;
    }

protected:
    // Mixes command handlers, which take no arguments, with message handlers, which get wParam and
    // lParam and return a result.
    const ui::MessageMap* GetMessageMap() const override
    {
        static const ui::MessageMapEntry entries[] = {
            ui::OnCommand(kCmdView, &TestView::OnViewCommand), ui::OnCommand(kCmdBoth, &TestView::OnBoth),
            ui::OnCommand(kCmdOrder, &TestView::OnOrder),      ui::OnMessage(WM_TEST_POSTED, &TestView::OnPosted),
            ui::OnMessage(WM_TEST_SENT, &TestView::OnSent),
        };
        static const ui::MessageMap map{ui::CFormView::GetMessageMap(), entries};
        return &map;
    }
};

// Its handler is reached when neither view nor document takes the command, and also by the
// Shift+F6 shortcut.
class TestFrame : public ui::CFrameWnd {
public:
    void OnFrameCommand() { Log().push_back("frame"); }

protected:
    const ui::MessageMap* GetMessageMap() const override
    {
        static const ui::MessageMapEntry entries[] = {
            ui::OnCommand(kCmdFrame, &TestFrame::OnFrameCommand),
        };
        static const ui::MessageMap map{ui::CFrameWnd::GetMessageMap(), entries};
        return &map;
    }
};

// The last stop of the command route. It also handles kPageOther, the id of a button on the form,
// so that click has to travel the whole way from the view to the application.
class TestApp : public ui::CWinApp {
public:
    bool InitInstance() override
    {
        // The template must be registered before OnFileNew, which uses it to create the document,
        // the frame and the view.
        AddDocTemplate(std::make_unique<ui::CSingleDocTemplate>(kFrame,
                                                                ui::RuntimeClass<TestDoc, ui::CDocument>("TestDoc"),
                                                                ui::RuntimeClass<TestFrame, ui::CFrameWnd>("TestFrame"),
                                                                ui::RuntimeClass<TestView, ui::CView>("TestView")));
        OnFileNew();
        return true;
    }
    void OnAppCommand() { Log().push_back("app"); }
    void OnPageOther() { Log().push_back("app other"); }

protected:
    const ui::MessageMap* GetMessageMap() const override
    {
        static const ui::MessageMapEntry entries[] = {
            ui::OnCommand(kCmdApp, &TestApp::OnAppCommand),
            ui::OnCommand(kPageOther, &TestApp::OnPageOther),
        };
        static const ui::MessageMap map{ui::CWinApp::GetMessageMap(), entries};
        return &map;
    }
};

// Each run gets a new application, while the log survives it so that the caller can read it
// afterwards. The window system is not built here; AfxWinMain gets the screen and the resources
// instead. The return value is the program's exit code.
int RunTestApp(script::ScriptScreen& screen)
{
    Log().clear();
    TestApp app;
    return ui::AfxWinMain(app, screen, TestResources(), "C:\\TEST\\TESTER.EXE", "");
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::ranges::find(lines, line) != lines.end();
}

TEST(CommandRouting, ReachesTheFirstHandlerAlongViewDocumentFrameApplication)
{
    struct Case {
        int command;
        std::vector<std::string> expected;
    };
    // kCmdBoth has a handler in view and document, and the single "view both" shows that routing
    // stops at the first one. kCmdNobody has none, and an empty log with a normal exit shows that
    // such a command is simply dropped.
    const Case cases[] = {
        {kCmdView, {"view"}}, {kCmdDocument, {"document"}}, {kCmdFrame, {"frame"}},
        {kCmdApp, {"app"}},   {kCmdBoth, {"view both"}},    {kCmdNobody, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        script::ScriptedUser user;
        user.Menu(c.command);
        // Without this step the program would go on waiting after the command, and the script
        // would end with an error.
        user.Menu(ui::ID_APP_EXIT);
        script::ScriptScreen screen(user);
        EXPECT_EQ(RunTestApp(screen), 0);
        EXPECT_EQ(Log(), c.expected);
        EXPECT_TRUE(user.Finished());
    }
}

TEST(CommandRouting, ButtonsOfTheFormAndShortcutKeysAreRoutedLikeMenuCommands)
{
    script::ScriptedUser user;
    user.Click(kPageButton);
    user.Click(kPageOther);
    user.Key("Shift+F6");
    // No shortcut belongs to this key, so the log stays as it is and the transcript notes the key
    // with "-> nothing".
    user.Key("Ctrl+Q");
    user.Close();
    script::ScriptScreen screen(user);
    EXPECT_EQ(RunTestApp(screen), 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"view", "app other", "frame"}));
    EXPECT_TRUE(Contains(screen.Transcript(), "user key \"Test - Tester\" Ctrl+Q -> nothing"));
}

TEST(Messages, SendIsHandledBeforeItReturnsAndPostWaitsItsTurn)
{
    script::ScriptedUser user;
    user.Menu(kCmdOrder);
    // The second menu choice is played only after the posted message has been handled, so "view"
    // comes last in the log.
    user.Menu(kCmdView);
    user.Close();
    script::ScriptScreen screen(user);
    RunTestApp(screen);
    EXPECT_EQ(Log(), (std::vector<std::string>{"sent", "send returned 14", "posted", "view"}));
}

TEST(MainWindow, OpensWithTheDocumentTitleAndClosingItEndsTheProgram)
{
    script::ScriptedUser user;
    user.Close();
    script::ScriptScreen screen(user);
    EXPECT_EQ(RunTestApp(screen), 0);
    const std::vector<std::string>& lines = screen.Transcript();
    // The size is checked first because lines[0] and back() need lines to exist.
    ASSERT_GE(lines.size(), 4U);
    // The frame is created under the program's title and gets the document's name afterwards.
    // Transcript lines name a window by its caption at that moment, so later lines say "Test -
    // Tester".
    EXPECT_EQ(lines[0], "create frame \"Tester\" 0x0 style 0x00CF0000");
    EXPECT_TRUE(Contains(lines, "create page 10 in \"Tester\""));
    EXPECT_TRUE(Contains(lines, "caption \"Tester\" \"Test - Tester\""));
    EXPECT_TRUE(Contains(lines, "show \"Test - Tester\""));
    EXPECT_EQ(lines.back(), "destroy \"Test - Tester\"");
    EXPECT_EQ(screen.GetActiveWindow(), ui::kNoWindow);
}

// The member order matters: the window system is built on the screen, so the screen must be
// declared first, and it is then destroyed last. The user is not copied into this struct and has
// to outlive it.
struct StandaloneScreen {
    explicit StandaloneScreen(script::ScriptedUser& user) : screen(user), system(screen, TestResources()) {}
    script::ScriptScreen screen;
    ui::WindowSystem system;
};

TEST(ModalDialog, ReturnsTheButtonAndExchangesCheckBoxAndComboBox)
{
    // A plain function pointer is enough for the script, as the lambdas capture nothing.
    struct Case {
        const char* name;
        void (*script)(script::ScriptedUser&);
        int result;
        int option;
        std::string drive;
    };
    // OK copies the controls back into the members, so the prefix "[-C" becomes the full entry
    // "[-c-]" even when the user changed nothing. Cancel and closing copy nothing: the option
    // stays 0 although the box was checked, and the drive stays "[-C".
    const Case cases[] = {
        {"ok after changes",
         [](script::ScriptedUser& u) {
             u.Check(kCheck, true);
             u.Select(kCombo, "[-b-]");
             u.Click(ui::IDOK);
         },
         ui::IDOK, 1, "[-b-]"},
        {"ok with the preselection", [](script::ScriptedUser& u) { u.Click(ui::IDOK); }, ui::IDOK, 0, "[-c-]"},
        {"cancel keeps the members",
         [](script::ScriptedUser& u) {
             u.Check(kCheck, true);
             u.Click(ui::IDCANCEL);
         },
         ui::IDCANCEL, 0, "[-C"},
        {"closing is cancel", [](script::ScriptedUser& u) { u.Close().In("Modal"); }, ui::IDCANCEL, 0, "[-C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script::ScriptedUser user;
        c.script(user);
        StandaloneScreen s(user);
        OptionsDialog dialog{"[-c-]", "[-a-]", "[-b-]"};
        // A prefix, in another case, picks the first entry that begins with it.
        dialog.m_strDrive = "[-C";
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.m_nOption, c.option);
        EXPECT_EQ(dialog.m_strDrive, c.drive);
        // The window is gone once DoModal returns, while the members can still be read from the
        // dialog object.
        EXPECT_EQ(dialog.GetSafeHwnd(), ui::kNoWindow);
        EXPECT_TRUE(user.Finished());
    }
}

// The other direction of the exchange: members set before DoModal reach the controls as it opens.
// The script only clicks OK, so the check and select lines in the transcript come from the
// program.
TEST(ModalDialog, ShowsTheMembersWhenItOpens)
{
    script::ScriptedUser user;
    user.Click(ui::IDOK);
    StandaloneScreen s(user);
    OptionsDialog dialog{"[-c-]", "[-a-]", "[-b-]"};
    dialog.m_nOption = 1;
    dialog.m_strDrive = "[-a-]";
    dialog.DoModal();
    const std::vector<std::string>& lines = s.screen.Transcript();
    EXPECT_TRUE(Contains(lines, "check \"Modal\" 21 1"));
    EXPECT_TRUE(Contains(lines, "select \"Modal\" 22 \"[-a-]\""));
    EXPECT_EQ(dialog.m_strDrive, "[-a-]");
}

TEST(ModelessDialog, HasHandleZeroWithoutWindowAndStartsAfreshEachTime)
{
    script::ScriptedUser user;
    StandaloneScreen s(user);
    ui::CDialog dialog(kModeless);
    EXPECT_EQ(dialog.GetSafeHwnd(), ui::kNoWindow);
    // Destroying a dialog that has no window is allowed and reports false.
    EXPECT_FALSE(dialog.DestroyWindow());

    ASSERT_TRUE(dialog.Create(kModeless));
    // Kept to show below that the old handle dies with its window and is not given to the next
    // one.
    ui::HWND first = dialog.GetSafeHwnd();
    EXPECT_NE(first, ui::kNoWindow);
    EXPECT_TRUE(ui::IsWindowVisible(first));
    dialog.SetDlgItemText(kStatic, "C:\\BIG.DAT");
    EXPECT_EQ(ui::GetDlgItemText(first, kStatic), "C:\\BIG.DAT");

    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_EQ(dialog.GetSafeHwnd(), ui::kNoWindow);
    EXPECT_EQ(s.screen.Transcript().back(), "destroy \"Busy\"");
    EXPECT_FALSE(ui::IsWindow(first));

    ASSERT_TRUE(dialog.Create(kModeless));
    EXPECT_NE(dialog.GetSafeHwnd(), first);
    // The new window starts with the texts of its template, so the path set in the first window is
    // gone.
    EXPECT_EQ(dialog.GetDlgItemText(kStatic), "");
}

// EndDialog on a modeless dialog does not free the window. The handle stays valid, and the window
// remains until it is destroyed.
TEST(ModelessDialog, EndingItHidesTheWindowButKeepsIt)
{
    script::ScriptedUser user;
    StandaloneScreen s(user);
    ui::CDialog dialog(kModeless);
    ASSERT_TRUE(dialog.Create(kModeless));
    EXPECT_TRUE(ui::EndDialog(dialog.GetSafeHwnd(), ui::IDCANCEL));
    EXPECT_NE(dialog.GetSafeHwnd(), ui::kNoWindow);
    EXPECT_FALSE(ui::IsWindowVisible(dialog.GetSafeHwnd()));
}

TEST(Windows, EnablingIsShownAndADisabledWindowIsNeverTheActiveOne)
{
    script::ScriptedUser user;
    StandaloneScreen s(user);
    ui::CDialog first(kModeless);
    ui::CDialog second(kModeless);
    ASSERT_TRUE(first.Create(kModeless));
    ASSERT_TRUE(second.Create(kModeless));
    // The window opened last is active. Disabling it hands the role to the other one, and enabling
    // it again gives the role back without a further call.
    EXPECT_EQ(ui::GetActiveWindow(), second.GetSafeHwnd());
    EXPECT_TRUE(ui::EnableWindow(second.GetSafeHwnd(), false));
    EXPECT_EQ(ui::GetActiveWindow(), first.GetSafeHwnd());
    EXPECT_TRUE(ui::EnableWindow(second.GetSafeHwnd(), true));
    EXPECT_EQ(ui::GetActiveWindow(), second.GetSafeHwnd());
    ui::SetWindowText(second.GetSafeHwnd(), "Busy 2");
    const std::vector<std::string>& lines = s.screen.Transcript();
    ASSERT_GE(lines.size(), 3U);
    // The changes of the active window add no lines of their own, so the last three are exactly
    // disable, enable and caption. The caption line gives the old text first and then the new one.
    EXPECT_EQ(lines[lines.size() - 3], "disable \"Busy\"");
    EXPECT_EQ(lines[lines.size() - 2], "enable \"Busy\"");
    EXPECT_EQ(lines.back(), "caption \"Busy\" \"Busy 2\"");
    // A handle without a window takes nothing.
    EXPECT_FALSE(ui::EnableWindow(9999, false));
    EXPECT_EQ(ui::GetWindowText(9999), "");
}

TEST(MessageBox, ReturnsTheAnswerAndCarriesTheProgramTitle)
{
    struct Case {
        ui::UINT type;
        int answer;
    };
    // Each box type is paired with the answers its buttons allow, as any other answer would make
    // the script fail.
    const Case cases[] = {
        {ui::MB_OK, ui::IDOK},
        {ui::MB_OKCANCEL, ui::IDOK},
        {ui::MB_OKCANCEL, ui::IDCANCEL},
        {ui::MB_YESNO, ui::IDYES},
        {ui::MB_YESNO, ui::IDNO},
        {ui::MB_RETRYCANCEL, ui::IDRETRY},
        {ui::MB_RETRYCANCEL, ui::IDCANCEL},
    };
    for (const Case& c : cases) {
        // Puts type and answer into one number for the trace: MB_YESNO with IDYES gives 4 * 10 + 6
        // = 46.
        SCOPED_TRACE(c.type * 10 + static_cast<ui::UINT>(c.answer));
        script::ScriptedUser user;
        // The step names the button type without the icon, and only the beginning of the text.
        // Both still match the box shown below.
        user.AnswerMessage(c.type, c.answer).Expecting("ｺﾋﾟｰ");
        StandaloneScreen s(user);
        EXPECT_EQ(ui::AfxMessageBox("ｺﾋﾟｰしますか?", c.type | ui::MB_ICONQUESTION), c.answer);
        char line[80];
        // The transcript shows the type with the icon included, so MB_YESNO gives 0x04 | 0x20 =
        // 0x24. A line too long for the buffer would be cut short and fail the comparison.
        std::snprintf(line, sizeof line, "message 0x%02X \"Tester\" \"ｺﾋﾟｰしますか?\" -> %d",
                      c.type | ui::MB_ICONQUESTION, c.answer);
        EXPECT_EQ(s.screen.Transcript().back(), line);
    }
}

TEST(MessagePump, TakesAtMostOneMessageAndNeverWaits)
{
    script::ScriptedUser user;
    StandaloneScreen s(user);
    ui::MSG msg;
    // With an empty queue and no steps the call returns false at once instead of waiting.
    EXPECT_FALSE(ui::PeekMessage(msg, ui::kNoWindow, 0, 0, ui::PM_REMOVE));

    ui::CDialog dialog(kModeless);
    ASSERT_TRUE(dialog.Create(kModeless));
    // Posted messages come out in the order they went in.
    dialog.PostMessage(ui::WM_USER + 1);
    dialog.PostMessage(ui::WM_USER + 2);
    ASSERT_TRUE(ui::PeekMessage(msg, ui::kNoWindow, 0, 0, ui::PM_REMOVE));
    EXPECT_EQ(msg.message, ui::WM_USER + 1);
    // One message must still be queued here, which shows that the call before took only one.
    EXPECT_TRUE(s.system.HasMessages());
    ASSERT_TRUE(ui::PeekMessage(msg, ui::kNoWindow, 0, 0, ui::PM_REMOVE));
    EXPECT_EQ(msg.message, ui::WM_USER + 2);
    EXPECT_FALSE(ui::PeekMessage(msg, ui::kNoWindow, 0, 0, ui::PM_REMOVE));
}

TEST(MessagePump, AScriptedClickArrivesAtTheAskedPumpStep)
{
    script::ScriptedUser user;
    // The count includes pumps that find nothing: the first two calls below return false, and the
    // third delivers the click as a WM_COMMAND carrying the button's id.
    user.Click(ui::IDCANCEL).In("Busy").AtPump(3);
    StandaloneScreen s(user);
    ui::CDialog dialog(kModeless);
    ASSERT_TRUE(dialog.Create(kModeless));
    ui::MSG msg;
    EXPECT_FALSE(ui::PeekMessage(msg, ui::kNoWindow, 0, 0, ui::PM_REMOVE));
    EXPECT_FALSE(ui::PeekMessage(msg, ui::kNoWindow, 0, 0, ui::PM_REMOVE));
    ASSERT_TRUE(ui::PeekMessage(msg, ui::kNoWindow, 0, 0, ui::PM_REMOVE));
    EXPECT_EQ(msg.hwnd, dialog.GetSafeHwnd());
    EXPECT_EQ(msg.message, ui::WM_COMMAND);
    EXPECT_EQ(msg.wParam, static_cast<ui::WPARAM>(ui::IDCANCEL));
    // The framework's cancel ends a modeless dialog by hiding it.
    ui::DispatchMessage(msg);
    EXPECT_FALSE(ui::IsWindowVisible(dialog.GetSafeHwnd()));
    EXPECT_TRUE(user.Finished());
}

} // namespace
