#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <zlib.h>

#include "app/pvl_view.h"
#include "dialogs/restore_src_dlg.h"
#include "format/set_check_texts.h"
#include "platform/dos/dos_time.h"
#include "tests/dostool/dosbox_run.h"
#include "tests/dostool/kvt_test_support.h"
#include "tests/support/app_harness.h"
#include "tests/support/temp_drives.h"
#include "tests/support/zero_crc.h"

// What a set that knows itself lets every restorer catch, the same in the desktop restore, the
// native KVT and the DOS KVT.EXE (in DOSBox): a medium of another set, a damaged or short piece, a
// whole of the wrong length; and a set without these facts (ten zero bytes at offset 70), which is
// restored exactly as before. Two media in drives A: and B:, the output into D:\OUT (DOSBox: its
// own D:).

namespace {

namespace fs = std::filesystem;
using kvt_test::ReadWholeFile;

constexpr std::uint32_t kIdentity = 0x5EED0001;
const std::uint16_t kPieceDate = (40 << 9) | (3 << 5) | 9;
const std::uint16_t kPieceTime = (12 << 11) | (34 << 5) | 28;

std::uint32_t CrcOf(const std::string& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The record of a set that knows itself: identity, the piece's CRC (0: none) and the whole length.
std::string KnownRecord(std::int16_t diskNo, bool last, std::uint32_t identity, std::uint32_t crc, std::uint64_t length)
{
    std::string bytes = kvt_test::Record("DATA.BIN", diskNo, last, static_cast<std::uint32_t>(length));
    auto* record = reinterpret_cast<unsigned char*>(bytes.data());
    varno::WriteWord(record, varno::kFileSizeHigh, static_cast<std::uint16_t>(length >> 32));
    varno::WriteLong(record, varno::kSetIdentity, identity);
    varno::WriteLong(record, varno::kPieceCrc, crc);
    return bytes;
}

// The record with the mark of a piece whose CRC is 0 indeed.
std::string ZeroCrcMarked(std::string bytes)
{
    auto* record = reinterpret_cast<unsigned char*>(bytes.data());
    varno::WriteWord(record, varno::kFileSizeHigh, varno::ReadWord(record, varno::kFileSizeHigh) | varno::kZeroCrcMark);
    return bytes;
}

// The record with a last-disk flag of its own.
std::string WithLastDiskFlag(std::string bytes, std::uint16_t flag)
{
    varno::WriteWord(reinterpret_cast<unsigned char*>(bytes.data()), varno::kLastDisk, flag);
    return bytes;
}

struct Disk {
    std::string record;
    std::string piece;
};

struct Case {
    const char* name;
    Disk first;
    Disk second;
    // The text the restorer ends with, or empty for a restore that succeeds.
    std::string message;
    // Every medium's record carries version 112: each restorer asks, and the user goes on.
    bool newerVersion = false;
    // The name disk 2's piece has on its medium.
    std::string secondPieceName = "DATA.BIN";
    // The text the tools end with, where it is not the desktop restore's.
    std::string toolMessage = "";
    // The output the restorer leaves, where it is not every piece it was given.
    std::optional<std::string> output = std::nullopt;
};

// Whether disk 1's record ends the set: for the tools any last-disk flag but 0 does, for the
// desktop restore 1 only.
bool EndsAtDiskOne(const Case& c, bool tool)
{
    const std::uint16_t flag =
        varno::ReadWord(reinterpret_cast<const unsigned char*>(c.first.record.data()), varno::kLastDisk);
    return tool ? flag != 0 : flag == 1;
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kFirst = kvt_test::TestBytes(20000, 1);
const std::string kSecond = kvt_test::TestBytes(9000, 2);
constexpr std::uint64_t kWhole = 29000;

std::string Changed(std::string bytes, std::size_t at)
{
    bytes[at] = static_cast<char>(~bytes[at]);
    return bytes;
}

std::string Damaged(int disk)
{
    char text[128];
    std::snprintf(text, sizeof text, varno::kTextPieceDamaged, disk);
    return text;
}

std::vector<Case> Cases()
{
    const Disk first{KnownRecord(1, false, kIdentity, CrcOf(kFirst), kWhole), kFirst};
    const std::string shortSecond = kSecond.substr(0, kSecond.size() - 2048);
    const auto shortWhole = static_cast<std::uint32_t>(kFirst.size() + shortSecond.size());
    const std::string zeroSecond = test::WithZeroCrc(kSecond.substr(0, kSecond.size() - 4));
    return {
        {"a set that knows itself", first, {KnownRecord(2, true, kIdentity, CrcOf(kSecond), kWhole), kSecond}, ""},
        {"disk 2 of another set",
         first,
         {KnownRecord(2, true, 0x0BAD0002, CrcOf(kSecond), kWhole), kSecond},
         varno::kTextForeignSet},
        // Ten zero bytes where disk 1 has its set's facts: a medium of a set written without them.
        {"disk 2 without identity in a set with one",
         first,
         {kvt_test::Record("DATA.BIN", 2, true, kWhole), kSecond},
         varno::kTextForeignSet},
        {"a piece with one byte changed",
         first,
         {KnownRecord(2, true, kIdentity, CrcOf(kSecond), kWhole), Changed(kSecond, 4000)},
         Damaged(2)},
        {"a piece one block short",
         first,
         {KnownRecord(2, true, kIdentity, CrcOf(kSecond), kWhole), shortSecond},
         Damaged(2)},
        // A medium in a set with identity but without a CRC was never finished by the copy: it is
        // not joined, whatever its piece holds.
        {"a piece one block short without its CRC",
         first,
         {KnownRecord(2, true, kIdentity, 0, kWhole), shortSecond},
         varno::kTextUnfinished},
        {"disk 2 never finished, its piece as long as the set's",
         first,
         {KnownRecord(2, true, kIdentity, 0, kWhole), Changed(kSecond, 4000)},
         varno::kTextUnfinished},
        // A finished medium whose piece's CRC is 0 indeed carries the mark that says so.
        {"a piece whose CRC is 0", first, {ZeroCrcMarked(KnownRecord(2, true, kIdentity, 0, kWhole)), zeroSecond}, ""},
        {"a piece whose CRC of 0 its bytes do not give",
         first,
         {ZeroCrcMarked(KnownRecord(2, true, kIdentity, 0, kWhole)), Changed(zeroSecond, 4000)},
         Damaged(2)},
        // Its CRC is right, but the record's length leaves room for 9000 of its bytes only.
        {"a piece longer than the set leaves",
         first,
         {KnownRecord(2, true, kIdentity, CrcOf(kSecond + kFirst), kWhole), kSecond + kFirst},
         varno::kTextWrongLength,
         false,
         "DATA.BIN",
         "",
         kFirst + kSecond},
        // A reader of 32 bits would take this set for whole.
        {"a whole of 4 GiB and more",
         {KnownRecord(1, false, kIdentity, CrcOf(kFirst), kWhole + (1ull << 32)), kFirst},
         {KnownRecord(2, true, kIdentity, CrcOf(kSecond), kWhole + (1ull << 32)), kSecond},
         varno::kTextWrongLength},
        // As before the extension: no CRC to check, so even a short piece restores without a word
        // when the record's length is the pieces'. Another file that would fit is no piece of the
        // set: the piece is missing, as the tools' message 4 and the desktop's open failure say.
        {"disk 2 without its piece beside another file",
         {kvt_test::Record("DATA.BIN", 1, false, kWhole), kFirst},
         {kvt_test::Record("DATA.BIN", 2, true, kWhole), kSecond},
         "ｺﾋﾟｰもとﾌｧｲﾙ[B:DATA.BIN]がｵｰﾌﾟﾝできません。",
         false,
         "OTHER.BIN",
         "ファイル [b:\\DATA.BIN] がありません。"},
        {"ten zero bytes at offset 70 and version 112",
         {kvt_test::Record("DATA.BIN", 1, false, shortWhole, 112), kFirst},
         {kvt_test::Record("DATA.BIN", 2, true, shortWhole, 112), shortSecond},
         "",
         true},
        // Without identity the length is still checked, on its low 32 bits: a restorer that ends the
        // set at disk 1 (the tools at a flag of 2, every restorer at 1) must not take its 20000 of
        // 29000 bytes for the whole file.
        {"an early medium of an old-format set with a last-disk flag of 2",
         {WithLastDiskFlag(kvt_test::Record("DATA.BIN", 1, false, kWhole), 2), kFirst},
         {kvt_test::Record("DATA.BIN", 2, true, kWhole), kSecond},
         "",
         false,
         "DATA.BIN",
         varno::kTextWrongLength},
        {"an early medium of an old-format set marked the last",
         {kvt_test::Record("DATA.BIN", 1, true, kWhole), kFirst},
         {kvt_test::Record("DATA.BIN", 2, true, kWhole), kSecond},
         varno::kTextWrongLength},
    };
}

// What a restorer left: its output and whether it said the run succeeded.
struct Result {
    bool succeeded = false;
    std::string output;
    // The console, and the form its texts take there (the native tool writes the locale's).
    std::string said;
    fs::path outputPath;
    bool saysUtf8 = false;
};

class SetChecks : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const Case& c = GetParam();
        kvt_test::WriteDisk(drives_.Root('A'), c.first.record, "DATA.BIN", c.first.piece);
        kvt_test::WriteDisk(drives_.Root('B'), c.second.record, c.secondPieceName, c.second.piece);
        const std::time_t stamp = dos::UnixFromDosDateTime(kPieceDate, kPieceTime);
        const utimbuf times{stamp, stamp};
        for (char letter : {'A', 'B'}) {
            utime((drives_.Root(letter) / "DATA.BIN").c_str(), &times);
        }
        fs::create_directories(drives_.Root('D') / "OUT");
    }

    Result Desktop() const
    {
        const Case& c = GetParam();
        test::AppHarness h("C:\\PARVOLIN.EXE");
        h.user.Click(ui::IDOK).In("復元もとの指定");
        h.user.ChooseDirectory("D:\\OUT");
        h.user.Click(ui::IDOK).In("復元メディアのセット");
        if (c.newerVersion) {
            h.user.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("新しいものです。");
        }
        if (!EndsAtDiskOne(c, false)) {
            h.user.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-b-]").In("復元メディアのセット");
            h.user.Click(ui::IDOK).In("復元メディアのセット");
            if (c.newerVersion) {
                h.user.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("新しいものです。");
            }
        }
        if (c.message == varno::kTextForeignSet || c.message == varno::kTextUnfinished) {
            // Another set's medium, or one never finished, is one out of order: exchange it and
            // retry, or cancel.
            h.user.AnswerMessage(ui::MB_RETRYCANCEL, ui::IDCANCEL).Expecting(c.message);
        } else if (!c.message.empty()) {
            h.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(c.message);
        }
        h.View().OnRestore();
        EXPECT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
        const fs::path output = drives_.Root('D') / "OUT" / "DATA.BIN";
        return {c.message.empty(), ReadWholeFile(output), "", output};
    }

