#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/program_values.h"
#include "copy/copy_info.h"
#include "copy/copy_operation.h"
#include "dialogs/copy_dest_dlg.h"
#include "dialogs/copy_param_dlg.h"
#include "dialogs/disk_set_dlg.h"
#include "platform/dos/dos_time.h"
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
            std::size_t size, const std::string& settings = {}, bool settingsReadOnly = false,
            const std::string& name = kPieceName)
        : drives{{'A', "removable", a}, {'B', "removable", b}, {'D', "removable", d},
                 {'C', "fixed", std::nullopt, settingsReadOnly}},
          source(Content(size)), sourcePath(std::string("C:\\DATA\\") + name), pieceName(name)
    {
        drives.Write('C', "DATA/" + name, source);
        if (!settings.empty()) {
            drives.Write('C', "PARVOLIN.INI", settings);
        }
        const std::time_t sourceTime = dos::UnixFromDosDateTime(kSourceDate, kSourceTime);
        const utimbuf times{sourceTime, sourceTime};
        utime((drives.Root('C') / "DATA" / test::Utf8(name)).c_str(), &times);
        h.emplace("C:\\PARVOLIN.EXE");
    }

    script::ScriptedUser& User() { return h->user; }

    // The file, the destination dialog with its preselected drive A, and the confirmation.
    void Choose()
    {
        User().OpenFile(sourcePath);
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
            EXPECT_EQ(CopyInfoFileName(record), pieceName);
            const std::string piece = drives.Read(media[i], pieceName);
            sizes.push_back(piece.size());
            joined += piece;
            EXPECT_EQ(DateOf(std::string(1, media[i]) + ":\\" + pieceName), (Dated{kSourceDate, kSourceTime}));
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

    // The record of a medium that a stopped run left unmarked, and its piece: the bytes of the
    // file from offset on.
    void ExpectUnmarked(char letter, int number, std::size_t offset, std::size_t pieceBytes) const
    {
        SCOPED_TRACE(std::string("medium ") + letter);
        const CopyInfoRecord record = Record(letter);
        EXPECT_EQ(record.nDiskNo, number);
        EXPECT_EQ(record.nLastDisk, 0);
        EXPECT_EQ(drives.Read(letter, pieceName), source.substr(offset, pieceBytes));
    }
    bool Has(char letter, const std::string& name) const { return std::filesystem::exists(drives.Root(letter) / name); }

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
    std::string sourcePath;
    std::string pieceName;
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
        // Its free bytes do not fit 32 bits.
        {"a medium of 64 GiB", 20000, std::uint64_t{64} << 30, {}, {}, "A", {20000},
         {Progress(0, 40), Progress(0, 81), Progress(0, 100)}},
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
        EXPECT_EQ(run.Count("disable \"Parvolin\""), 1);
        EXPECT_EQ(run.Setting(kKeyDestDrive), std::string(1, static_cast<char>(c.media.back() - 'A' + 'a')));
        EXPECT_EQ(DiskNumber, static_cast<int>(c.media.size()));
    }
}

