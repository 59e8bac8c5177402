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
// D is the destination; the tool starts in A's root. The keys walk the user through the prompts,
// so a prompt the tool did not show, or one more it did, ends the input early and fails the run.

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

class KvtNativeRecoveryTest : public ::testing::TestWithParam<Case> {
protected:
    fs::path Root(char drive) const { return work_.path() / std::string(1, drive); }

    void Prepare(const Case& testCase) const
    {
        for (const char drive : {'A', 'B', 'D', 'E', 'F', 'G'}) {
            fs::create_directories(Root(drive));
        }
        for (const auto& [drive, disk] : testCase.drives) {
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

    std::string Run(const Case& testCase, int& status) const
    {
        const fs::path map = work_.path() / "drives.txt";
        std::string lines;
        for (const char drive : {'A', 'B', 'E', 'F', 'G'}) {
            lines += std::string(1, drive) + " \"" + Root(drive).string() + "\" removable" +
                     (drive == 'G' ? " fail-read-after=1000" : "") + "\n";
        }
        WriteWholeFile(map, lines + "D \"" + Root('D').string() + "\" fixed\n");
        WriteWholeFile(work_.path() / "keys", testCase.keys);
        status = RunProgram({KVT_NATIVE_EXE, "D:\\"}, Root('A'), {"PARVOLIN_DRIVES=" + map.string(), "LC_ALL=C.UTF-8"},
                            work_.path() / "keys", work_.path() / "console");
        return dos::Utf8ToCp932(ReadWholeFile(work_.path() / "console")).value_or("");
    }

    TemporaryDirectory work_;
};

TEST_P(KvtNativeRecoveryTest, RebuildsLostDisksOrSaysWhyNot)
{
    const Case& testCase = GetParam();
    Prepare(testCase);
    int status = -1;
    const std::string console = Run(testCase, status);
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

} // namespace
