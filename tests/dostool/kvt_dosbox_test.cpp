#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/dostool/dosbox_run.h"
#include "tests/dostool/kvt_test_support.h"

// The DOS build KVT.EXE run in DOSBox, headless: media from host directories or FAT12 floppy
// images, keys from a file, the console redirected to a file and compared byte for byte in code
// page 932, and the exit status read through an errorlevel ladder. DOSBox echoes no keys into a
// redirected console, so the transcripts hold none.

namespace {

using namespace kvt_test;
namespace fs = std::filesystem;

class KvtDosboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (runner_.Dosbox().empty()) {
            GTEST_SKIP() << "dosbox is not installed, so the DOS build cannot be run";
        }
    }

    fs::path destination() const { return runner_.Destination(); }
    fs::path media(const std::string& name) const { return work_.path() / name; }

    DosboxResult Run(const std::vector<std::string>& mounts, const std::string& tail, const std::string& keys,
                     const std::string& startIn = "\\") const
    {
        return runner_.Run(mounts, tail, keys, startIn);
    }
    fs::path MakeFloppyImage(const std::string& name, const fs::path& contents) const
    {
        return runner_.MakeFloppyImage(name, contents);
    }

    TemporaryDirectory work_;
    DosboxRunner runner_{work_.path(), KVT_DOS_EXE};
};

// A two-disk set of DATA.BIN: disk 1 in A:, disk 2 in B:, which the user picks with the "b" key.
struct TwoDiskSet {
    std::string first = TestBytes(20000, 1);
    std::string second = TestBytes(9000, 2);
    std::uint32_t length() const { return static_cast<std::uint32_t>(first.size() + second.size()); }
};

std::string TwoDiskTranscript()
{
    return Banner() + DiskPrompt('A', 1) + "\n" + Restoring("A:\\DATA.BIN") + DiskPrompt('A', 2) + DiskPrompt('b', 2) +
           "\n" + Restoring("b:\\DATA.BIN") + std::string(kSuccessEnd);
}

TEST_F(KvtDosboxTest, RestoresTwoDisksFromMountedDirectories)
{
    const TwoDiskSet set;
    WriteDisk(media("disk1"), Record("DATA.BIN", 1, false, set.length()), "DATA.BIN", set.first);
    WriteDisk(media("disk2"), Record("DATA.BIN", 2, true, set.length()), "DATA.BIN", set.second);

    const DosboxResult result =
        Run({"mount a \"" + media("disk1").string() + "\"", "mount b \"" + media("disk2").string() + "\""}, "d:\\",
            " b   ");

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, TwoDiskTranscript());
    EXPECT_EQ(ReadWholeFile(destination() / "DATA.BIN"), set.first + set.second);
}

TEST_F(KvtDosboxTest, RestoresTwoDisksFromFloppyImages)
{
    const TwoDiskSet set;
    WriteDisk(media("disk1"), Record("DATA.BIN", 1, false, set.length()), "DATA.BIN", set.first);
    WriteDisk(media("disk2"), Record("DATA.BIN", 2, true, set.length()), "DATA.BIN", set.second);
    const fs::path first = MakeFloppyImage("disk1", media("disk1"));
    const fs::path second = MakeFloppyImage("disk2", media("disk2"));

    const DosboxResult result =
        Run({"imgmount a \"" + first.string() + "\" -t floppy", "imgmount b \"" + second.string() + "\" -t floppy"},
            "d:\\", " b   ");

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, TwoDiskTranscript());
    EXPECT_EQ(ReadWholeFile(destination() / "DATA.BIN"), set.first + set.second);
}

TEST_F(KvtDosboxTest, TakesTheSourceFromTheCurrentDirectory)
{
    const std::string piece = TestBytes(20000, 1);
    WriteDisk(media("disk1") / "WORK", Record("DATA.BIN", 1, true, static_cast<std::uint32_t>(piece.size())),
              "DATA.BIN", piece);

    const DosboxResult result = Run({"mount a \"" + media("disk1").string() + "\""}, "d:\\", "    ", "\\WORK");

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console,
              Banner() + DiskPrompt('A', 1) + "\n" + Restoring("A:\\WORK\\DATA.BIN") + std::string(kSuccessEnd));
    EXPECT_EQ(ReadWholeFile(destination() / "DATA.BIN"), piece);
}

TEST_F(KvtDosboxTest, EndsWhenTheRedirectedInputEnds)
{
    fs::create_directories(media("disk1"));

    const DosboxResult result = Run({"mount a \"" + media("disk1").string() + "\""}, "d:\\", "");

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, Banner() + DiskPrompt('A', 1) + Message(kEndOfInput) + std::string(kFailureEnd));
}

