#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/medium_lock.h"
#include "platform/dos/places.h"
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

} // namespace