TEST(CopyOperation, AStoppedRunKeepsWhatItWroteAndMarksNothing)
{
    struct Case {
        const char* name;
        std::string settings;
        std::function<void(CopyRun&)> setUp;
        std::function<void(CopyRun&)> secondPrompt;
        std::size_t firstPiece, secondPiece;
        char destDrive;
    };
    const std::string noClearing = "[Copy]\nDelete_File=0\n";
    const Case cases[] = {
        // The rest of 8192 bytes and one more block reach medium 2 before the cancel is seen.
        {"Cancel in the processing dialog during medium 2", noClearing, [](CopyRun&) {},
         [](CopyRun& r) {
             r.Prompt('B');
             r.User().Click(ui::IDCANCEL).In(kProcessing).AtPump(1);
         },
         8192, 16384, 'b'},
        {"Yes to stopping at the prompt for medium 2", noClearing, [](CopyRun&) {},
         [](CopyRun& r) {
             r.User().Select(CDiskSetDlg::IDC_DRIVE, "[-b-]").In(kPrompt);
             r.User().Click(ui::IDCANCEL).In(kPrompt);
             r.User().AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("ｺﾋﾟｰは中断されます。いいですか？");
         },
         8192, 0, 'a'},
        {"No to clearing medium 2", "", [](CopyRun& r) { r.drives.Write('B', "OLD.TXT", "old"); },
         [](CopyRun& r) {
             r.Prompt('B');
             r.User().AnswerMessage(ui::MB_YESNO, ui::IDNO).Expecting("ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。よろしいですか？");
         },
         8192, 0, 'b'},
        {"No to replacing the record of medium 2", noClearing,
         [](CopyRun& r) { r.drives.Write('B', "VARNO.$$$", std::string(80, 'x')); },
         [](CopyRun& r) {
             r.Prompt('B');
             r.User().AnswerMessage(ui::MB_YESNO, ui::IDNO).Expecting("ｺﾋﾟｰ情報ﾌｧｲﾙが存在します。");
         },
         8192, 0, 'b'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(Holding(8192), kAmple, {}, 40960, c.settings);
        c.setUp(run);
        run.Choose();
        run.Prompt('A', false);
        c.secondPrompt(run);
        run.Run();
        run.ExpectUnmarked('A', 1, 0, c.firstPiece);
        if (c.secondPiece > 0) {
            run.ExpectUnmarked('B', 2, c.firstPiece, c.secondPiece);
        } else {
            EXPECT_FALSE(run.Has('B', kPieceName));
        }
        EXPECT_EQ(run.Setting(kKeyDestDrive), std::string(1, c.destDrive));
        // The common ending sounds the alert.
        EXPECT_EQ(run.h->screen.Transcript().back(), "beep 0x20");
    }
}

TEST(CopyOperation, APromptCancelledAndResumedGoesOnWithTheDriveOfTheLastOk)
{
    const auto resume = [](CopyRun& r) {
        r.User().Select(CDiskSetDlg::IDC_DRIVE, "[-b-]").In(kPrompt);
        r.User().Click(ui::IDCANCEL).In(kPrompt);
        r.User().AnswerMessage(ui::MB_YESNO, ui::IDNO).Expecting("ｺﾋﾟｰは中断されます。いいですか？");
    };
    {
        SCOPED_TRACE("at the first prompt: the drive chosen for the copy");
        CopyRun run(kAmple, kAmple, {}, 20000);
        run.Choose();
        resume(run);
        run.Run();
        run.ExpectSet("A", {20000});
        EXPECT_FALSE(run.Has('B', "VARNO.$$$"));
    }
    {
        SCOPED_TRACE("at the prompt for medium 2: the drive of medium 1");
        CopyRun run(Holding(10240), kAmple, {}, 20000, "[Copy]\nDelete_File=0\n");
        run.Choose();
        run.Prompt('A', false);
        resume(run);
        // The medium in drive A was not exchanged: its record and its piece are replaced.
        run.User().AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("ｺﾋﾟｰ情報ﾌｧｲﾙが存在します。");
        run.User().AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("ｺﾋﾟｰ先ﾌｧｲﾙ[a:BIG.BIN]はすでに存在します。上書きしますか？");
        run.Run();
        const CopyInfoRecord record = run.Record('A');
        EXPECT_EQ(record.nDiskNo, 2);
        EXPECT_EQ(record.nLastDisk, 1);
        EXPECT_EQ(run.drives.Read('A', kPieceName), run.source.substr(10240));
        EXPECT_FALSE(run.Has('B', "VARNO.$$$"));
        EXPECT_EQ(run.Setting(kKeyDestDrive), "a");
    }
}

TEST(CopyOperation, TheSourcesDriveIsRefusedAsADestination)
{
    const std::string refusal = "message 0x00 \"Parvolin\" \"ｺﾋﾟｰ元とｺﾋﾟｰ先に同じﾄﾞﾗｲﾌﾞは指定できません。\" -> 1";
    {
        SCOPED_TRACE("in the destination dialog: the command ends");
        CopyRun run(kAmple, {}, {}, 20000);
        run.User().OpenFile(kSource);
        run.User().Select(CCopyDestDlg::IDC_DRIVE, "[-c-]").In(kDest);
        run.User().Click(ui::IDOK).In(kDest);
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK);
        run.Run();
        EXPECT_TRUE(run.Shown(refusal));
        EXPECT_FALSE(run.Has('A', "VARNO.$$$"));
        EXPECT_EQ(run.Setting(kKeyDestDrive), "none");
        // The options chosen were stored all the same.
        EXPECT_EQ(run.Setting(kKeyDeleteFile), "1");
        EXPECT_EQ(run.Count("disable \"Parvolin\""), 0);
    }
    {
        SCOPED_TRACE("in a prompt: the same medium is asked for again");
        CopyRun run(kAmple, {}, {}, 20000);
        run.Choose();
        run.Prompt('C');
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK);
        run.Prompt('A', false);
        run.Run();
        EXPECT_TRUE(run.Shown(refusal));
        EXPECT_EQ(run.Count("text \"コピーするディスクのセット\" -1 \"1枚目のﾃﾞｨｽｸを指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。\""), 2);
        run.ExpectSet("A", {20000});
    }
}

