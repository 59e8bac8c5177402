#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "format/piece_crc.h"
#include "format/varno_record.h"
#include "platform/dos/code_page.h"
#include "tests/dostool/kvt_test_support.h"
#include "tests/support/recovery_media.h"

// The native KVT rebuilding lost disks of a set with recovery disks, through its standard input
// and output: drives A, B, E, F and G hold disks (G fails every read of a file after 1000 bytes),
// H is empty, S an empty disk of 3000 bytes, K a stack drive, D the destination; the tool starts in
// A's root. The
// keys walk the user through the prompts, so a prompt the tool did not show, or one more it did,
// ends the input early and fails the run. With --repair the tool then writes the rebuilt disks.

namespace {

using namespace kvt_test;
namespace fs = std::filesystem;

constexpr std::uint32_t kIdentity = 0x51E7;
const std::vector<std::string> kPieces{TestBytes(20000, 4), TestBytes(20000, 5), TestBytes(7000, 6)};

std::string Whole()
{
    return kPieces[0] + kPieces[1] + kPieces[2];
}

// Disk n's record as the copy writes it in a set with identity: the piece's CRC recorded, and the
// set's number of recovery disks (0: a set copied before records counted them).
std::string DataRecord(int n, int counted)
{
    std::string record =
        Record("DATA.BIN", static_cast<std::int16_t>(n), n == 3, static_cast<std::uint32_t>(Whole().size()));
    auto* bytes = reinterpret_cast<unsigned char*>(record.data());
    const std::string& piece = kPieces[static_cast<std::size_t>(n - 1)];
    varno::WriteLong(bytes, varno::kSetIdentity, kIdentity);
    varno::WriteLong(bytes, varno::kPieceCrc, UpdatePieceCrc(0, piece.data(), static_cast<std::int64_t>(piece.size())));
    varno::WriteWord(bytes, varno::kFileSizeHigh, static_cast<std::uint16_t>(counted << varno::kRecoveryCountShift));
    return record;
}

// What a drive holds: data disk n (0 for none), its piece changed, or recovery disk r of R.
struct Disk {
    int data = 0;
    enum class Damage { None, Flipped, Truncated } damage = Damage::None;
    int recovery = 0;
    int recoveryCount = 0;
    std::uint32_t identity = kIdentity;
    // A data disk: R as its record counts it.
    int counted = 0;
};

struct Case {
    const char* name;
    std::map<char, Disk> drives;
    std::string keys;
    int status;
    // Texts the dialogue must hold.
    std::vector<std::string> shown;
};

void PrintTo(const Case& testCase, std::ostream* out)
{
    *out << testCase.name;
}

const std::string kRead = "回復用ディスクを読みました。";

const Case kCases[] = {
    {"R1LastMissingRebuilt",
     {{'A', {.recovery = 1, .recoveryCount = 1}}, {'B', {.data = 1}}, {'E', {.data = 2}}},
     // A: the recovery disk is read; disk 1 from B, 2 from E, 3 missing; the recovery disk from A.
     " b e *a ",
     0,
     {kRead, "このディスクがない場合は * キーを押して下さい。",
      "ドライブに回復用ディスクを入れてください。（あと 1 枚）"}},
    {"R1FirstMissingTakesTheSetFromTheRecoveryDisk",
     {{'A', {.recovery = 1, .recoveryCount = 1}}, {'B', {.data = 2}}, {'E', {.data = 3}}},
     " *b e a ",
     0,
     {kRead}},
    {"R2FirstUnreadableAndSecondFlippedRebuiltFromBothRecoveryDisks",
     {{'A', {.recovery = 2, .recoveryCount = 2}},
      {'G', {.data = 1}},
      {'B', {.data = 2, .damage = Disk::Damage::Flipped}},
      {'E', {.data = 3}},
      {'F', {.recovery = 1, .recoveryCount = 2}}},
     " g b e f a ",
     0,
     {"1 枚目のディスクが読めません。", "2 枚目のディスクが読めません。", "（あと 2 枚）", "（あと 1 枚）"}},
    {"R2TruncatedLastRebuiltFromTheSecondRecoveryDisk",
     {{'A', {.recovery = 2, .recoveryCount = 2}},
      {'B', {.data = 1}},
      {'E', {.data = 2}},
      {'F', {.data = 3, .damage = Disk::Damage::Truncated}}},
     " b e f a ",
     0,
     {"3 枚目のディスクが読めません。"}},
    {"MoreLostThanRecoveryDisksEndsTheRun",
     {{'A', {.recovery = 1, .recoveryCount = 1}}, {'B', {.data = 1}}},
     " b **",
     1,
     {"回復用ディスクで作り直せる枚数より多くのディスクがありません。"}},
    {"NoMoreRecoveryDisksAtHandEndsTheRun",
     {{'A', {.recovery = 1, .recoveryCount = 2}}, {'B', {.data = 1}}},
     " b **a *",
     1,
     {"回復用ディスクがあと 1 枚必要です。"}},
    {"WrongDisksAtTheRecoveryPromptAreRefused",
     {{'A', {.recovery = 1, .recoveryCount = 1}},
      {'B', {.data = 1}},
      {'E', {.data = 2}},
      {'F', {.recovery = 1, .recoveryCount = 1, .identity = 0x0BAD}}},
     " b e *  f a ",
     0,
     {"このディスクは回復用ディスクではありません。", "このﾃﾞｨｽｸは別のｾｯﾄのものです。"}},
    // Data disks that count their set's recovery disks: no recovery disk given before the loss.
    // Disk 2's prompt offers the missing key; a recovery disk of the lost disk's group is asked for
    // at once, for its piece's length, and again for the rebuild.
    {"CountedSetSecondMissingAsksForARecoveryDiskAtOnce",
     {{'A', {.data = 1, .counted = 1}}, {'B', {.recovery = 1, .recoveryCount = 1}}, {'E', {.data = 3, .counted = 1}}},
     " *b e b ",
     0,
     {"このディスクがない場合は * キーを押して下さい。", kRead, "（あと 1 枚）"}},
    {"CountedSetFlippedSecondRebuilt",
     {{'A', {.data = 1, .counted = 2}},
      {'B', {.data = 2, .damage = Disk::Damage::Flipped, .counted = 2}},
      {'E', {.recovery = 1, .recoveryCount = 2}},
      {'F', {.data = 3, .counted = 2}}},
     " b e f e ",
     0,
     {"2 枚目のディスクが読めません。", kRead}},
    {"CountedSetUnreadableFirstRebuilt",
     {{'G', {.data = 1, .counted = 1}},
      {'B', {.data = 2, .counted = 1}},
      {'E', {.data = 3, .counted = 1}},
      {'F', {.recovery = 1, .recoveryCount = 1}}},
     "g f b e f ",
     0,
     {"1 枚目のディスクが読めません。", kRead}},
    {"CountedSetNoRecoveryDiskForTheLostOneEndsTheRun",
     {{'A', {.data = 1, .counted = 1}}, {'B', {.data = 2, .damage = Disk::Damage::Truncated, .counted = 1}}},
     " b  *",
     1,
     {"2 枚目のディスクが読めません。", "このディスクは回復用ディスクではありません。",
      "回復用ディスクがあと 1 枚必要です。"}},
};

class RecoveryDrives : public ::testing::Test {
protected:
    fs::path Root(char drive) const { return work_.path() / std::string(1, drive); }