    std::string ToolKeys() const
    {
        const std::string yes = GetParam().newerVersion ? "y" : "";
        return " " + yes + "b " + yes;
    }

    Result NativeTool() const
    {
        const fs::path keys = drives_.Outside() / "keys";
        kvt_test::WriteWholeFile(keys, ToolKeys());
        const int status =
            kvt_test::RunProgram({KVT_NATIVE_EXE, "D:\\OUT"}, drives_.Root('A'),
                                 {std::string("PARVOLIN_DRIVES=") + std::getenv("PARVOLIN_DRIVES"), "LC_ALL=C.UTF-8"},
                                 keys, drives_.Outside() / "console");
        const fs::path output = drives_.Root('D') / "OUT" / "DATA.BIN";
        return {status == 0, ReadWholeFile(output), ReadWholeFile(drives_.Outside() / "console"), output, true};
    }

    std::optional<Result> DosTool() const
    {
        const kvt_test::TemporaryDirectory work;
        const kvt_test::DosboxRunner dosbox(work.path(), KVT_DOS_EXE);
        if (dosbox.Dosbox().empty()) {
            return std::nullopt;
        }
        const kvt_test::DosboxResult result = dosbox.Run(
            {"mount a \"" + drives_.Root('A').string() + "\"", "mount b \"" + drives_.Root('B').string() + "\""},
            "d:\\", ToolKeys());
        const fs::path output = dosbox.Destination() / "DATA.BIN";
        return Result{result.status == 0, ReadWholeFile(output), result.console, ""};
    }

