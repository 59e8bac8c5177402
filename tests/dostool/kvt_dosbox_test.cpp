#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/dostool/kvt_test_support.h"

// The DOS build KVT.EXE run in DOSBox, headless: media from host directories or FAT12 floppy
// images, keys from a file, the console redirected to a file and compared byte for byte in code
// page 932, and the exit status read through an errorlevel ladder. DOSBox echoes no keys into a
// redirected console, so the transcripts hold none.

namespace {

using namespace kvt_test;
namespace fs = std::filesystem;

// DOSBox ignores SIGTERM; a run that has not ended by then is killed. Generous, for loaded machines.
constexpr const char* kDosboxTimeoutSeconds = "240";

struct DosboxResult {
    std::string console;
    int status = -1;
};

class KvtDosboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dosbox_ = FindOnPath("dosbox");
        if (dosbox_.empty()) {
            GTEST_SKIP() << "dosbox is not installed, so the DOS build cannot be run";
        }
        fs::create_directories(tools());
        fs::create_directories(destination());
        fs::copy_file(KVT_DOS_EXE, tools() / "KVT.EXE");
    }

    fs::path tools() const { return work_.path() / "tools"; }
    fs::path destination() const { return work_.path() / "dest"; }
    fs::path media(const std::string& name) const { return work_.path() / name; }

    // Runs "C:\KVT.EXE tail" from a directory of A: (its root unless given), with C: the tool, D:
    // the destination and the given mount commands for A: and B:.
    DosboxResult Run(const std::vector<std::string>& mounts, const std::string& tail,
                     const std::string& keys, const std::string& startIn = "\\")
    {
        WriteWholeFile(tools() / "KEYS.TXT", keys);
        std::string autoexec;
        autoexec += "mount c \"" + tools().string() + "\"\n";
        autoexec += "mount d \"" + destination().string() + "\"\n";
        for (const std::string& mount : mounts) {
            autoexec += mount + "\n";
        }
        autoexec += "a:\n";
        autoexec += "cd " + startIn + "\n";
        autoexec += "c:\\KVT.EXE " + tail + " < c:\\KEYS.TXT > c:\\CONSOLE.TXT\n";
        // A goto ladder: "if errorlevel ... echo >file" would create the file even when false.
        autoexec += "if errorlevel 2 goto high\n"
                    "if errorlevel 1 goto one\n"
                    "echo 0> c:\\STATUS.TXT\n"
                    "goto done\n"
                    ":one\n"
                    "echo 1> c:\\STATUS.TXT\n"
                    "goto done\n"
                    ":high\n"
                    "echo 2> c:\\STATUS.TXT\n"
                    ":done\n"
                    "exit\n";
        const fs::path config = work_.path() / "dosbox.conf";
        WriteWholeFile(config, "[sdl]\noutput=surface\n"
                               "[dosbox]\nmemsize=16\n"
                               "[cpu]\ncore=normal\ncycles=max\n"
                               "[mixer]\nnosound=true\n"
                               "[speaker]\npcspeaker=false\n"
                               "[autoexec]\n" +
                                   autoexec);
        const int exited = RunProgram({FindOnPath("timeout").string(), "-s", "KILL", kDosboxTimeoutSeconds,
                                       dosbox_.string(), "-conf", config.string()},
                                      work_.path(),
                                      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                       "HOME=" + work_.path().string()},
                                      {}, work_.path() / "dosbox.log");
        EXPECT_EQ(exited, 0) << "DOSBox did not end by itself; see " << (work_.path() / "dosbox.log");
        DosboxResult result;
        if (fs::exists(tools() / "CONSOLE.TXT")) {
            result.console = ReadWholeFile(tools() / "CONSOLE.TXT");
        }
        if (fs::exists(tools() / "STATUS.TXT")) {
            result.status = std::stoi(ReadWholeFile(tools() / "STATUS.TXT"));
        }
        return result;
    }

    // A FAT12 floppy image holding the files of a directory.
    fs::path MakeFloppyImage(const std::string& name, const fs::path& contents)
    {
        const fs::path image = work_.path() / (name + ".img");
        fs::path mkfs = FindOnPath("mkfs.fat");
        if (mkfs.empty()) {
            mkfs = "/usr/sbin/mkfs.fat";
        }
        EXPECT_EQ(RunProgram({mkfs.string(), "-C", "-F", "12", image.string(), "1440"}, work_.path(),
                             {}, {}, work_.path() / "mkfs.log"),
                  0);
        for (const fs::directory_entry& entry : fs::directory_iterator(contents)) {
            EXPECT_EQ(RunProgram({FindOnPath("mcopy").string(), "-i", image.string(), "-m",
                                  entry.path().string(), "::" + entry.path().filename().string()},
                                 work_.path(), {"MTOOLS_SKIP_CHECK=1"}, {}, work_.path() / "mcopy.log"),
                      0);
        }
        return image;
    }

    TemporaryDirectory work_;
    fs::path dosbox_;
};

