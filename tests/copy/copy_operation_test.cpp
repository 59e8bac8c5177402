#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/program_values.h"
#include "copy/copy_info.h"
#include "dialogs/copy_dest_dlg.h"
#include "dialogs/copy_param_dlg.h"
#include "dialogs/disk_set_dlg.h"
#include "platform/dos/file_io.h"
#include "settings/settings.h"
#include "tests/app/app_harness.h"
#include "tests/support/temp_drives.h"

namespace {

constexpr char kDest[] = "ｺﾋﾟｰ先の指定";
constexpr char kParam[] = "ｺﾋﾟｰﾊﾟﾗﾒｰﾀの指定";
constexpr char kPrompt[] = "コピーするディスクのセット";
constexpr char kProcessing[] = "処理中...";
constexpr char kSource[] = "C:\\DATA\\BIG.BIN";
constexpr char kPieceName[] = "BIG.BIN";
constexpr std::uint64_t kCluster = 512;
// Room for VARNO.$$$ and a piece of the given size on a virtual medium.
constexpr std::uint64_t Holding(std::uint64_t pieceBytes) { return kCluster + pieceBytes; }
constexpr std::uint64_t kAmple = 1 << 20;
// 2001-02-03 04:05:06 in the DOS packing.
constexpr std::uint16_t kSourceDate = (21 << 9) | (2 << 5) | 3;
constexpr std::uint16_t kSourceTime = (4 << 11) | (5 << 5) | 3;

std::string Entry(char letter)
{
    return std::string("[-") + static_cast<char>(letter - 'A' + 'a') + "-]";
}

std::string Content(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string Progress(int disk, int overall)
{
    char text[100];
    std::snprintf(text, sizeof text, "このﾃﾞｨｽｸ: %d %%  全体: %d %%", disk, overall);
    return text;
}

struct Dated {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    bool operator==(const Dated&) const = default;
};

Dated DateOf(const std::string& path)
{
    Dated dated;
    const dos::HFILE file = dos::_lopen(path.c_str(), dos::OF_READ);
    EXPECT_NE(file, dos::HFILE_ERROR) << path;
    dos::_dos_getftime(file, &dated.date, &dated.time);
    dos::_lclose(file);
    return dated;
}

// Drives A, B and D are the media (with the capacities given, nothing for the host's room), C the
// fixed drive that holds the program, its settings file and the file to copy.
struct CopyRun {
    CopyRun(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b, std::optional<std::uint64_t> d,
            std::size_t size, const std::string& settings = {})
        : drives{{'A', "removable", a}, {'B', "removable", b}, {'D', "removable", d}, {'C', "fixed"}},
          source(Content(size))
    {
        drives.Write('C', "DATA/BIG.BIN", source);
        if (!settings.empty()) {
            drives.Write('C', "PARVOLIN.INI", settings);
        }
        const dos::HFILE file = dos::_lopen(kSource, dos::OF_READWRITE);
        dos::_dos_setftime(file, kSourceDate, kSourceTime);
        dos::_lclose(file);
        h.emplace("C:\\PARVOLIN.EXE");
    }

    script::ScriptedUser& User() { return h->user; }

    // The file, the destination dialog with its preselected drive A, and the confirmation.
    void Choose()
    {
        User().OpenFile(kSource);
        User().Click(ui::IDOK).In(kDest);
        User().AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    }
    // A prompt answered with OK on the drive, after choosing it when it is not the one preselected.
    void Prompt(char letter, bool select = true)
    {
        if (select) {
            User().Select(CDiskSetDlg::IDC_DRIVE, Entry(letter)).In(kPrompt);
        }
        User().Click(ui::IDOK).In(kPrompt);
    }

    void Run()
    {
        h->View().OnCopy();
        EXPECT_TRUE(User().Finished()) << "left: " << User().Next()->Describe();
        // Every way out gives the main window back and leaves no progress dialog open.
        EXPECT_TRUE(h->screen.IsWindowEnabled(h->MainWindow()));
        EXPECT_EQ(h->View().m_pProcessingDlg->GetSafeHwnd(), ui::kNoWindow);
        EXPECT_EQ(h->View().m_pDeletingDlg->GetSafeHwnd(), ui::kNoWindow);
    }

    CopyInfoRecord Record(char letter) const
    {
        const std::string bytes = drives.Read(letter, "VARNO.$$$");
        EXPECT_EQ(bytes.size(), 80U);
        std::uint8_t raw[kCopyInfoBytes] = {};
        std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), kCopyInfoBytes), raw);
        return DecodeCopyInfo(raw);
    }

    // The media in the order written hold the whole set: numbered 1, 2, 3 ..., the last one
    // marked, each piece with the source's date and time, and joined the pieces are the file.
    void ExpectSet(const std::string& media, const std::vector<std::size_t>& pieceSizes) const
    {
        std::string joined;
        std::vector<std::size_t> sizes;
        for (std::size_t i = 0; i < media.size(); ++i) {
            SCOPED_TRACE(std::string("medium ") + media[i]);
            const CopyInfoRecord record = Record(media[i]);
            EXPECT_EQ(record.nDiskNo, static_cast<int>(i + 1));
            EXPECT_EQ(record.nLastDisk, i + 1 == media.size() ? 1 : 0);
            EXPECT_EQ(record.nVersion, CopyInfoVersion);
            EXPECT_EQ(record.dwFileSize, source.size());
            EXPECT_EQ(CopyInfoFileName(record), kPieceName);
            const std::string piece = drives.Read(media[i], kPieceName);
            sizes.push_back(piece.size());
            joined += piece;
            EXPECT_EQ(DateOf(std::string(1, media[i]) + ":\\" + kPieceName), (Dated{kSourceDate, kSourceTime}));
        }
        EXPECT_EQ(sizes, pieceSizes);
        EXPECT_TRUE(joined == source) << "the joined pieces differ from the file";
    }

    std::vector<std::string> ProgressTexts() const
    {
        const std::string prefix = std::string("text \"") + kProcessing + "\" 132 \"";
        std::vector<std::string> texts;
        for (const std::string& line : h->screen.Transcript()) {
            if (line.rfind(prefix, 0) == 0) {
                texts.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
            }
        }
        return texts;
    }

    long Count(const std::string& line) const { return std::ranges::count(h->screen.Transcript(), line); }
    bool Shown(const std::string& line) const { return Count(line) > 0; }

    std::string Setting(const char* key) const
    {
        char value[256];
        ReadSetting(kSectionCopy, key, "none", value);
        return value;
    }

    test::TempDrives drives;
    std::string source;
    std::optional<test::AppHarness> h;
};

