#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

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

} // namespace
