/*
 * Checks how VARNO.$$$, the 80-byte record kept on a copy's medium, is created, rewritten and
 * read. State passes through the global CopyInfo: the tests fill it, creation sets the medium's
 * number in it and writes it out, a rewrite adds the last-medium flag and the piece's CRC, and
 * reading overwrites it from the drive. A scripted session answers the message boxes, so each
 * answer is queued before the call that raises its box.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "run/copy_info.h"
#include "tests/support/host_file.h"
#include "tests/support/script_session.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

// Taking ints lets a caller write 0xC0 in braces, which a list of signed chars would refuse as
// narrowing; appending one by one keeps the zero bytes.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// The record of a copy of DATA.LZH, 3,000,000 bytes long, before its first medium.
void StartCopyOfDataLzh()
{
    // CopyInfo is global and outlives a test. Zeroing it first also gives the 52 zero bytes
    // expected after the eight-character name.
    std::memset(&CopyInfo, 0, sizeof CopyInfo);
    std::strcpy(CopyInfo.szFileName, "DATA.LZH");
    CopyInfo.dwFileSize = 3'000'000;
}

std::string OkBox(const char* text)
{
    return std::string("message 0x00 \"Parvolin\" \"") + text + "\" -> 1";
}

class CopyInfoFile : public ::testing::Test {
protected:
    CopyInfoFile() { StartCopyOfDataLzh(); }

    void ExpectMessage(const char* text) { session_.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(text); }

    // The code under test cannot write to P, though drives_.Write can still place a file there; F
    // holds 512 bytes, so one file of that size fills it.
    test::TempDrives drives_{{'A'}, {'B'}, {'P', "removable", std::nullopt, true}, {'F', "removable", 512}};
    test::ScriptSession session_;
};

TEST_F(CopyInfoFile, WritesTheRecordByteForByteAndMarksTheLastMedium)
{
    ASSERT_EQ(CreateCopyInfoFile('a', 2), 1);
    // The name fills bytes 0 to 59, then come the medium number at 60, the last-medium flag at 62,
    // the version at 64 and the length at 66, low byte first: C0 C6 2D 00 is 0x002DC6C0, or
    // 3,000,000.
    const std::string medium2 =
        "DATA.LZH" + std::string(52, '\0') + Bytes({2, 0, 0, 0, 0x6F, 0, 0xC0, 0xC6, 0x2D, 0}) + std::string(10, '\0');
    EXPECT_EQ(drives_.Read('A', "VARNO.$$$"), medium2);

    ASSERT_EQ(CreateCopyInfoFile('B', 3), 1);
    // A CRC of 0 leaves the last ten bytes zero, so only bytes 60 to 63 may differ from medium 2.
    ASSERT_EQ(RewriteCopyInfoFile('B', 0, true), 1);
    const std::string medium3 = drives_.Read('B', "VARNO.$$$");
    ASSERT_EQ(medium3.size(), 80u);
    EXPECT_EQ(medium3.substr(60, 4), Bytes({3, 0, 1, 0}));
    EXPECT_EQ(medium3.substr(0, 60), medium2.substr(0, 60));
    EXPECT_EQ(medium3.substr(64), medium2.substr(64));
    EXPECT_TRUE(session_.Messages().empty());

    // Medium 3 was handled last, so the number 2 and the clear flag have to come from the file on
    // A:.
    ASSERT_EQ(ReadCopyInfoFile('a'), 1);
    EXPECT_EQ(CopyInfoFileName(CopyInfo), "DATA.LZH");
    EXPECT_EQ(CopyInfo.nDiskNo, 2);
    EXPECT_EQ(CopyInfo.nLastDisk, 0u);
    EXPECT_EQ(CopyInfo.nVersion, CopyInfoVersion);
    EXPECT_EQ(CopyInfo.dwFileSize, 3'000'000u);
}

// The set's own facts in the last ten bytes: the identity and the length's high bits from the first
// write, the piece's CRC only with the rewrite, and a medium's CRC never carried to the next one.
TEST_F(CopyInfoFile, CarriesTheSetsFactsInTheLastTenBytes)
{
    CopyInfo.dwSetIdentity = 0x11223344;
    // The length is split: these low 32 bits go to offset 66 and the high 16 to offset 78,
    // together 0x140000005.
    CopyInfo.dwFileSize = 0x40000005;
    CopyInfo.wFileSizeHigh = 0x0001;
    ASSERT_EQ(CreateCopyInfoFile('A', 1), 1);
    EXPECT_EQ(drives_.Read('A', "VARNO.$$$").substr(66),
              Bytes({5, 0, 0, 0x40, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 1, 0}));
    ASSERT_EQ(RewriteCopyInfoFile('A', 0xA1B2C3D4, false), 1);
    const std::string rewritten = drives_.Read('A', "VARNO.$$$");
    EXPECT_EQ(rewritten.substr(60, 4), Bytes({1, 0, 0, 0}));
    EXPECT_EQ(rewritten.substr(66), Bytes({5, 0, 0, 0x40, 0x44, 0x33, 0x22, 0x11, 0xD4, 0xC3, 0xB2, 0xA1, 1, 0}));

    ASSERT_EQ(CreateCopyInfoFile('B', 2), 1);
    EXPECT_EQ(drives_.Read('B', "VARNO.$$$").substr(70, 8), Bytes({0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}));
    ASSERT_EQ(ReadCopyInfoFile('A'), 1);
    EXPECT_EQ(CopyInfo.dwSetIdentity, 0x11223344u);
    EXPECT_EQ(CopyInfo.dwPieceCrc, 0xA1B2C3D4u);
    EXPECT_EQ(CopyInfoFileLength(CopyInfo), 0x140000005);
    EXPECT_TRUE(session_.Messages().empty());
}

TEST_F(CopyInfoFile, AnExistingFileIsReplacedOnlyAfterYes)
{
    const std::string old(80, 'o');
    drives_.Write('A', "VARNO.$$$", old);
    session_.user.AnswerMessage(ui::MB_YESNO, ui::IDNO)
        .Expecting("ｺﾋﾟｰ情報ﾌｧｲﾙが存在します。すでに Parvolin で待避されたﾃﾞｨｽｸかもしれませんが処理を続けますか？");
    EXPECT_EQ(CreateCopyInfoFile('a', 1), 0);
    EXPECT_EQ(drives_.Read('A', "VARNO.$$$"), old);
    // The number and flags are set whatever happens next.
    EXPECT_EQ(CopyInfo.nDiskNo, 1);

    session_.user.AnswerMessage(ui::MB_YESNO, ui::IDYES);
    EXPECT_EQ(CreateCopyInfoFile('a', 1), 1);
    EXPECT_EQ(drives_.Read('A', "VARNO.$$$").substr(0, 8), "DATA.LZH");
    EXPECT_TRUE(session_.user.Finished());
    ASSERT_EQ(session_.Messages().size(), 2u);
    // The text up to the opening quote is 25 characters, which leaves one byte for the half-width
    // ｺ, its size in Shift-JIS.
    EXPECT_EQ(session_.Messages()[0].substr(0, 26), "message 0x04 \"Parvolin\" \"ｺ");
}

// The drive's directory is replaced between the record's creation and its finishing rewrite: the
// medium now in the drive keeps its own record, and the record created is not touched either.
TEST_F(CopyInfoFile, TheFinishingRewritesGoOnlyToTheRecordCreated)
{
    const std::string other =
        "OTHER.SET" + std::string(51, '\0') + Bytes({1, 0, 0, 0, 0x6F, 0}) + std::string(14, '\x5a');
    for (const bool unfinished : {false, true}) {
        SCOPED_TRACE(unfinished ? "left unfinished" : "finished");
        ASSERT_EQ(CreateCopyInfoFile('A', 1), 1);
        const std::string created = drives_.Read('A', "VARNO.$$$");
        // The path stays valid but now leads to another directory, so a rewrite that merely opened
        // the name again would overwrite the other set's record.
        fs::rename(drives_.Root('A'), drives_.Outside() / "taken-out");
        fs::create_directory(drives_.Root('A'));
        drives_.Write('A', "VARNO.$$$", other);
        ExpectMessage(
            "ﾄﾞﾗｲﾌﾞのﾒﾃﾞｨｱが入れ替えられたため、ｺﾋﾟｰ情報ﾌｧｲﾙを書き換えられません。ｺﾋﾟｰをやり直してください。");
        EXPECT_EQ(unfinished ? RewriteUnfinishedCopyInfoFile('A') : RewriteCopyInfoFile('A', 0x12345678, true), 0);
        EXPECT_EQ(drives_.Read('A', "VARNO.$$$"), other);
        EXPECT_EQ(test::ReadHostFile(drives_.Outside() / "taken-out" / "VARNO.$$$"), created);
        // The second pass needs both gone: the rename wants its target free, and a record left on
        // A: would make creation ask a question with no queued answer.
        fs::remove_all(drives_.Outside() / "taken-out");
        fs::remove(drives_.Root('A') / "VARNO.$$$");
    }
    EXPECT_TRUE(session_.user.Finished());
}

TEST_F(CopyInfoFile, WritesThatFailAreReportedAndTheFileIsKeptClosed)
{
    ExpectMessage("ｺﾋﾟｰ情報ﾌｧｲﾙが作成できません。");
    EXPECT_EQ(CreateCopyInfoFile('P', 1), 0);
    EXPECT_FALSE(fs::exists(drives_.Root('P') / "VARNO.$$$"));

    // Room for the entry but none for its data: the write comes up short.
    drives_.Write('F', "FULL.DAT", std::string(512, 'f'));
    ExpectMessage("ｺﾋﾟｰ情報ﾌｧｲﾙにﾃﾞｰﾀが書き込めません。");
    EXPECT_EQ(CreateCopyInfoFile('f', 1), 0);
    EXPECT_EQ(fs::file_size(drives_.Root('F') / "VARNO.$$$"), 0u);
    // Closed: the file can be removed and made again at once.
    fs::remove(drives_.Root('F') / "FULL.DAT");
    // The failed write left an empty VARNO.$$$ behind, and even that counts as an existing file,
    // so the question comes up.
    session_.user.AnswerMessage(ui::MB_YESNO, ui::IDYES);
    EXPECT_EQ(CreateCopyInfoFile('f', 1), 1);

    ExpectMessage("ｺﾋﾟｰ情報ﾌｧｲﾙがﾘﾗｲﾄｵｰﾌﾟﾝできません。");
    // B: holds no record, and a rewrite reports that instead of creating one.
    EXPECT_EQ(RewriteCopyInfoFile('B', 0, true), 0);
    drives_.Write('P', "VARNO.$$$", std::string(80, 'p'));
    ExpectMessage("ｺﾋﾟｰ情報ﾌｧｲﾙがﾘﾗｲﾄｵｰﾌﾟﾝできません。");
    EXPECT_EQ(RewriteCopyInfoFile('P', 0, true), 0);
    EXPECT_EQ(drives_.Read('P', "VARNO.$$$"), std::string(80, 'p'));
    EXPECT_TRUE(session_.user.Finished());
}

TEST_F(CopyInfoFile, ReadsTheFirstEightyBytesOrReportsWhyNot)
{
    struct Case {
        const char* name;
        const char* path; // where a file is put before reading drive A:, or nullptr
        std::size_t size;
        const char* message; // nullptr: read without a word
    } const cases[] = {
        {"none", nullptr, 0, "ｺﾋﾟｰ情報ﾌｧｲﾙがｵｰﾌﾟﾝできません。"},
        {"only in a subdirectory", "SUB/VARNO.$$$", 80, "ｺﾋﾟｰ情報ﾌｧｲﾙがｵｰﾌﾟﾝできません。"},
        {"79 bytes", "VARNO.$$$", 79, "ｺﾋﾟｰ情報ﾌｧｲﾙがﾘｰﾄﾞできません。"},
        {"100 bytes", "VARNO.$$$", 100, nullptr},
    };
    for (const Case& c : cases) {
        test::TempDrives drives({{'A'}});
        test::ScriptSession session;
        std::string record =
            "NAME.EXT" + std::string(52, '\0') + Bytes({1, 0, 1, 0, 112, 0, 4, 3, 2, 1}) + std::string(10, '\0');
        // The record built above is 80 bytes: 79 drops its last byte, and 100 adds twenty bytes
        // that the read has to ignore.
        record.resize(c.size, 'x');
        if (c.path != nullptr) {
            drives.Write('A', c.path, record);
        }
        if (c.message != nullptr) {
            session.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(c.message);
        }
        // Set again for each case, so that DATA.LZH after a failure shows the failed read left the
        // name alone.
        StartCopyOfDataLzh();
        EXPECT_EQ(ReadCopyInfoFile('A'), c.message == nullptr ? 1 : 0) << c.name;
        EXPECT_TRUE(session.user.Finished()) << c.name;
        if (c.message == nullptr) {
            // A newer version is read without a word; the callers ask about it.
            EXPECT_EQ(CopyInfoFileName(CopyInfo), "NAME.EXT");
            EXPECT_EQ(CopyInfo.nVersion, 112);
            EXPECT_EQ(CopyInfo.dwFileSize, 0x01020304u);
        } else {
            EXPECT_EQ(session.Messages(), std::vector<std::string>{OkBox(c.message)}) << c.name;
            EXPECT_EQ(CopyInfoFileName(CopyInfo), "DATA.LZH") << c.name;
        }
    }
}

TEST(CopyInfoRecord, ANameWithoutAZeroByteEndsWithItsField)
{
    // With no zero byte anywhere, the name has to stop at 60 characters instead of running into
    // the number, whose two bytes of 0x4E read as 0x4E4E.
    std::uint8_t bytes[kCopyInfoBytes];
    std::memset(bytes, 'N', sizeof bytes);
    const CopyInfoRecord record = DecodeCopyInfo(bytes);
    EXPECT_EQ(CopyInfoFileName(record), std::string(60, 'N'));
    EXPECT_EQ(record.nDiskNo, 0x4E4E);
}

} // namespace