TEST(CopyOperation, AnExistingPieceLeftInPlaceAsksForTheSameMediumAgain)
{
    CopyRun run(kAmple, kAmple, {}, 20000, "[Copy]\nDelete_File=0\n");
    run.drives.Write('A', kPieceName, "old");
    run.Choose();
    run.Prompt('A', false);
    run.User().AnswerMessage(ui::MB_YESNO, ui::IDNO).Expecting("ｺﾋﾟｰ先ﾌｧｲﾙ[a:BIG.BIN]はすでに存在します。上書きしますか？");
    run.Prompt('B');
    run.Run();
    EXPECT_EQ(run.drives.Read('A', kPieceName), "old");
    // The refused medium keeps the record written before the question.
    EXPECT_EQ(run.Record('A').nDiskNo, 1);
    EXPECT_EQ(run.Record('A').nLastDisk, 0);
    run.ExpectSet("B", {20000});
}

TEST(CopyOperation, OptionsRespecifiedAtAPromptHoldFromThatMediumOn)
{
    CopyRun run(Holding(10240) + kCluster, kAmple, {}, 20000, "[Copy]\nDelete_File=0\nDelete_Check=0\n");
    run.drives.Write('A', "OLD.TXT", "old");
    run.drives.Write('B', "OLD.TXT", "old");
    run.Choose();
    run.Prompt('A', false);
    run.User().Click(CDiskSetDlg::IDC_RESPECIFY).In(kPrompt);
    run.User().Check(CCopyParamDlg::IDC_DELETE_FILE, true).In(kParam);
    run.User().Check(CCopyParamDlg::IDC_DELETE_CHECK, true).In(kParam);
    run.User().Select(CCopyParamDlg::IDC_DRIVE, "[-b-]").In(kParam);
    run.User().Click(ui::IDOK).In(kParam);
    run.User().Click(ui::IDOK).In(kPrompt);
    run.User().AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。よろしいですか？");
    run.Run();
    EXPECT_TRUE(run.Has('A', "OLD.TXT"));
    EXPECT_FALSE(run.Has('B', "OLD.TXT"));
    EXPECT_EQ(run.Count("destroy \"削除中...\""), 1);
    run.ExpectSet("AB", {10240, 9760});
    EXPECT_EQ(run.Setting(kKeyDeleteFile), "1");
}

TEST(CopyOperation, AFailedSettingsWriteLeavesTheOptionsTheUserChoseInForce)
{
    // The file says: clear every medium. The user says: do not; the file cannot take it.
    CopyRun run(kAmple, {}, {}, 20000, "[Copy]\nDelete_File=1\nDelete_Check=1\n", true);
    run.drives.Write('A', "OLD.TXT", "old");
    run.User().OpenFile(kSource);
    run.User().Check(CCopyDestDlg::IDC_DELETE_FILE, false).In(kDest);
    run.User().Click(ui::IDOK).In(kDest);
    for (int i = 0; i < 4; ++i) {
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("INIファイル書き込みエラーです。");
    }
    run.User().AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    run.Prompt('A', false);
    // DestDrive at the end.
    run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("INIファイル書き込みエラーです。");
    run.Run();
    EXPECT_TRUE(run.Has('A', "OLD.TXT"));
    run.ExpectSet("A", {20000});
}