    void Prepare(const std::map<char, Disk>& drives) const
    {
        for (const char drive : {'A', 'B', 'D', 'E', 'F', 'G', 'H', 'K', 'S'}) {
            fs::create_directories(Root(drive));
        }
        for (const auto& [drive, disk] : drives) {
            if (disk.recovery > 0) {
                const std::vector<test::RecoveryMediumBytes> media =
                    test::MakeRecoveryMedia(kPieces, disk.recoveryCount, disk.identity, "DATA.BIN");
                const test::RecoveryMediumBytes& medium = media[static_cast<std::size_t>(disk.recovery - 1)];
                WriteWholeFile(Root(drive) / "VARNO.REC", medium.record);
                WriteWholeFile(Root(drive) / "RECOVERY.DAT", medium.piece);
                continue;
            }
            std::string piece = kPieces[static_cast<std::size_t>(disk.data - 1)];
            if (disk.damage == Disk::Damage::Flipped) {
                piece[1234] ^= 0x08;
            } else if (disk.damage == Disk::Damage::Truncated) {
                piece.pop_back();
            }
            WriteDisk(Root(drive), DataRecord(disk.data, disk.counted), "DATA.BIN", piece);
        }
    }

    // The tool's console for the keys; its arguments after the program are the tool's.
    std::string Run(const std::string& keys, int& status, const std::vector<std::string>& arguments = {"D:\\"}) const
    {
        const fs::path map = work_.path() / "drives.txt";
        std::string lines;
        for (const char drive : {'A', 'B', 'E', 'F', 'G', 'H', 'S'}) {
            lines += std::string(1, drive) + " \"" + Root(drive).string() + "\" removable" +
                     (drive == 'G' ? " fail-read-after=1000" : "") + (drive == 'S' ? " 3000" : "") + "\n";
        }
        lines += "K \"" + Root('K').string() + "\" removable stack\n";
        WriteWholeFile(map, lines + "D \"" + Root('D').string() + "\" fixed\n");
        WriteWholeFile(work_.path() / "keys", keys);
        std::vector<std::string> command{KVT_NATIVE_EXE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        status = RunProgram(command, Root('A'), {"PARVOLIN_DRIVES=" + map.string(), "LC_ALL=C.UTF-8"},
                            work_.path() / "keys", work_.path() / "console");
        return dos::Utf8ToCp932(ReadWholeFile(work_.path() / "console")).value_or("");
    }

    TemporaryDirectory work_;
};

class KvtNativeRecoveryTest : public RecoveryDrives, public ::testing::WithParamInterface<Case> {};

TEST_P(KvtNativeRecoveryTest, RebuildsLostDisksOrSaysWhyNot)
{
    const Case& testCase = GetParam();
    Prepare(testCase.drives);
    int status = -1;
    const std::string console = Run(testCase.keys, status);
    EXPECT_EQ(status, testCase.status) << console;
    for (const std::string& text : testCase.shown) {
        EXPECT_NE(console.find(text), std::string::npos) << text << "\n" << console;
    }
    EXPECT_EQ(console.find(kEndOfInput), std::string::npos) << console;
    const fs::path output = Root('D') / "DATA.BIN";
    if (testCase.status == 0) {
        EXPECT_TRUE(ReadWholeFile(output) == Whole());
    } else {
        EXPECT_FALSE(fs::exists(output) && ReadWholeFile(output) == Whole());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KvtNativeRecoveryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// --repair after a rebuild: the dialogue for the disk that takes the lost one's place, and the
// drive the replacement ends on (0: none is written) with the folder under its root where it lies.
struct RepairCase {
    const char* name;
    std::map<char, Disk> drives;
    std::string keys;
    std::vector<std::string> shown;
    char writtenOn;
    const char* folder = "";
};

void PrintTo(const RepairCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

const std::map<char, Disk> kThirdLost{
    {'A', {.recovery = 1, .recoveryCount = 1}}, {'B', {.data = 1}}, {'E', {.data = 2}}};
// As the first case: the recovery disk read in A, disk 1 from B, 2 from E, 3 missing, the recovery
// disk from A; then the prompt for the disk that takes disk 3's place, in A.
const std::string kRebuildThird = " b e *a ";
const std::string kWritten = "3 枚目のディスクを書き込みました。";

const RepairCase kRepairCases[] = {
    {"WritesTheLostDiskOntoAnEmptyDisk",
     kThirdLost,
     kRebuildThird + "h ",
     {"A:ドライブに 3 枚目のディスクの代わりにする空のディスクを入れてください。", kWritten},
     'H'},
    // A: holds the recovery disk, B: data disk 1, S: too little room, G: fails the read-back.
    {"RefusesDisksOfASetTooSmallOrUnreadableUntilOneTakesIt",
     kThirdLost,
     kRebuildThird + " b s g h ",
     {"このディスクにはセットのファイルがあります。空のディスクを入れてください。",
      "このディスクには空きが足りません。7000 バイトの空きがあるディスクを入れてください。",
      "このディスクに正しく書き込めませんでした。別のディスクを入れてください。", kWritten},
     'H'},
    {"OnAStackDriveTheDiskTakesTheLostOnesPlace", kThirdLost, kRebuildThird + "k ", {kWritten}, 'K', "DISK03"},
    {"TheMissingKeyLeavesTheDiskUnwritten",
     kThirdLost,
     kRebuildThird + "*",
     {"3 枚目のディスクは書き込みませんでした。"},
     0},
    {"NothingLostWritesNothing",
     {{'A', {.recovery = 1, .recoveryCount = 1}}, {'B', {.data = 1}}, {'E', {.data = 2}}, {'F', {.data = 3}}},
     " b e f ",
     {"作り直したディスクがないため、書き込むディスクはありません。"},
     0},
};

class KvtNativeRepairTest : public RecoveryDrives, public ::testing::WithParamInterface<RepairCase> {};

// Every file on the drives but the destination, with its bytes.
std::map<fs::path, std::string> DrivesFiles(const fs::path& work)
{
    std::map<fs::path, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work)) {
        const fs::path drive = entry.path().lexically_relative(work).begin()->string();
        if (entry.is_regular_file() && entry.path().parent_path() != work && drive != "D") {
            files[entry.path()] = ReadWholeFile(entry.path());
        }
    }
    return files;
}

TEST_P(KvtNativeRepairTest, WritesTheRebuiltDiskOrRefusesTheDisk)
{
    const RepairCase& testCase = GetParam();
    Prepare(testCase.drives);
    const std::map<fs::path, std::string> before = DrivesFiles(work_.path());
    int status = -1;
    const std::string console = Run(testCase.keys, status, {"--repair", "D:\\"});
    EXPECT_EQ(status, 0) << console;
    for (const std::string& text : testCase.shown) {
        EXPECT_NE(console.find(text), std::string::npos) << text << "\n" << console;
    }
    // Neither the restore's nor the replacement's dialogue ran out of keys.
    EXPECT_EQ(console.find("入力が終わったため"), std::string::npos) << console;
    EXPECT_TRUE(ReadWholeFile(Root('D') / "DATA.BIN") == Whole());

    // The disks of the set and the refused ones are as they were; a disk too small or unreadable
    // may keep a part of the piece, but never a record that would make it a disk of the set.
    std::map<fs::path, std::string> after = DrivesFiles(work_.path());
    for (const char refused : {'S', 'G'}) {
        EXPECT_FALSE(fs::exists(Root(refused) / "VARNO.$$$"));
        after.erase(Root(refused) / "DATA.BIN");
    }
    if (testCase.writtenOn == 0) {
        EXPECT_EQ(after, before);
        return;
    }
    const fs::path replacement = Root(testCase.writtenOn) / testCase.folder;
    // The replacement counts the set's recovery disk, as the copy writes every data disk now.
    EXPECT_TRUE(ReadWholeFile(replacement / "VARNO.$$$") == DataRecord(3, 1));
    EXPECT_TRUE(ReadWholeFile(replacement / "DATA.BIN") == kPieces[2]);
    after.erase(replacement / "VARNO.$$$");
    after.erase(replacement / "DATA.BIN");
    EXPECT_EQ(after, before);

    // The set is whole again: cat of the pieces, and the tool without any recovery disk.
    EXPECT_TRUE(ReadWholeFile(Root('B') / "DATA.BIN") + ReadWholeFile(Root('E') / "DATA.BIN") +
                    ReadWholeFile(replacement / "DATA.BIN") ==
                Whole());
    fs::remove(Root('D') / "DATA.BIN");
    fs::remove_all(Root('A'));
    fs::create_directories(Root('A'));
    const std::string again = Run(std::string("b e ") + testCase.writtenOn + " ", status);
    EXPECT_EQ(status, 0) << again;
    EXPECT_TRUE(ReadWholeFile(Root('D') / "DATA.BIN") == Whole()) << again;
}

INSTANTIATE_TEST_SUITE_P(Cases, KvtNativeRepairTest, ::testing::ValuesIn(kRepairCases),
                         [](const ::testing::TestParamInfo<RepairCase>& info) { return info.param.name; });

} // namespace
