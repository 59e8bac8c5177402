#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/pvl_view.h"
#include "dialogs/restore_src_dlg.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "tests/dostool/dosbox_run.h"
#include "tests/dostool/kvt_test_support.h"
#include "tests/support/app_harness.h"
#include "tests/support/temp_drives.h"

// Whole sets on drives that exchange their own media: the default drives (stacks of virtual
// floppies under the data directory), a stack of another capacity from a drive map, and floppy
// images, which DOSBox mounts and the KVT.EXE on the first image restores from. The program never
// asks to clear a medium of the set it writes, and every reader gets the file back byte for byte.

namespace {

namespace fs = std::filesystem;
using kvt_test::ReadWholeFile;
using kvt_test::TestBytes;

constexpr const char* kPrompt = "コピーするディスクのセット";
constexpr const char* kRestorePrompt = "復元メディアのセット";

std::string Medium(int number)
{
    return "DISK0" + std::to_string(number);
}

// The copy of a file onto A: as a user clicks it: OK at as many prompts as given, then, when
// cancelAfter says so, the next prompt cancelled. answers are the OK/Cancel messages that come right
// after the question whether to go on.
void Copy(const std::string& programPath, const std::string& sourcePath, int prompts,
          const std::vector<const char*>& answers = {}, bool cancelAfter = false)
{
    test::AppHarness h(programPath);
    h.user.OpenFile(sourcePath);
    h.user.Click(ui::IDOK).In("ｺﾋﾟｰ先の指定");
    h.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    for (const char* answer : answers) {
        h.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting(answer);
    }
    for (int i = 0; i < prompts; ++i) {
        h.user.Click(ui::IDOK).In(kPrompt);
    }
    if (cancelAfter) {
        h.user.Click(ui::IDCANCEL).In(kPrompt);
        h.user.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("中断");
    }
    h.View().OnCopy();
    EXPECT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
}

// The desktop restore from A: into a directory, OK at every prompt.
void RestoreFromA(const std::string& programPath, const std::string& directory, int media)
{
    test::AppHarness h(programPath);
    h.user.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-a-]").In("復元もとの指定");
    h.user.Click(ui::IDOK).In("復元もとの指定");
    h.user.ChooseDirectory(directory);
    for (int i = 0; i < media; ++i) {
        h.user.Click(ui::IDOK).In(kRestorePrompt);
    }
    h.View().OnRestore();
    EXPECT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
}

// The record of a medium: its number and whether it is the last.
void ExpectRecord(const fs::path& medium, int number, bool last)
{
    const std::string record = ReadWholeFile(medium / "VARNO.$$$");
    ASSERT_EQ(record.size(), 80u) << medium;
    EXPECT_EQ(record[60], number) << medium;
    EXPECT_EQ(record[62], last ? 1 : 0) << medium;
}

// The pieces of media 1 to count of a stack, joined.
std::string Pieces(const fs::path& stack, int count, const std::string& name)
{
    std::string joined;
    for (int i = 1; i <= count; ++i) {
        joined += ReadWholeFile(stack / Medium(i) / name);
    }
    return joined;
}

// The machine's own drives, with a data directory of the test's: no drive map.
class DefaultDrives : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* map = std::getenv("PARVOLIN_DRIVES")) {
            savedMap_ = map;
        }
        unsetenv("PARVOLIN_DRIVES");
        setenv("XDG_DATA_HOME", (work_.path() / "data").c_str(), 1);
        const std::optional<dos::Drive> a = dos::FindDrive('A');
        if (!a || a->media != dos::MediaKind::Stack) {
            GTEST_SKIP() << "a removable medium is mounted here, so A: is no stack of virtual floppies";
        }
        kvt_test::WriteWholeFile(work_.path() / "DATA.BIN", source_);
        kvt_test::WriteWholeFile(work_.path() / "PARVOLIN.INI", "[Copy]\nRestore_Copy=1\n");
        fs::copy_file("/proc/self/exe", work_.path() / "PARVOLIN.EXE");
        fs::create_directories(work_.path() / "OUT");
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        if (savedMap_) {
            setenv("PARVOLIN_DRIVES", savedMap_->c_str(), 1);
        }
    }

    std::string Dos(const fs::path& host) const { return dos::HostPathToDos(host.string()).value_or("?"); }
    fs::path Stack() const { return work_.path() / "data" / "parvolin" / "floppy-a"; }

    kvt_test::TemporaryDirectory work_;
    std::optional<std::string> savedMap_;
    // About 5 MB: four virtual 1.44 MB floppies.
    const std::string source_ = TestBytes(5'000'000, 11);
};