TEST(CopyOperation, TheRestoreToolGoesToTheFirstMediumOnlyBeforeThePiece)
{
    std::ifstream toolFile(KVT_EXE, std::ios::binary);
    const std::string tool{std::istreambuf_iterator<char>(toolFile), {}};
    ASSERT_FALSE(tool.empty());
    const std::uint64_t toolRoom = (tool.size() + kCluster - 1) / kCluster * kCluster;
    const std::string settings = "[Copy]\nDelete_File=0\nRestore_Copy=1\n";
    {
        SCOPED_TRACE("installed");
        CopyRun run(Holding(10240) + toolRoom, kAmple, {}, 20000, settings);
        // This test program carries the tool as PARVOLIN.EXE does.
        std::filesystem::copy_file("/proc/self/exe", run.drives.Root('C') / "PARVOLIN.EXE");
        run.Choose();
        run.Prompt('A', false);
        run.Prompt('B');
        run.Run();
        EXPECT_TRUE(run.drives.Read('A', "KVT.EXE") == tool);
        EXPECT_FALSE(run.Has('B', "KVT.EXE"));
        // The piece had only the room that the tool left.
        run.ExpectSet("AB", {10240, 9760});
    }
    {
        SCOPED_TRACE("the program file is missing");
        CopyRun run(kAmple, {}, {}, 20000, settings);
        run.Choose();
        run.Prompt('A', false);
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("PARVOLIN.EXE]がｵｰﾌﾟﾝできません。");
        run.Run();
        run.ExpectUnmarked('A', 1, 0, 0);
        EXPECT_EQ(run.Setting(kKeyDestDrive), "a");
    }
}

TEST(CopyOperation, EndingBeforeTheFirstPromptWritesNothingButTheChosenOptions)
{
    struct Case {
        const char* name;
        std::function<void(script::ScriptedUser&)> script;
        const char* deleteFileStored;
    };
    const Case cases[] = {
        {"the file dialog cancelled", [](script::ScriptedUser& u) { u.CancelFileDialog(script::Step::Kind::OpenFile); },
         "none"},
        {"the destination dialog cancelled",
         [](script::ScriptedUser& u) {
             u.OpenFile(kSource);
             u.Click(ui::IDCANCEL).In(kDest);
         },
         "none"},
        {"the confirmation cancelled",
         [](script::ScriptedUser& u) {
             u.OpenFile(kSource);
             u.Check(CCopyDestDlg::IDC_DELETE_FILE, false).In(kDest);
             u.Click(ui::IDOK).In(kDest);
             u.AnswerMessage(ui::MB_OKCANCEL, ui::IDCANCEL)
                 .Expecting("ｺﾋﾟｰするﾌｧｲﾙ\n[C:\\DATA\\BIG.BIN]\n\nｺﾋﾟｰ先のﾄﾞﾗｲﾌﾞ\n[A:]\n\n実行していいですか？");
         },
         "0"},
        {"a file that cannot be opened",
         [](script::ScriptedUser& u) {
             u.OpenFile("C:\\DATA\\NONE.BIN");
             u.Click(ui::IDOK).In(kDest);
             u.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK);
             u.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ｺﾋﾟｰするﾌｧｲﾙ[C:\\DATA\\NONE.BIN]がｵｰﾌﾟﾝできません。");
         },
         "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(kAmple, {}, {}, 20000);
        c.script(run.User());
        run.Run();
        EXPECT_TRUE(std::filesystem::is_empty(run.drives.Root('A')));
        EXPECT_EQ(run.Setting(kKeyDestDrive), "none");
        EXPECT_EQ(run.Setting(kKeyDeleteFile), c.deleteFileStored);
        EXPECT_EQ(run.Count("disable \"Parvolin\""), 0);
        EXPECT_EQ(run.Count("beep 0x20"), 0);
    }
}