// D: names the directory that A: names, so "D:\" is disk 1's own directory under another letter,
// which neither DOS's canonical names nor the texts show: the record beside the output, which
// names it, does, before the overwrite question, and leaves the piece whole under its name.
// KVT.EXE does not rebuild: a recovery disk in A: is refused with the program that does, and the
// data disk in B: is then restored.
TEST_F(KvtDosboxTest, LeavesARecoveryDiskToTheDesktopProgram)
{
    const std::string piece = TestBytes(20000, 1);
    fs::create_directories(media("recovery"));
    WriteWholeFile(media("recovery") / "VARNO.REC", "PRCV");
    WriteWholeFile(media("recovery") / "RECOVERY.DAT", TestBytes(20000, 2));
    WriteDisk(media("disk1"), Record("DATA.BIN", 1, true, static_cast<std::uint32_t>(piece.size())), "DATA.BIN", piece);

    const DosboxResult result =
        Run({"mount a \"" + media("recovery").string() + "\"", "mount b \"" + media("disk1").string() + "\""}, "d:\\",
            " b  ");

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, Banner() + DiskPrompt('A', 1) + "\n" + Message(kRecoveryDisk) + DiskPrompt('A', 1) +
                                  DiskPrompt('b', 1) + "\n" + Restoring("b:\\DATA.BIN") + std::string(kSuccessEnd));
    EXPECT_EQ(ReadWholeFile(destination() / "DATA.BIN"), piece);
}

TEST_F(KvtDosboxTest, RefusesTheOwnPieceReachedThroughAnotherDrive)
{
    const std::string piece = TestBytes(20000, 1);
    WriteDisk(media("disk1"), Record("DATA.BIN", 1, true, static_cast<std::uint32_t>(piece.size())), "DATA.BIN", piece);
    const std::string disk1 = "\"" + media("disk1").string() + "\"";

    const DosboxResult result = Run({"mount a " + disk1, "mount -u d", "mount d " + disk1}, "d:\\", " y");

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, Banner() + DiskPrompt('A', 1) + "\n" + Message(kOutputOnSet) + std::string(kFailureEnd));
    EXPECT_EQ(ReadWholeFile(media("disk1") / "DATA.BIN"), piece);
    EXPECT_EQ(std::distance(fs::directory_iterator(media("disk1")), fs::directory_iterator()), 2);
}

// Disk 2 waits in B:, the destination, and the user agrees to overwrite: its piece is kept.
TEST_F(KvtDosboxTest, RefusesALaterDiskOfTheSetAsTheDestination)
{
    const TwoDiskSet set;
    WriteDisk(media("disk1"), Record("DATA.BIN", 1, false, set.length()), "DATA.BIN", set.first);
    WriteDisk(media("disk2"), Record("DATA.BIN", 2, true, set.length()), "DATA.BIN", set.second);

    const DosboxResult result = Run(
        {"mount a \"" + media("disk1").string() + "\"", "mount b \"" + media("disk2").string() + "\""}, "b:\\", " y");

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, Banner() + DiskPrompt('A', 1) + "\n" + Message(kOutputOnSet) + std::string(kFailureEnd));
    EXPECT_EQ(ReadWholeFile(media("disk2") / "DATA.BIN"), set.second);
}

// An existing output that is another file is overwritten, and nothing is left beside it.
TEST_F(KvtDosboxTest, OverwritesAnExistingOutputThatIsAnotherFile)
{
    const std::string piece = TestBytes(20000, 1);
    WriteDisk(media("disk1"), Record("DATA.BIN", 1, true, static_cast<std::uint32_t>(piece.size())), "DATA.BIN", piece);
    WriteWholeFile(destination() / "DATA.BIN", "old");

    const DosboxResult result = Run({"mount a \"" + media("disk1").string() + "\""}, "d:\\", " y");

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, Banner() + DiskPrompt('A', 1) + "\n" + OverwriteQuestion("d:\\DATA.BIN") +
                                  Restoring("A:\\DATA.BIN") + std::string(kSuccessEnd));
    EXPECT_EQ(ReadWholeFile(destination() / "DATA.BIN"), piece);
    EXPECT_EQ(std::distance(fs::directory_iterator(destination()), fs::directory_iterator()), 1);
}

