#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/copy_dest_dlg.h"
#include "dialogs/copy_param_dlg.h"
#include "dialogs/disk_set_dlg.h"
#include "dialogs/processing_dlg.h"
#include "format/recovery_record.h"
#include "format/varno_record.h"
#include "tests/support/app_harness.h"
#include "tests/support/host_file.h"
#include "tests/support/recovery_media_check.h"
#include "tests/support/script_session.h"
#include "tests/support/temp_drives.h"

// The copy with recovery media, on stack drives so that every medium stays to be looked at: the
// data media come first as without recovery media, then each group's recovery media, asked for by
// their own prompt text and checked against the set they were made for.

namespace {

namespace fs = std::filesystem;

constexpr char kDest[] = "ｺﾋﾟｰ先の指定";
constexpr char kPrompt[] = "コピーするディスクのセット";
constexpr char kProcessing[] = "処理中...";
constexpr char kParam[] = "ｺﾋﾟｰﾊﾟﾗﾒｰﾀの指定";
constexpr char kPieceName[] = "BIG.BIN";
constexpr std::uint64_t kCluster = 512;

// Room for VARNO.$$$ and a piece of the given size on a medium of the stack.
constexpr std::uint64_t Holding(std::uint64_t pieceBytes)
{
    return kCluster + pieceBytes;
}

std::string Medium(int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "DISK%02d", number);
    return name;
}

std::string RecoveryPrompt(int number, int count)
{
    return "回復用ﾃﾞｨｽｸ" + std::to_string(number) + "/" + std::to_string(count) + "をｾｯﾄして下さい。";
}

// Drive C holds the program and the file, S is a stack of media of the given capacity and T a
// stack of roomier media.
struct RecoveryCopy {
    RecoveryCopy(std::size_t size, std::uint64_t capacity, std::uint64_t roomy = 1 << 20,
                 const std::string& settings = {})
        : drives{{'C', "fixed"},
                 {'S', "removable stack", capacity},
                 {'T', "removable stack", roomy},
                 // Two media of the set in hand again: data medium 1 and the first recovery medium.
                 {.letter = 'D', .root = "drive-S/DISK01"},
                 {.letter = 'E', .root = "drive-S/DISK04"},
                 // A medium that a copy without clearing left as a data medium of another set.
                 {'F'}},
          source(test::Content(size, static_cast<std::uint32_t>(size)))
    {
        drives.Write('C', std::string("DATA/") + kPieceName, source);
        drives.Write('F', "VARNO.$$$", std::string(80, 'x'));
        if (!settings.empty()) {
            drives.Write('C', "PARVOLIN.INI", settings);
        }
        h.emplace("C:\\PARVOLIN.EXE", [this](const std::string& line) { lines.push_back(line); });
    }

    // The file, drive S and the number of recovery media in the destination dialog, and the
    // confirmation.
    void Choose(int recoveryMedia)
    {
        h->user.OpenFile(std::string("C:\\DATA\\") + kPieceName);
        h->user.Select(CCopyDestDlg::IDC_DRIVE, "[-s-]").In(kDest);
        h->user.Select(CCopyDestDlg::IDC_RECOVERY_MEDIA, std::to_string(recoveryMedia)).In(kDest);
        h->user.Click(ui::IDOK).In(kDest);
        h->user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    }

    // OK at count prompts on the drive they preselect.
    void Prompts(int count)
    {
        for (int i = 0; i < count; ++i) {
            h->user.Click(ui::IDOK).In(kPrompt);
        }
    }

    void PromptOn(char letter)
    {
        h->user.Select(CDiskSetDlg::IDC_DRIVE, std::string("[-") + static_cast<char>(letter - 'A' + 'a') + "-]")
            .In(kPrompt);
        h->user.Click(ui::IDOK).In(kPrompt);
    }

    void Run()
    {
        EXPECT_NO_THROW(h->View().OnCopy());
        EXPECT_TRUE(h->user.Finished()) << "left: " << h->user.Next()->Describe();
        EXPECT_EQ(h->View().m_pProcessingDlg->GetSafeHwnd(), ui::kNoWindow);
    }