TEST(CopyOperation, SplitsTheFileOverAsManyMediaAsItTakes)
{
    struct Case {
        const char* name;
        std::size_t size;
        std::optional<std::uint64_t> a, b, d;
        std::string media;
        std::vector<std::size_t> pieces;
        std::vector<std::string> progress;
    };
    const Case cases[] = {
        // Reads of 8192, 8192 and 3616 bytes.
        {"one medium with room", 20000, kAmple, {}, {}, "A", {20000},
         {Progress(0, 40), Progress(1, 81), Progress(2, 100)}},
        // Reads of 8192, 8192 and 0 bytes: the empty read ends the copy.
        {"a multiple of the block", 16384, kAmple, {}, {}, "A", {16384},
         {Progress(0, 50), Progress(1, 100), Progress(2, 100)}},
        {"a multiple of the block that fills the medium exactly", 16384, Holding(16384), {}, {}, "A", {16384},
         {Progress(50, 50), Progress(100, 100)}},
        {"a medium that fills in the middle of a block", 20000, Holding(10240), kAmple, {}, "AB", {10240, 9760},
         {Progress(80, 40), Progress(100, 81), Progress(0, 100)}},
        // The next medium receives the rest alone and reads nothing.
        {"the last short block does not fit", 20000, Holding(16384), kAmple, {}, "AB", {16384, 3616},
         {Progress(50, 40), Progress(100, 81), Progress(100, 100)}},
        {"a medium too small for the carried rest", 20000, Holding(1024), Holding(2048), kAmple, "ABD",
         {1024, 2048, 16928}, {Progress(100, 40), Progress(0, 81), Progress(1, 100)}},
        // No room at all after the record: the first write stores nothing.
        {"a medium without room", 20000, Holding(0), kAmple, {}, "AB", {0, 20000},
         {Progress(100, 40), Progress(0, 81), Progress(1, 100)}},
        {"an empty file", 0, kAmple, {}, {}, "A", {0}, {Progress(0, 100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(c.a, c.b, c.d, c.size);
        run.Choose();
        for (std::size_t i = 0; i < c.media.size(); ++i) {
            run.Prompt(c.media[i], i > 0);
        }
        run.Run();
        run.ExpectSet(c.media, c.pieces);
        EXPECT_EQ(run.ProgressTexts(), c.progress);
        EXPECT_TRUE(run.Shown(std::string("text \"") + kProcessing + "\" 131 \"" + kSource + "\""));
        // The alert before every prompt and at the end.
        EXPECT_EQ(run.Count("beep 0x20"), static_cast<long>(c.media.size() + 1));
        EXPECT_EQ(run.Setting(kKeyDestDrive), std::string(1, static_cast<char>(c.media.back() - 'A' + 'a')));
        EXPECT_EQ(DiskNumber, static_cast<int>(c.media.size()));
    }
}

} // namespace