TEST_F(DefaultDrives, ACopyFillsTheStackAndEveryRestoreReadsItBack)
{
    Copy(Dos(work_.path() / "PARVOLIN.EXE"), Dos(work_.path() / "DATA.BIN"), 4);

    for (int i = 1; i <= 4; ++i) {
        ExpectRecord(Stack() / Medium(i), i, i == 4);
    }
    EXPECT_FALSE(fs::exists(Stack() / Medium(5)));
    EXPECT_TRUE(fs::exists(Stack() / Medium(1) / "KVT.EXE"));
    EXPECT_EQ(Pieces(Stack(), 4, "DATA.BIN"), source_);

    RestoreFromA(Dos(work_.path() / "PARVOLIN.EXE"), Dos(work_.path() / "OUT"), 4);
    EXPECT_EQ(ReadWholeFile(work_.path() / "OUT" / "DATA.BIN"), source_);

    // The native tool, started in disk 1's folder, asks for each disk of A: in turn.
    fs::create_directories(work_.path() / "NATIVE");
    kvt_test::WriteWholeFile(work_.path() / "keys", "    ");
    const int status = kvt_test::RunProgram({KVT_NATIVE_EXE, (work_.path() / "NATIVE").string()}, Stack() / Medium(1),
                                            {"XDG_DATA_HOME=" + (work_.path() / "data").string(), "LC_ALL=C.UTF-8"},
                                            work_.path() / "keys", work_.path() / "console");
    EXPECT_EQ(status, 0) << ReadWholeFile(work_.path() / "console");
    EXPECT_EQ(ReadWholeFile(work_.path() / "NATIVE" / "DATA.BIN"), source_);
}

TEST_F(DefaultDrives, ACopyCancelledAtPromptThreeLeavesTheFirstTwoMediaAsWritten)
{
    Copy(Dos(work_.path() / "PARVOLIN.EXE"), Dos(work_.path() / "DATA.BIN"), 2, {}, true);

    ExpectRecord(Stack() / Medium(1), 1, false);
    ExpectRecord(Stack() / Medium(2), 2, false);
    const std::string written = Pieces(Stack(), 2, "DATA.BIN");
    EXPECT_GT(written.size(), 2'800'000u);
    EXPECT_EQ(written, source_.substr(0, written.size()));
    EXPECT_FALSE(fs::exists(Stack() / Medium(3)));
}

// A drive map's stack of 720 KB floppies, and one whose folder cannot be made.
class MappedStack : public ::testing::Test {
protected:
    MappedStack()
    {
        drives_.Write('C', "DATA.BIN", source_);
        drives_.Write('C', "PARVOLIN.INI", "[Copy]\nRestore_Copy=1\n");
        fs::copy_file("/proc/self/exe", drives_.Root('C') / "PARVOLIN.EXE");
        fs::create_directories(drives_.Root('C') / "OUT");
    }