    // The lines recorded that contain text, in order.
    std::vector<std::string> LinesWith(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    std::vector<std::string> Notices() const
    {
        return test::TextsAfter(h->screen.Transcript(), "notice \"Parvolin\" \"");
    }

    fs::path MediumOf(char letter, int number) const { return drives.Root(letter) / Medium(number); }

    std::vector<fs::path> MediaOf(char letter, int first, int count) const
    {
        std::vector<fs::path> media;
        for (int number = first; number < first + count; ++number) {
            media.push_back(MediumOf(letter, number));
        }
        return media;
    }

    // The data media 1 to count on S: each record as a copy without recovery media writes it but
    // for the set's identity and the number of recovery media it counts, and the pieces joined the
    // file, as cat joins them.
    void ExpectDataMediaAsWithout(const RecoveryCopy& without, int count, int recoveryCount) const
    {
        std::string joined;
        for (int number = 1; number <= count; ++number) {
            SCOPED_TRACE("data medium " + std::to_string(number));
            std::string record = test::ReadHostFile(MediumOf('S', number) / "VARNO.$$$");
            std::string plain = test::ReadHostFile(without.MediumOf('S', number) / "VARNO.$$$");
            ASSERT_EQ(record.size(), 80u);
            ASSERT_EQ(plain.size(), 80u);
            const auto high = [](const std::string& bytes) {
                return varno::ReadWord(reinterpret_cast<const unsigned char*>(bytes.data()), varno::kFileSizeHigh);
            };
            EXPECT_EQ(varno::RecoveryCountOf(high(record)), recoveryCount);
            EXPECT_EQ(varno::RecoveryCountOf(high(plain)), 0);
            for (std::string* bytes : {&record, &plain}) {
                bytes->replace(varno::kSetIdentity.offset, varno::kSetIdentity.size, varno::kSetIdentity.size, '\0');
                varno::WriteWord(reinterpret_cast<unsigned char*>(bytes->data()), varno::kFileSizeHigh,
                                 high(*bytes) & ~varno::kRecoveryCountBits);
            }
            EXPECT_TRUE(record == plain);
            const std::string piece = test::ReadHostFile(MediumOf('S', number) / kPieceName);
            EXPECT_TRUE(piece == test::ReadHostFile(without.MediumOf('S', number) / kPieceName));
            joined += piece;
            EXPECT_EQ(std::distance(fs::directory_iterator(MediumOf('S', number)), fs::directory_iterator()), 2);
        }
        EXPECT_TRUE(joined == source);
    }

    // The set's facts as its data media 1 to count on S hold them.
    recovery::SetFacts Facts(int count, int recoveryMedia) const
    {
        std::vector<std::size_t> lengths;
        for (int i = 1; i <= count; ++i) {
            lengths.push_back(fs::file_size(MediumOf('S', i) / kPieceName));
        }
        const std::string record = test::ReadHostFile(MediumOf('S', 1) / "VARNO.$$$");
        const auto identity = static_cast<std::uint32_t>(
            varno::ReadLong(reinterpret_cast<const unsigned char*>(record.data()), varno::kSetIdentity));
        return test::FactsOf(source, lengths, recoveryMedia, identity, kPieceName);
    }

    // The data media 1 to count on S hold the whole file, the last one marked.
    void ExpectWholeDataSet(int count) const
    {
        std::string joined;
        for (int number = 1; number <= count; ++number) {
            const std::string record = test::ReadHostFile(MediumOf('S', number) / "VARNO.$$$");
            ASSERT_EQ(record.size(), 80u);
            EXPECT_EQ(record[62], number == count ? 1 : 0) << "data medium " << number;
            joined += test::ReadHostFile(MediumOf('S', number) / kPieceName);
        }
        EXPECT_TRUE(joined == source);
    }

    test::TempDrives drives;
    std::string source;
    std::vector<std::string> lines;
    std::optional<test::AppHarness> h;
};

// R = 1, 2, 3 over three data media: the recovery media follow the last data medium on the stack,
// each asked for by its number, and the notice counts them.
TEST(RecoveryCopy, TheRecoveryMediaFollowTheLastDataMediumAndRebuildItsGroup)
{
    for (const int count : {1, 2, 3}) {
        SCOPED_TRACE("R " + std::to_string(count));
        // Pieces of two stripes each, the last one shorter.
        RecoveryCopy run(250000, Holding(100000));
        run.Choose(count);
        run.Prompts(3 + count);
        run.Run();
        std::vector<std::string> expected;
        for (int number = 1; number <= count; ++number) {
            expected.push_back("text \"" + std::string(kPrompt) + "\" -1 \"" + RecoveryPrompt(number, count) + "\"");
        }
        EXPECT_EQ(run.LinesWith("をｾｯﾄして下さい。"), expected);
        const std::vector<std::string> notices = run.Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].substr(0, notices[0].find('\n')),
                  "3枚のﾒﾃﾞｨｱにｺﾋﾟｰし、回復用ﾃﾞｨｽｸを" + std::to_string(count) + "枚作りました。");
        test::ExpectRecoveryMedia(run.MediaOf('S', 4, count), run.Facts(3, count), run.source);
        EXPECT_FALSE(fs::exists(run.MediumOf('S', 4 + count)));
    }
}

