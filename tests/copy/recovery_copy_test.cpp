#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/copy_dest_dlg.h"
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
    return "回復用ﾃﾞｨｽｸ " + std::to_string(number) + "/" + std::to_string(count) + " を指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。";
}

// Drive C holds the program and the file, S is a stack of media of the given capacity and T a
// stack of roomier media.
struct RecoveryCopy {
    RecoveryCopy(std::size_t size, std::uint64_t capacity, std::uint64_t roomy = 1 << 20)
        : drives{{'C', "fixed"}, {'S', "removable stack", capacity}, {'T', "removable stack", roomy}},
          source(test::Content(size, static_cast<std::uint32_t>(size)))
    {
        drives.Write('C', std::string("DATA/") + kPieceName, source);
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
        RecoveryCopy run(25000, Holding(10240));
        run.Choose(count);
        run.Prompts(3 + count);
        run.Run();
        std::vector<std::string> expected;
        for (int number = 1; number <= count; ++number) {
            expected.push_back("text \"" + std::string(kPrompt) + "\" -1 \"" + RecoveryPrompt(number, count) + "\"");
        }
        EXPECT_EQ(run.LinesWith("回復用ﾃﾞｨｽｸ "), expected);
        const std::vector<std::string> notices = run.Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].substr(0, notices[0].find('\n')),
                  "3枚のﾒﾃﾞｨｱにｺﾋﾟｰし、回復用ﾃﾞｨｽｸを" + std::to_string(count) + "枚作りました。");
        std::vector<fs::path> media;
        for (int number = 1; number <= count; ++number) {
            media.push_back(run.MediumOf('S', 3 + number));
        }
        test::ExpectRecoveryMedia(media, run.Facts(3, count), run.source);
        EXPECT_FALSE(fs::exists(run.MediumOf('S', 4 + count)));
    }
}

} // namespace