TEST(CopyOperation, APieceThatCannotBeCreatedEndsTheCopyWithoutSavingTheDrive)
{
    CopyRun run(kAmple, {}, {}, 20000, "[Copy]\nDelete_File=0\n");
    // A directory of the piece's name: no file to open, and none can be created.
    std::filesystem::create_directory(run.drives.Root('A') / kPieceName);
    run.Choose();
    run.Prompt('A', false);
    run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ｺﾋﾟｰ先ﾌｧｲﾙ[a:BIG.BIN]が作成できません。");
    run.Run();
    EXPECT_EQ(run.Record('A').nLastDisk, 0);
    EXPECT_EQ(run.Setting(kKeyDestDrive), "none");
    EXPECT_EQ(run.h->screen.Transcript().back().rfind("message 0x00", 0), 0U);
}

TEST(CopyOperation, WithoutProgressDialogsTheCopyStopsAsCancelled)
{
    for (const bool holdsFiles : {true, false}) {
        SCOPED_TRACE(holdsFiles ? "the clearing stops at once" : "the writing stops before the first block");
        CopyRun run(kAmple, {}, {}, 20000);
        if (holdsFiles) {
            run.drives.Write('A', "OLD.TXT", "old");
        }
        run.Choose();
        run.Prompt('A', false);
        if (holdsFiles) {
            run.User().AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。よろしいですか？");
        }
        RunCopy(nullptr, nullptr);
        EXPECT_TRUE(run.User().Finished());
        if (holdsFiles) {
            EXPECT_EQ(run.drives.Read('A', "OLD.TXT"), "old");
            EXPECT_FALSE(run.Has('A', "VARNO.$$$"));
        } else {
            run.ExpectUnmarked('A', 1, 0, 0);
        }
        EXPECT_EQ(run.Setting(kKeyDestDrive), "a");
        EXPECT_TRUE(run.h->screen.IsWindowEnabled(run.h->MainWindow()));
    }
}

TEST(CopyOperation, ABareNameWithDoubleByteCharactersIsNotCut)
{
    // The second bytes of "ソ" and "表" are 0x5C, the byte of the backslash.
    CopyRun run(kAmple, {}, {}, 20000, {}, false, "ソ表.BIN");
    run.Choose();
    run.Prompt('A', false);
    run.Run();
    run.ExpectSet("A", {20000});
}

} // namespace

namespace {

// The overall percentage of every progress text, in order.
std::vector<int> OverallPercentages(const std::vector<std::string>& texts)
{
    std::vector<int> overall;
    for (const std::string& text : texts) {
        const std::string label = "全体: ";
        const std::size_t at = text.find(label);
        overall.push_back(at == std::string::npos ? -1 : std::stoi(text.substr(at + label.size())));
    }
    return overall;
}

} // namespace

// More than 32767 blocks: the overall percentage keeps counting past 256 MiB and reaches 100 only
// with the file's last block. The file is sparse, so the test reads zeros without storing them.
TEST(CopyOperation, TheOverallPercentageOfAFileOverTwoHundredFiftySixMebibytesCountsToTheEnd)
{
    constexpr std::uint64_t kBytes = 300ull << 20;
    CopyRun run(kBytes + (1 << 20), {}, {}, 0);
    std::filesystem::resize_file(run.drives.Root('C') / "DATA" / test::Utf8(run.pieceName), kBytes);
    run.Choose();
    run.Prompt('A', false);
    run.Run();

    EXPECT_EQ(std::filesystem::file_size(run.drives.Root('A') / test::Utf8(run.pieceName)), kBytes);
    EXPECT_EQ(run.Record('A').nLastDisk, 1);
    const std::vector<int> overall = OverallPercentages(run.ProgressTexts());
    ASSERT_FALSE(overall.empty());
    EXPECT_TRUE(std::ranges::is_sorted(overall));
    EXPECT_EQ(overall.back(), 100);
    EXPECT_EQ(std::ranges::count(overall, 100), 1) << "100 was shown before the end";
    EXPECT_GE(std::ranges::count_if(overall, [](int value) { return value > 85 && value < 100; }), 10);
}