    const std::string source_ = TestBytes(2'000'000, 12);
    test::TempDrives drives_{{'C', "fixed"}, {'A', "removable stack", 737'280}};
};

TEST_F(MappedStack, EachMediumHasTheDrivesCapacity)
{
    Copy("C:\\PARVOLIN.EXE", "C:\\DATA.BIN", 3);

    for (int i = 1; i <= 3; ++i) {
        ExpectRecord(drives_.Root('A') / Medium(i), i, i == 3);
        EXPECT_LE(fs::file_size(drives_.Root('A') / Medium(i) / "DATA.BIN"), 730'112u);
    }
    EXPECT_EQ(Pieces(drives_.Root('A'), 3, "DATA.BIN"), source_);
    RestoreFromA("C:\\PARVOLIN.EXE", "C:\\OUT", 3);
    EXPECT_EQ(ReadWholeFile(drives_.Root('C') / "OUT" / "DATA.BIN"), source_);
}

TEST_F(MappedStack, AMediumWhoseFolderCannotBeMadeIsExplained)
{
    fs::remove_all(drives_.Root('A'));
    kvt_test::WriteWholeFile(drives_.Root('A'), "a file where the stack's folder would be");

    test::AppHarness h("C:\\PARVOLIN.EXE");
    h.user.OpenFile("C:\\DATA.BIN");
    h.user.Click(ui::IDOK).In("ｺﾋﾟｰ先の指定");
    h.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    h.user.Click(ui::IDOK).In(kPrompt);
    h.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ﾄﾞﾗｲﾌﾞ[A:]に 1 枚目のﾒﾃﾞｨｱを用意できません。");
    h.user.Click(ui::IDCANCEL).In(kPrompt);
    h.user.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("中断");
    h.View().OnCopy();
    EXPECT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
    EXPECT_EQ(ReadWholeFile(drives_.Root('A')), "a file where the stack's folder would be");
}

// Cancel at the word on the 8.3 name ends the copy before any medium is asked for or written.
TEST_F(MappedStack, ALongNamesCopyCancelledAtThe83NoticeWritesNothing)
{
    drives_.Write('C', "a long name.text", source_);
    test::AppHarness h("C:\\PARVOLIN.EXE");
    h.user.OpenFile("C:\\a long name.text");
    h.user.Click(ui::IDOK).In("ｺﾋﾟｰ先の指定");
    h.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    h.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDCANCEL).Expecting("[A_LONG_N.TEX]として復元されます。");
    h.View().OnCopy();
    EXPECT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
    EXPECT_TRUE(fs::is_empty(drives_.Root('A') / Medium(1)));
}

// A set of a long lower-case name with blanks written as 1.44 MB floppy images, each checked by
// fsck.fat, restored by the desktop program and the native tool under the whole name, then mounted
// in DOSBox and restored by the KVT.EXE on the first image under the 8.3 name the copy announced.
TEST(ImageSet, TheImagesAreCleanAndEveryReaderRestoresThem)
{
    const std::string name = "my long file name.dat";
    const std::string source = TestBytes(3'500'000, 13);
    const test::TempDrives drives{{'C', "fixed"}, {'A', "images"}};
    drives.Write('C', name, source);
    drives.Write('C', "PARVOLIN.INI", "[Copy]\nRestore_Copy=1\n");
    fs::copy_file("/proc/self/exe", drives.Root('C') / "PARVOLIN.EXE");

    Copy("C:\\PARVOLIN.EXE", "C:\\" + name, 3, {"[MY_LONG_.DAT]として復元されます。"});

    const fs::path fsck = fs::exists("/usr/sbin/fsck.fat") ? "/usr/sbin/fsck.fat" : kvt_test::FindOnPath("fsck.fat");
    for (int i = 1; i <= 3; ++i) {
        const fs::path image = drives.Root('A') / (Medium(i) + ".IMG");
        ASSERT_TRUE(fs::exists(image));
        EXPECT_EQ(fs::file_size(image), 1'474'560u);
        EXPECT_EQ(kvt_test::RunProgram({fsck.string(), "-n", image.string()}, drives.Outside(), {}, {},
                                       drives.Outside() / "fsck.txt"),
                  0)
            << ReadWholeFile(drives.Outside() / "fsck.txt");
    }
    EXPECT_FALSE(fs::exists(drives.Root('A') / "DISK04.IMG"));

    // The desktop restore and the native tool, started in the images' directory, keep the whole name.
    fs::create_directories(drives.Root('C') / "OUT");
    RestoreFromA("C:\\PARVOLIN.EXE", "C:\\OUT", 3);
    EXPECT_EQ(ReadWholeFile(drives.Root('C') / "OUT" / name), source);
    fs::create_directories(drives.Root('C') / "NATIVE");
    kvt_test::WriteWholeFile(drives.Outside() / "keys", "   ");
    const int status =
        kvt_test::RunProgram({KVT_NATIVE_EXE, (drives.Root('C') / "NATIVE").string()}, drives.Root('A'),
                             {std::string("PARVOLIN_DRIVES=") + std::getenv("PARVOLIN_DRIVES"), "LC_ALL=C.UTF-8"},
                             drives.Outside() / "keys", drives.Outside() / "console");
    EXPECT_EQ(status, 0) << ReadWholeFile(drives.Outside() / "console");
    EXPECT_EQ(ReadWholeFile(drives.Root('C') / "NATIVE" / name), source);

    const fs::path tool = drives.Outside() / "KVT.EXE";
    ASSERT_EQ(kvt_test::RunProgram({kvt_test::FindOnPath("mcopy").string(), "-n", "-i",
                                    (drives.Root('A') / "DISK01.IMG").string(), "::KVT.EXE", tool.string()},
                                   drives.Outside(), {"MTOOLS_SKIP_CHECK=1"}, {}, drives.Outside() / "mcopy.txt"),
              0);
    const kvt_test::TemporaryDirectory work;
    const kvt_test::DosboxRunner dosbox(work.path(), tool);
    if (dosbox.Dosbox().empty()) {
        GTEST_SKIP() << "dosbox is not installed, so the DOS build cannot be run";
    }
    std::vector<std::string> mounts;
    for (const auto& [letter, number] : {std::pair{'a', 1}, std::pair{'b', 2}, std::pair{'e', 3}}) {
        mounts.push_back(std::string("imgmount ") + letter + " \"" +
                         (drives.Root('A') / (Medium(number) + ".IMG")).string() + "\" -t floppy");
    }
    const kvt_test::DosboxResult result = dosbox.Run(mounts, "d:\\", " b e ");

    EXPECT_EQ(result.status, 0) << result.console;
    EXPECT_NE(result.console.find(kvt_test::DosNameNotice(name, "MY_LONG_.DAT")), std::string::npos) << result.console;
    EXPECT_EQ(ReadWholeFile(dosbox.Destination() / "MY_LONG_.DAT"), source);
}

// The native tool started in the directory of a stack or images drive, with that directory for the
// output, refuses it before anything is written, as it refuses an output on a disk of the set: the
// drive keeps its media there, and a file named DISK02.IMG restored into the images' directory
// would take the place of the second image before it is read.
TEST(MediaDirectory, TheNativeToolRefusesAnOutputWhereTheSourceDriveKeepsItsMedia)
{
    struct Case {
        const char* type;
        // The second medium as the drive's directory holds it.
        const char* secondMedium;
    };
    for (const Case& c : {Case{"removable stack", "DISK02/DISK02.IMG"}, Case{"images", "DISK02.IMG"}}) {
        SCOPED_TRACE(c.type);
        // D: reaches every drive's directory, as the host's root does.
        const test::TempDrives drives{
            {'C', "fixed"}, {'A', c.type, 1'457'664}, {.letter = 'D', .type = "fixed", .root = ""}};
        drives.Write('C', "DISK02.IMG", TestBytes(2'000'000, 14));
        drives.Write('C', "PARVOLIN.INI", "[Copy]\nRestore_Copy=0\n");
        Copy("C:\\PARVOLIN.EXE", "C:\\DISK02.IMG", 2);
        const fs::path second = drives.Root('A') / c.secondMedium;
        ASSERT_TRUE(fs::exists(second));
        const std::string secondBefore = ReadWholeFile(second);

        kvt_test::WriteWholeFile(drives.Outside() / "keys", " y  ");
        const int status =
            kvt_test::RunProgram({KVT_NATIVE_EXE, drives.Root('A').string()}, drives.Root('A'),
                                 {std::string("PARVOLIN_DRIVES=") + std::getenv("PARVOLIN_DRIVES"), "LC_ALL=C.UTF-8"},
                                 drives.Outside() / "keys", drives.Outside() / "console");
        const std::string console = ReadWholeFile(drives.Outside() / "console");
        EXPECT_EQ(status, 1) << console;
        EXPECT_NE(console.find(test::Utf8(kvt_test::kOutputOnSet)), std::string::npos) << console;
        EXPECT_TRUE(ReadWholeFile(second) == secondBefore) << "the second medium was written";
        if (std::string(c.type) == "removable stack") {
            EXPECT_FALSE(fs::exists(drives.Root('A') / "DISK02.IMG")) << "an output beside the stack's folders";
        }
    }
}

// A file named for a DOS device is refused for a drive of images at the destination dialog, before
// the copy asks for its first medium: the user cancels there, and nothing is written.
TEST(ImageSet, AFileNamedForADeviceIsRefusedBeforeAnythingIsWritten)
{
    const test::TempDrives drives{{'C', "fixed"}, {'A', "images"}};
    drives.Write('C', "NUL.TXT", "a few bytes");
    test::AppHarness h("C:\\PARVOLIN.EXE");
    h.user.OpenFile("C:\\NUL.TXT");
    h.user.Click(ui::IDOK).In("ｺﾋﾟｰ先の指定");
    h.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ﾌｧｲﾙ名[NUL.TXT]はDOSではﾃﾞﾊﾞｲｽ名");
    h.user.Click(ui::IDCANCEL).In("ｺﾋﾟｰ先の指定");
    h.View().OnCopy();
    EXPECT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
    // The drive holds an empty image for its first medium from its first use on.
    for (const fs::directory_entry& image : fs::directory_iterator(drives.Root('A'))) {
        kvt_test::RunProgram({kvt_test::FindOnPath("mdir").string(), "-b", "-i", image.path().string(), "::"},
                             drives.Outside(), {"MTOOLS_SKIP_CHECK=1"}, {}, drives.Outside() / "mdir.txt");
        EXPECT_EQ(ReadWholeFile(drives.Outside() / "mdir.txt"), "") << image.path();
    }
}

// mtools stores the full-width ＡＢＣ.TXT as ABC.TXT without a long name, where no restorer finds it:
// the read-back of the first medium, from the image itself, ends the copy with the reason, and the
// medium stays one the copy never finished. (An ordinary name passes: the first row.)
TEST(ImageSet, ANameTheImageDoesNotKeepEndsTheCopyOnTheFirstMedium)
{
    const test::TempDrives drives{{'C', "fixed"}, {'A', "images"}};
    drives.Write('C', "ＡＢＣ.TXT", "a few bytes");
    test::AppHarness h("C:\\PARVOLIN.EXE");
    h.user.OpenFile("C:\\ＡＢＣ.TXT");
    h.user.Click(ui::IDOK).In("ｺﾋﾟｰ先の指定");
    h.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    h.user.Click(ui::IDOK).In(kPrompt);
    h.user.AnswerMessage(ui::MB_OK, ui::IDOK)
        .Expecting("ﾄﾞﾗｲﾌﾞ[A:]のｲﾒｰｼﾞはﾌｧｲﾙ名[ＡＢＣ.TXT]をそのまま記録できません。別の名前にしてｺﾋﾟｰしてください。");
    h.View().OnCopy();
    EXPECT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
    EXPECT_FALSE(fs::exists(drives.Root('A') / "DISK02.IMG"));
    const fs::path record = drives.Outside() / "VARNO.$$$";
    ASSERT_EQ(kvt_test::RunProgram({kvt_test::FindOnPath("mcopy").string(), "-n", "-i",
                                    (drives.Root('A') / "DISK01.IMG").string(), "::VARNO.$$$", record.string()},
                                   drives.Outside(), {"MTOOLS_SKIP_CHECK=1"}, {}, drives.Outside() / "mcopy.txt"),
              0);
    const std::string bytes = ReadWholeFile(record);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(varno::kRecordBytes));
    EXPECT_EQ(varno::ReadLong(reinterpret_cast<const unsigned char*>(bytes.data()), varno::kPieceCrc), 0u)
        << "the medium was left as a finished one";
}

// A DISK01.IMG of the user's that is no 1.44 MB FAT12 image (here a 16 MiB FAT16 one) is never taken
// as the first medium: the copy says why and asks again, and the file stays byte for byte.
TEST(ImageSet, AnImageOfAnotherFileSystemIsRefusedWithItsReasonAndLeftAsItIs)
{
    const fs::path mkfs = fs::exists("/usr/sbin/mkfs.fat") ? "/usr/sbin/mkfs.fat" : kvt_test::FindOnPath("mkfs.fat");
    if (mkfs.empty()) {
        GTEST_SKIP() << "mkfs.fat is not installed";
    }
    const test::TempDrives drives{{'C', "fixed"}, {'A', "images"}};
    drives.Write('C', "DATA.BIN", TestBytes(100'000, 5));
    const fs::path image = drives.Root('A') / "DISK01.IMG";
    ASSERT_EQ(kvt_test::RunProgram({mkfs.string(), "-F", "16", "-C", image.string(), "16384"}, drives.Outside(), {}, {},
                                   drives.Outside() / "mkfs.txt"),
              0);
    const std::string before = ReadWholeFile(image);

    test::AppHarness h("C:\\PARVOLIN.EXE");
    h.user.OpenFile("C:\\DATA.BIN");
    h.user.Click(ui::IDOK).In("ｺﾋﾟｰ先の指定");
    h.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    h.user.Click(ui::IDOK).In(kPrompt);
    h.user.AnswerMessage(ui::MB_OK, ui::IDOK)
        .Expecting(
            "ﾄﾞﾗｲﾌﾞ[A:]の DISK01.IMG はこのﾄﾞﾗｲﾌﾞのﾌﾛｯﾋﾟｰの FAT12 ｲﾒｰｼﾞではないため使えません。ﾌｧｲﾙはそのままです。");
    h.user.Click(ui::IDCANCEL).In(kPrompt);
    h.user.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("中断");
    h.View().OnCopy();
    EXPECT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
    EXPECT_TRUE(ReadWholeFile(image) == before);
    EXPECT_EQ(std::distance(fs::directory_iterator(drives.Root('A')), fs::directory_iterator()), 1);
}

} // namespace