// Paths that DOS resolves to the piece: through "." and ".." and relative to A:'s directory.
TEST_F(KvtDosboxTest, RefusesTheOwnPieceThroughDotsAndRelativePaths)
{
    const std::string piece = TestBytes(20000, 1);
    WriteDisk(media("disk1") / "WORK", Record("DATA.BIN", 1, true, static_cast<std::uint32_t>(piece.size())),
              "DATA.BIN", piece);

    for (const std::string tail : {"a:\\WORK\\..\\WORK\\.", "a:", "A:.\\"}) {
        const DosboxResult result = Run({"mount a \"" + media("disk1").string() + "\""}, tail, "  y ", "\\WORK");
        EXPECT_EQ(result.status, 1) << tail;
        EXPECT_EQ(result.console,
                  Banner() + DiskPrompt('A', 1) + "\n" + Message(kOutputIsPiece) + std::string(kFailureEnd))
            << tail;
        EXPECT_EQ(ReadWholeFile(media("disk1") / "WORK" / "DATA.BIN"), piece) << tail;
    }
}

// DOS sees a long name only as its short alias; the output gets the 8.3 name made from the record's.
TEST_F(KvtDosboxTest, RestoresALongNameFromItsShortAliases)
{
    const TwoDiskSet set;
    const std::string name = "my long file.name.dat";
    WriteDisk(media("disk1"), Record(name, 1, false, set.length()), name, set.first);
    WriteDisk(media("disk2"), Record(name, 2, true, set.length()), name, set.second);
    const fs::path first = MakeFloppyImage("disk1", media("disk1"));

    const DosboxResult result =
        Run({"imgmount a \"" + first.string() + "\" -t floppy", "mount b \"" + media("disk2").string() + "\""}, "d:\\",
            " b   ");

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, Banner() + DiskPrompt('A', 1) + "\n" + DosNameNotice(name, "MY_LONG_.DAT") +
                                  Restoring("A:\\MYLONG~1.DAT") + DiskPrompt('A', 2) + DiskPrompt('b', 2) + "\n" +
                                  Restoring("b:\\MYLONG~1.DAT") + std::string(kSuccessEnd));
    EXPECT_EQ(ReadWholeFile(destination() / "MY_LONG_.DAT"), set.first + set.second);
}

// Two short forms of the long name that both fit may each be the piece; a file of another name is
// none.
TEST_F(KvtDosboxTest, RefusesALongNameWithTwoFilesThatMayBeItsPiece)
{
    const std::string name = "long name.dat";
    WriteDisk(media("disk1"), Record(name, 1, true, 2000), name, TestBytes(2000, 1));
    WriteWholeFile(media("disk1") / "long name2.dat", "another long name's piece");
    WriteWholeFile(media("disk1") / "OTHER.TXT", "another file");

    const DosboxResult result = Run({"mount a \"" + media("disk1").string() + "\""}, "d:\\", "  ");

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, Banner() + DiskPrompt('A', 1) + "\n" + DosNameNotice(name, "LONG_NAM.DAT") +
                                  MessageWithPath(kSeveralAliases, name) + std::string(kFailureEnd));
    EXPECT_TRUE(fs::is_empty(destination()));
}

// Disk 2 of a set of an 8.3 name lacks its piece but holds another file that would fit: that file
// is no piece of the set, so the disk is asked for again as for any missing piece.
TEST_F(KvtDosboxTest, NeverTakesAnotherFileForTheMissingPieceOfADosName)
{
    const TwoDiskSet set;
    WriteDisk(media("disk1"), Record("DATA.BIN", 1, false, set.length()), "DATA.BIN", set.first);
    WriteDisk(media("disk2"), Record("DATA.BIN", 2, true, set.length()), "OTHER.BIN", set.second);
    const fs::path second = MakeFloppyImage("disk2", media("disk2"));

    const DosboxResult result =
        Run({"mount a \"" + media("disk1").string() + "\"", "imgmount b \"" + second.string() + "\" -t floppy"}, "d:\\",
            " b ");

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, Banner() + DiskPrompt('A', 1) + "\n" + Restoring("A:\\DATA.BIN") + DiskPrompt('A', 2) +
                                  DiskPrompt('b', 2) + "\n" + MessageWithPath(kMessage4, "b:\\DATA.BIN") +
                                  DiskPrompt('b', 2) + Message(kEndOfInput) + std::string(kFailureEnd));
    EXPECT_EQ(ReadWholeFile(destination() / "DATA.BIN"), set.first);
}