// A two-disk set of DATA.BIN: disk 1 in A:, disk 2 in B:, which the user picks with the "b" key.
struct TwoDiskSet {
    std::string first = TestBytes(20000, 1);
    std::string second = TestBytes(9000, 2);
};

std::string TwoDiskTranscript()
{
    return Banner() + DiskPrompt('A', 1) + "\n" + Restoring("A:\\DATA.BIN") + DiskPrompt('A', 2) +
           DiskPrompt('b', 2) + "\n" + Restoring("b:\\DATA.BIN") + std::string(kSuccessEnd);
}

TEST_F(KvtDosboxTest, RestoresTwoDisksFromMountedDirectories)
{
    const TwoDiskSet set;
    WriteDisk(media("disk1"), Record("DATA.BIN", 1, false), "DATA.BIN", set.first);
    WriteDisk(media("disk2"), Record("DATA.BIN", 2, true), "DATA.BIN", set.second);

    const DosboxResult result = Run({"mount a \"" + media("disk1").string() + "\"",
                                     "mount b \"" + media("disk2").string() + "\""},
                                    "d:\\", " b   ");

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, TwoDiskTranscript());
    EXPECT_EQ(ReadWholeFile(destination() / "DATA.BIN"), set.first + set.second);
}

TEST_F(KvtDosboxTest, RestoresTwoDisksFromFloppyImages)
{
    const TwoDiskSet set;
    WriteDisk(media("disk1"), Record("DATA.BIN", 1, false), "DATA.BIN", set.first);
    WriteDisk(media("disk2"), Record("DATA.BIN", 2, true), "DATA.BIN", set.second);
    const fs::path first = MakeFloppyImage("disk1", media("disk1"));
    const fs::path second = MakeFloppyImage("disk2", media("disk2"));

    const DosboxResult result = Run({"imgmount a \"" + first.string() + "\" -t floppy",
                                     "imgmount b \"" + second.string() + "\" -t floppy"},
                                    "d:\\", " b   ");

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, TwoDiskTranscript());
    EXPECT_EQ(ReadWholeFile(destination() / "DATA.BIN"), set.first + set.second);
}

TEST_F(KvtDosboxTest, TakesTheSourceFromTheCurrentDirectory)
{
    const std::string piece = TestBytes(20000, 1);
    WriteDisk(media("disk1") / "WORK", Record("DATA.BIN", 1, true), "DATA.BIN", piece);

    const DosboxResult result =
        Run({"mount a \"" + media("disk1").string() + "\""}, "d:\\", "    ", "\\WORK");

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, Banner() + DiskPrompt('A', 1) + "\n" + Restoring("A:\\WORK\\DATA.BIN") +
                                  std::string(kSuccessEnd));
    EXPECT_EQ(ReadWholeFile(destination() / "DATA.BIN"), piece);
}

TEST_F(KvtDosboxTest, RefusesADestinationWithoutDriveName)
{
    fs::create_directories(media("disk1"));

    const DosboxResult result = Run({"mount a \"" + media("disk1").string() + "\""}, "-?", "   ");

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, Banner() + Message(kMessage1) + "\a\a");
}

TEST_F(KvtDosboxTest, RefusesAnArgumentLongerThanItsArea)
{
    fs::create_directories(media("disk1"));
    const std::string tooLong = "D:\\" + std::string(77, 'X');

    const DosboxResult result = Run({"mount a \"" + media("disk1").string() + "\""}, tooLong, "   ");

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, Banner() + Message(kPathTooLong) + "\a\a");
}

} // namespace
