#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include "platform/media/desktop_notice.h"
#include "platform/media/udisks_client.h"
#include "tests/support/mock_desktop.h"
#include "tests/support/window_thread_watch.h"

// A system bus or a UDisks2 that hangs, stops or is restarted while the program runs: what a
// listing finds, how long the thread of the program's windows waits for it, and that this thread's
// timers (its repaints) go on firing meanwhile.

namespace {

// What a listing may cost the window thread when the service does not answer (a second, and the
// machine's load), and the longest the thread may go without drawing.
constexpr long kLongestListingMs = 1'600;
constexpr long kLongestStallMs = 250;

bool ListsTheStick(const std::optional<std::vector<media::RemovableVolume>>& volumes)
{
    return volumes && std::any_of(volumes->begin(), volumes->end(),
                                  [](const media::RemovableVolume& v) { return v.device == "/dev/sdb1"; });
}

struct Fault {
    const char* name;
    std::function<void(test::MockDesktop&)> begin;
    // Puts things right again; a new stand-in has no media, so the stick is put in afresh.
    std::function<void(test::MockDesktop&)> end;
};

TEST(BusFaults, AListingNeverHoldsTheWindowsPastItsBoundAndFindsTheServiceAgainAfterwards)
{
    test::WindowThreadWatch watch;
    const Fault faults[] = {
        {"a UDisks2 that does not answer", [](test::MockDesktop& d) { d.HangUDisks(true); },
         [](test::MockDesktop& d) { d.HangUDisks(false); }},
        {"a system bus that does not answer", [](test::MockDesktop& d) { d.HangSystemBus(true); },
         [](test::MockDesktop& d) { d.HangSystemBus(false); }},
        {"a UDisks2 stopped and started again", [](test::MockDesktop& d) { d.StopUDisks(); },
         [](test::MockDesktop& d) { d.StartUDisks(); }},
        {"a system bus stopped and started again at its address", [](test::MockDesktop& d) { d.StopSystemBus(); },
         [](test::MockDesktop& d) { d.StartSystemBus(); }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        test::MockDesktop desktop;
        desktop.AddMedium("sdb1", {.label = "STICK"});
        media::UDisksClient client;
        ASSERT_TRUE(ListsTheStick(client.Volumes()));

        fault.begin(desktop);
        // Twice: a second look while the fault lasts waits no longer than the first. A client that
        // has not connected yet meets the fault when connecting.
        std::optional<media::UDisksClient> newcomer;
        newcomer.emplace();
        for (media::UDisksClient* asking : {&client, &client, &*newcomer}) {
            watch.Begin();
            EXPECT_EQ(asking->Volumes(), std::nullopt);
            EXPECT_LT(watch.ElapsedMs(), kLongestListingMs);
            EXPECT_LT(watch.LongestStallMs(), kLongestStallMs);
        }

        // Once the fault is over, the listings that follow reach the service again (the first may
        // still meet the call that waited through the fault).
        fault.end(desktop);
        desktop.AddMedium("sdb1", {.label = "STICK"});
        for (media::UDisksClient* asking : {&client, &*newcomer}) {
            watch.Begin();
            bool found = false;
            for (int listing = 0; listing < 3 && !found; ++listing) {
                found = ListsTheStick(asking->Volumes());
            }
            EXPECT_TRUE(found) << "the listings after the fault reach the service";
            EXPECT_LT(watch.LongestStallMs(), kLongestStallMs);
        }
    }
}

// The notice at the end of a run, to a session bus that does not answer: given up within the
// bound of connecting, with the windows drawn meanwhile; once the bus answers, a notice shows.
TEST(BusFaults, ANoticeToASessionBusThatDoesNotAnswerIsGivenUpWithTheWindowsDrawn)
{
    test::WindowThreadWatch watch;
    test::MockDesktop desktop;
    desktop.HangSessionBus(true);
    watch.Begin();
    EXPECT_FALSE(media::SendDesktopNotice("Parvolin", "1枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。"));
    EXPECT_LT(watch.ElapsedMs(), kLongestListingMs);
    EXPECT_LT(watch.LongestStallMs(), kLongestStallMs);
    desktop.HangSessionBus(false);
    EXPECT_TRUE(media::SendDesktopNotice("Parvolin", "2枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。"));
    EXPECT_EQ(desktop.Notices(), std::vector<std::string>{"2枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。"});
}

std::string qtWarnings;

void KeepQtWarnings(QtMsgType, const QMessageLogContext&, const QString& message)
{
    qtWarnings += message.toStdString() + "\n";
}

// Qt takes the first thread that makes one of its objects for the program's main thread, the only
// one where windows can be made. The program makes its media service before its windows, and the
// service's worker makes Qt's objects when it first connects (here a thread of ours, alive while
// the application is made, stands in for it): the program's own thread must stay the main one.
// (Meaningful in a process of its own, as CTest runs each test.)
TEST(BusWorker, LeavesTheThreadThatMadeItQtsMainThread)
{
    qInstallMessageHandler(KeepQtWarnings);
    media::UDisksClient client;
    std::promise<void> made;
    std::thread worker([ended = made.get_future()]() mutable {
        QThread::currentThread();
        ended.wait();
    });
    int argc = 1;
    char name[] = "bus_fault_test";
    char* argv[] = {name, nullptr};
    {
        QCoreApplication application(argc, argv);
        made.set_value();
    }
    worker.join();
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(qtWarnings, "");
}

} // namespace