// DOS opens a device for a name such as CON or NUL.BIN wherever it stands: the tool never reads one
// as a piece, so a directory medium whose piece has such a name ends the run when the keys end,
// with nothing restored beyond the record's length.
TEST_F(KvtDosboxTest, NeverReadsADeviceAsAPiece)
{
    for (const std::string name : {"CON", "CON.TXT", "NUL.BIN", "PRN", "AUX", "LPT1.BIN"}) {
        SCOPED_TRACE(name);
        fs::remove_all(media("disk1"));
        fs::remove_all(destination());
        fs::create_directories(destination());
        WriteDisk(media("disk1"), Record(name, 1, true, 5000), name, TestBytes(5000, 1));

        const DosboxResult result = Run({"mount a \"" + media("disk1").string() + "\""}, "d:\\", "  ");

        EXPECT_EQ(result.status, 1) << result.console;
        EXPECT_NE(result.console.find("がありません。"), std::string::npos) << result.console;
        EXPECT_TRUE(result.console.ends_with(Message(kEndOfInput) + std::string(kFailureEnd))) << result.console;
        for (const fs::directory_entry& output : fs::directory_iterator(destination())) {
            EXPECT_LE(output.file_size(), 5000u) << output.path();
        }
    }
}

// A double-byte key answers one question: its trail byte is not taken for the next key.
TEST_F(KvtDosboxTest, TakesADoubleByteKeyAsOneKey)
{
    const std::string piece = TestBytes(20000, 1);
    WriteDisk(media("disk1"), Record("DATA.BIN", 1, true, static_cast<std::uint32_t>(piece.size())), "DATA.BIN", piece);
    WriteWholeFile(destination() / "DATA.BIN", "old");

    const DosboxResult result = Run({"mount a \"" + media("disk1").string() + "\""}, "d:\\", "あy");

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, Banner() + DiskPrompt('A', 1) + "\n" + OverwriteQuestion("d:\\DATA.BIN") +
                                  Restoring("A:\\DATA.BIN") + std::string(kSuccessEnd));
    EXPECT_EQ(ReadWholeFile(destination() / "DATA.BIN"), piece);
}

// The break keys at a prompt stop the run as a refused question does: one beep, status 1, nothing
// restored and nothing deleted. DOSBox passes Ctrl-C to the program as the key 03h and calls no INT
// 23h; the break that DOS delivers is played by the typist calling INT 23h at the read.
TEST_F(KvtDosboxTest, TheBreakKeysStopTheRunAtAPrompt)
{
    const std::string piece = TestBytes(20000, 1);
    WriteDisk(media("disk1"), Record("DATA.BIN", 1, true, static_cast<std::uint32_t>(piece.size())), "DATA.BIN", piece);
    for (const std::uint16_t key : {std::uint16_t{0x2E03}, kBreak}) {
        SCOPED_TRACE(key);
        const ConsoleKeys typed{KEY_TYPIST_COM, {key, 0x3920, 0x3920}};

        const DosboxResult result =
            runner_.Run({"mount a \"" + media("disk1").string() + "\""}, "d:\\", "", "\\", &typed);

        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.console, Banner() + DiskPrompt('A', 1) + std::string(kFailureEnd));
        EXPECT_TRUE(fs::is_empty(destination()));
        EXPECT_EQ(ReadWholeFile(media("disk1") / "DATA.BIN"), piece);
    }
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

// Under DOSBox's own code page (437) the tool speaks English in plain ASCII, readable on any DOS;
// the restore is the same.
TEST(KvtDosboxCodePage, SpeaksPlainEnglishUnderDosboxsOwnCodePage)
{
    TemporaryDirectory work;
    const DosboxRunner runner(work.path(), KVT_DOS_EXE, DosboxRunner::CodePage::DosboxOwn);
    if (runner.Dosbox().empty()) {
        GTEST_SKIP() << "dosbox is not installed, so the DOS build cannot be run";
    }
    const TwoDiskSet set;
    WriteDisk(work.path() / "disk1", Record("DATA.BIN", 1, false, set.length()), "DATA.BIN", set.first);
    WriteDisk(work.path() / "disk2", Record("DATA.BIN", 2, true, set.length()), "DATA.BIN", set.second);

    const DosboxResult result = runner.Run({"mount a \"" + (work.path() / "disk1").string() + "\"",
                                            "mount b \"" + (work.path() / "disk2").string() + "\""},
                                           "d:\\", " b   ");

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadWholeFile(runner.Destination() / "DATA.BIN"), set.first + set.second);
    EXPECT_TRUE(std::ranges::all_of(result.console, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << result.console;
    for (const char* said :
         {"KVT  Restore tool for multi-volume copies", "Drive A: needs disk 1.", "Drive A: needs disk 2.",
          "Drive b: needs disk 2.", "Restoring the file [b:\\DATA.BIN]."}) {
        EXPECT_NE(result.console.find(said), std::string::npos) << said << " is not in:\n" << result.console;
    }
}
