/*
 * Checks that the drive map is found through an environment variable whose name is built from the
 * program's identity.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/dos/drive_map.h"
#include "platform/identity/program_identity.h"

namespace fs = std::filesystem;

namespace {

// The platform spells no product name: another program on it reads its own variables.
TEST(ProgramIdentity, TheDriveMapIsNamedByTheProgramsOwnVariable)
{
    platform::SetProgramIdentity({"otherprogram", "Other Program", "org.example.Other", "OTHER"});
    // The prefix is the first field in capitals, not the last field, "OTHER".
    EXPECT_EQ(platform::EnvironmentVariable("DRIVES"), "OTHERPROGRAM_DRIVES");
    const fs::path directory = fs::temp_directory_path() / ("identity-test-" + std::to_string(getpid()));
    fs::create_directories(directory / "m");
    // A map line holds the letter, the host root and the kind. The other variable names a missing
    // file, so finding Q proves which one was read.
    std::ofstream(directory / "drives.map") << "Q " << (directory / "m").string() << " fixed\n";
    ::setenv("OTHERPROGRAM_DRIVES", (directory / "drives.map").c_str(), 1);
    ::setenv("PARVOLIN_DRIVES", "/nonexistent/drives.map", 1);
    const std::vector<dos::Drive> drives = dos::CurrentDrives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].letter, 'Q');
    fs::remove_all(directory);
}

} // namespace