    // The output holds every piece appended, as far as the run got; only a restore that succeeded
    // gives it the pieces' date.
    void ExpectOutcome(const Result& result, bool dated, bool tool) const
    {
        const Case& c = GetParam();
        const std::string& ending = tool && !c.toolMessage.empty() ? c.toolMessage : c.message;
        EXPECT_EQ(result.succeeded, ending.empty()) << result.said;
        const bool secondRefused = c.message == varno::kTextForeignSet || c.message == varno::kTextUnfinished ||
                                   c.secondPieceName != "DATA.BIN" || EndsAtDiskOne(c, tool);
        const std::string expected = c.output.value_or(c.first.piece + (secondRefused ? "" : c.second.piece));
        EXPECT_TRUE(result.output == expected) << "output differs: " << result.output.size() << " bytes";
        if (!result.said.empty() && !ending.empty()) {
            const std::string message = kvt_test::Message(ending);
            EXPECT_NE(result.said.find(result.saysUtf8 ? test::Utf8(message) : message), std::string::npos)
                << result.said;
        }
        if (dated) {
            struct stat status {};
            ASSERT_EQ(stat(result.outputPath.c_str(), &status), 0);
            EXPECT_EQ(dos::DosDateTimeFromUnix(status.st_mtime).date == kPieceDate, ending.empty());
        }
    }

    test::TempDrives drives_{{'C', "fixed"}, {'D', "fixed"}, {'A'}, {'B'}};
};

TEST_P(SetChecks, TheDesktopRestore)
{
    ExpectOutcome(Desktop(), true, false);
}

TEST_P(SetChecks, TheNativeTool)
{
    ExpectOutcome(NativeTool(), true, true);
}

// DOSBox sets no file dates, so the DOS build's dating is left to the native build's row.
TEST_P(SetChecks, TheDosToolInDosbox)
{
    const std::optional<Result> result = DosTool();
    if (!result) {
        GTEST_SKIP() << "dosbox is not installed, so the DOS build cannot be run";
    }
    ExpectOutcome(*result, false, true);
}

INSTANTIATE_TEST_SUITE_P(Sets, SetChecks, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name;
    for (const char* at = info.param.name; *at != 0; ++at) {
        if (std::isalnum(static_cast<unsigned char>(*at))) {
            name += *at;
        }
    }
    return name;
});

} // namespace