// Recovery media change nothing on the data media but the number their records count: the same
// records but for the identity and that number, the same pieces, no other file; joined, the pieces
// are the file.
TEST(RecoveryCopy, TheDataMediaAreByteForByteThoseOfACopyWithoutRecoveryMedia)
{
    RecoveryCopy without(25000, Holding(10240));
    without.Choose(0);
    without.Prompts(3);
    without.Run();
    // Drive E's folder is there from the start, and stays empty.
    EXPECT_TRUE(fs::is_empty(without.MediumOf('S', 4)));
    RecoveryCopy with(25000, Holding(10240));
    with.Choose(2);
    with.Prompts(5);
    with.Run();
    with.ExpectDataMediaAsWithout(without, 3, 2);
}

// Every data medium counts the set's recovery media, so the number is the one in force when the
// first data medium is written: chosen again at disk 1's prompt it holds, at a later prompt it is
// the next copy's.
TEST(RecoveryCopy, TheSetsNumberOfRecoveryMediaIsTheOneOfItsFirstDataMedium)
{
    struct Case {
        const char* name;
        int chosen;
        int respecifiedAtDisk;
        int respecified;
    };
    const Case cases[] = {
        {"0 made 1 at disk 1's prompt", 0, 1, 1},
        {"2 made 0 at disk 2's prompt", 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = c.respecifiedAtDisk == 1 ? c.respecified : c.chosen;
        RecoveryCopy run(25000, Holding(10240));
        run.Choose(c.chosen);
        run.Prompts(c.respecifiedAtDisk - 1);
        run.h->user.Click(CDiskSetDlg::IDC_RESPECIFY).In(kPrompt);
        run.h->user.Select(CCopyParamDlg::IDC_RECOVERY_MEDIA, std::to_string(c.respecified)).In(kParam);
        run.h->user.Click(ui::IDOK).In(kParam);
        run.Prompts(3 - c.respecifiedAtDisk + 1 + count);
        run.Run();
        run.ExpectWholeDataSet(3);
        for (int number = 1; number <= 3; ++number) {
            const std::string record = test::ReadHostFile(run.MediumOf('S', number) / "VARNO.$$$");
            EXPECT_EQ(varno::RecoveryCountOf(
                          varno::ReadWord(reinterpret_cast<const unsigned char*>(record.data()), varno::kFileSizeHigh)),
                      count)
                << "data medium " << number;
        }
        test::ExpectRecoveryMedia(run.MediaOf('S', 4, count), run.Facts(3, count), run.source);
        EXPECT_FALSE(fs::exists(run.MediumOf('S', 4 + count) / recovery::kRecordFileName));
    }
}

// A medium of the set finished already, and one that holds a data medium's record, are refused at
// a recovery prompt with their reason before anything on them changes; the next one is taken.
TEST(RecoveryCopy, AFinishedMediumOfTheSetOrADataRecordIsRefusedAtARecoveryPrompt)
{
    struct Case {
        char letter;
        const char* refusal;
        const char* file;
    };
    const Case cases[] = {
        {'D', "このﾒﾃﾞｨｱはｺﾋﾟｰ中のｾｯﾄの 1 枚目です。別のﾒﾃﾞｨｱを入れてください。", kPieceName},
        {'E', "このﾒﾃﾞｨｱはｺﾋﾟｰ中のｾｯﾄの回復用ﾃﾞｨｽｸ 1/2 (ｸﾞﾙｰﾌﾟ1)です。別のﾒﾃﾞｨｱを入れてください。",
         recovery::kPieceFileName},
        {'F', "ﾄﾞﾗｲﾌﾞ[F:]のﾒﾃﾞｨｱには VARNO.$$$ があるため、回復用ﾃﾞｨｽｸにできません。別のﾒﾃﾞｨｱを入れてください。",
         "VARNO.$$$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        // Without clearing, so that the medium of another set keeps its record.
        RecoveryCopy run(25000, Holding(10240), 1 << 20, "[Copy]\nDelete_File=0\n");
        run.Choose(2);
        run.Prompts(4);
        const fs::path refused = c.letter == 'F' ? run.drives.Root('F') : run.MediumOf('S', c.letter == 'D' ? 1 : 4);
        run.PromptOn(c.letter);
        run.h->user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(c.refusal);
        run.PromptOn('S');
        run.Run();
        EXPECT_TRUE(fs::exists(refused / c.file));
        if (c.letter != 'E') {
            EXPECT_FALSE(fs::exists(refused / recovery::kPieceFileName));
            EXPECT_FALSE(fs::exists(refused / recovery::kRecordFileName));
        }
        test::ExpectRecoveryMedia(run.MediaOf('S', 4, 2), run.Facts(3, 2), run.source);
    }
}

// A copy stopped during the recovery media leaves the data media a whole set, the recovery media
// finished before as they are, and the one in hand without a record, so that it is no recovery
// medium.
TEST(RecoveryCopy, ACopyStoppedDuringTheRecoveryMediaLeavesTheDataSetWholeAndNoHalfRecoveryMedium)
{
    struct Case {
        const char* name;
        int finishedRecoveryMedia;
        std::function<void(RecoveryCopy&)> stop;
    };
    const Case cases[] = {
        {"Yes to stopping at the prompt for recovery medium 2", 1,
         [](RecoveryCopy& r) {
             r.Prompts(4);
             r.h->user.Click(ui::IDCANCEL).In(kPrompt);
             r.h->user.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("ｺﾋﾟｰは中断されます。いいですか？");
         }},
        {"Cancel in the processing dialog while recovery medium 1 is computed", 0,
         [](RecoveryCopy& r) {
             r.Prompts(4);
             r.h->user.Click(ui::IDCANCEL).In(kProcessing).AtPump(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveryCopy run(25000, Holding(10240));
        run.Choose(2);
        c.stop(run);
        run.Run();
        EXPECT_EQ(run.Notices(), std::vector<std::string>{"ｺﾋﾟｰを中断しました。"});
        run.ExpectWholeDataSet(3);
        for (int number = 1; number <= 2; ++number) {
            EXPECT_EQ(fs::exists(run.MediumOf('S', 3 + number) / recovery::kRecordFileName),
                      number <= c.finishedRecoveryMedia)
                << "recovery medium " << number;
        }
    }
}

// More media than a group holds, on media of 512-byte clusters filled to the last one, as full
// floppies are: 70 data media with R = 2 make groups of 33, 33 and 4, and each group's record
// takes one cluster as VARNO.$$$ does, so every recovery medium fits a medium of the set's size.
// A smaller medium is refused with the bytes needed.
TEST(RecoveryCopy, ASetOfSeveralGroupsGetsItsRecoveryMediaOnMediaOfItsOwnSize)
{
    RecoveryCopy run(70 * 1024 - 500, Holding(1024), Holding(512));
    run.Choose(2);
    run.Prompts(70);
    run.PromptOn('T');
    run.h->user.AnswerMessage(ui::MB_OK, ui::IDOK)
        .Expecting("ﾄﾞﾗｲﾌﾞ[T:]のﾒﾃﾞｨｱには回復用ﾃﾞｰﾀが入りません。空きが 1536 ﾊﾞｲﾄ以上あるﾒﾃﾞｨｱを入れてください。");
    run.PromptOn('S');
    run.Prompts(5);
    run.Run();
    const std::vector<std::string> prompts = run.LinesWith("の回復用ﾃﾞｨｽｸ");
    ASSERT_EQ(prompts.size(), 7u);
    EXPECT_NE(prompts[0].find("ｸﾞﾙｰﾌﾟ1/3の回復用ﾃﾞｨｽｸ1/2をｾｯﾄして下さい。"), std::string::npos);
    EXPECT_NE(prompts[6].find("ｸﾞﾙｰﾌﾟ3/3の回復用ﾃﾞｨｽｸ2/2をｾｯﾄして下さい。"), std::string::npos);
    run.ExpectWholeDataSet(70);
    const fs::path refused = run.MediumOf('T', 71);
    EXPECT_TRUE(!fs::exists(refused) || fs::is_empty(refused)) << "the medium without room was left as it was";
    test::ExpectRecoveryMedia(run.MediaOf('S', 71, 6), run.Facts(70, 2), run.source);
}

// Pieces of 7.5 MiB with R = 9 take more than the 64 MiB a group's recovery pieces may hold in
// memory: each recovery medium is computed on its own, stripe by stripe, and comes out the same.
TEST(RecoveryCopy, RecoveryPiecesTooLongToHoldAreComputedForEachMediumAlone)
{
    constexpr std::uint64_t kPiece = 7 * 1024 * 1024 + 512 * 1024;
    RecoveryCopy run(2 * kPiece - 1000, Holding(kPiece));
    run.Choose(9);
    run.Prompts(2 + 9);
    run.Run();
    run.ExpectWholeDataSet(2);
    test::ExpectRecoveryMedia(run.MediaOf('S', 3, 9), run.Facts(2, 9), run.source);
}

} // namespace
