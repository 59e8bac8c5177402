#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/medium_lock.h"
#include "platform/dos/places.h"
#include "tests/support/bind_mount.h"
#include "tests/support/locking_process.h"
#include "tests/support/temp_drives.h"

namespace {

TEST(Places, ADriveRootHoldsWhatLiesBelowItWhateverLetterReachesIt)
{
    test::TempDrives drives(
        {{'A'}, {'B'}, {'C', "fixed", std::nullopt, false, ""}, {'D', "removable", std::nullopt, false, "drive-A"}});
    drives.Write('A', "SUB/DEEP/FILE.BIN", "x");
    drives.Write('B', "OTHER.BIN", "y");
    struct Case {
        char letter;
        const char* path;
        bool held;
    };
    const Case cases[] = {
        {'A', "A:\\SUB\\DEEP\\FILE.BIN", true},
        {'A', "C:\\drive-A\\SUB\\DEEP\\FILE.BIN", true},
        {'A', "D:\\SUB\\DEEP\\FILE.BIN", true},
        {'D', "A:\\SUB\\DEEP\\FILE.BIN", true},
        {'A', "A:\\", true},
        {'A', "A:\\NEW.BIN", true},
        {'A', "C:\\drive-A\\NEW.BIN", true},
        {'A', "B:\\OTHER.BIN", false},
        {'A', "C:\\drive-B\\OTHER.BIN", false},
        {'A', "C:\\", false},
        {'C', "A:\\SUB\\DEEP\\FILE.BIN", true},
        {'B', "A:\\SUB\\DEEP\\FILE.BIN", false},
        {'A', "A:\\MISSING\\FILE.BIN", false},
        {'E', "A:\\SUB\\DEEP\\FILE.BIN", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::DriveRootHolds(c.letter, c.path), c.held) << c.letter << ": " << c.path;
    }
}

// A source below a folder of the user's that is bind-mounted into the medium lies on the medium,
// by the mount's path and by the folder's own.
TEST(Places, WhatABindMountInsideTheDriveShowsLiesOnTheDrive)
{
    test::TempDrives drives({{'A'}, {'C', "fixed", std::nullopt, false, ""}});
    const std::filesystem::path mine = drives.Outside() / "MINE";
    std::filesystem::create_directories(mine / "SUB");
    std::ofstream(mine / "SUB" / "FILE.BIN") << "x";
    std::filesystem::create_directory(drives.Root('A') / "BIND");
    const test::BindMount bind(mine, drives.Root('A') / "BIND");
    if (!bind.Made()) {
        GTEST_SKIP() << "cannot bind-mount here (" << bind.Why() << ")";
    }
    EXPECT_TRUE(dos::DriveRootHolds('A', "C:\\outside\\MINE\\SUB\\FILE.BIN"));
    EXPECT_TRUE(dos::DriveRootHolds('A', "C:\\outside\\MINE"));
    EXPECT_TRUE(dos::DriveRootHolds('A', "C:\\drive-A\\BIND\\SUB\\FILE.BIN"));
    EXPECT_FALSE(dos::DriveRootHolds('A', "C:\\outside"));
}

TEST(MediumLock, OneRunAMediumWhateverLetterReachesIt)
{
    test::TempDrives drives({{'A'}, {'B'}, {'D', "removable", std::nullopt, false, "drive-A"}});
    dos::MediumLock first;
    dos::MediumLock second;
    ASSERT_EQ(first.Take("A:\\"), dos::LockResult::Locked);
    EXPECT_EQ(second.Take("A:\\"), dos::LockResult::Busy);
    EXPECT_EQ(second.Take("D:\\"), dos::LockResult::Busy);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(second.Take("B:\\"), dos::LockResult::Locked);
    EXPECT_EQ(second.Take("E:\\"), dos::LockResult::Failed);
    EXPECT_FALSE(second.Held());

    // Another process sees the lock too, and gets the medium once it is released.
    const auto takeInChild = []() {
        const pid_t child = fork();
        if (child == 0) {
            dos::MediumLock other;
            _exit(static_cast<int>(other.Take("A:\\")));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return static_cast<dos::LockResult>(WEXITSTATUS(status));
    };
    EXPECT_EQ(takeInChild(), dos::LockResult::Busy);
    first.Release();
    EXPECT_EQ(takeInChild(), dos::LockResult::Locked);
}

// A medium's lock covers the places inside it, and a place's lock keeps out a medium around it,
// whether the other run is in this process or another; places beside each other, or a directory
// that holds a medium without being one, stay apart.
TEST(MediumLock, NestedPlacesAreOneRunsWhenOneOfThemIsAMedium)
{
    test::TempDrives drives({{'M', "removable", std::nullopt, false, "m"},
                             {'S', "removable", std::nullopt, false, "m/STICK"},
                             {'D'},
                             {'C', "fixed", std::nullopt, false, ""}});
    std::filesystem::create_directory(drives.Base() / "m" / "OUT");
    struct Case {
        const char* first;
        const char* second;
        dos::LockResult result;
    };
    const Case cases[] = {
        // A restore into a folder of a medium that a copy writes, and the other way round.
        {"M:\\", "C:\\m\\OUT", dos::LockResult::Busy},
        {"C:\\m\\OUT", "M:\\", dos::LockResult::Busy},
        {"M:\\", "M:\\OUT", dos::LockResult::Busy},
        // A copy onto a medium inside another medium, in both orders.
        {"M:\\", "S:\\", dos::LockResult::Busy},
        {"S:\\", "M:\\", dos::LockResult::Busy},
        {"S:\\", "C:\\m\\STICK", dos::LockResult::Busy},
        // Beside each other, or a directory around a place, they do not meet.
        {"S:\\", "D:\\", dos::LockResult::Locked},
        {"S:\\", "C:\\m\\OUT", dos::LockResult::Locked},
        {"C:\\", "M:\\", dos::LockResult::Locked},
        {"C:\\", "C:\\m\\OUT", dos::LockResult::Locked},
        {"C:\\m", "C:\\m\\OUT", dos::LockResult::Locked},
    };
    for (const Case& c : cases) {
        for (const bool anotherProcess : {false, true}) {
            SCOPED_TRACE(std::string(c.first) + " then " + c.second + (anotherProcess ? " in two processes" : ""));
            dos::MediumLock first;
            std::optional<test::LockingProcess> process;
            if (anotherProcess) {
                process.emplace(c.first);
            } else {
                ASSERT_EQ(first.Take(c.first), dos::LockResult::Locked);
            }
            dos::MediumLock second;
            EXPECT_EQ(second.Take(c.second), c.result);
            EXPECT_EQ(second.Held(), c.result == dos::LockResult::Locked);
        }
        // Once the first run lets go, the second gets its place.
        dos::MediumLock second;
        EXPECT_EQ(second.Take(c.second), dos::LockResult::Locked) << c.second;
    }
}

// Two runs on media beside each other share the lock files of every directory above them, which
// the last run to let go removes under a lock of the whole file. A run taking its place in that
// moment waits for the removal instead of taking the other run for one on its own medium.
TEST(MediumLock, RunsBesideEachOtherNeverSeeTheOthersReleaseAsABusyMedium)
{
    test::TempDrives drives({{'A'}, {'B'}});
    constexpr int kRounds = 5000;
    const auto takeAndRelease = [](const char* drive) {
        int busy = 0;
        for (int round = 0; round < kRounds; ++round) {
            dos::MediumLock lock;
            busy += lock.Take(drive) == dos::LockResult::Busy;
        }
        return busy;
    };
    const pid_t child = fork();
    if (child == 0) {
        _exit(std::min(takeAndRelease("B:\\"), 255));
    }
    const int busyHere = takeAndRelease("A:\\");
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(busyHere, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
