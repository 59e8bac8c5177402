#include <gtest/gtest.h>
#include <sys/mount.h>
#include <utime.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

#include "copy/copy_operation.h"
#include "dialogs/copy_dest_dlg.h"
#include "dialogs/copy_param_dlg.h"
#include "dialogs/disk_set_dlg.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/file_io.h"
#include "platform/dos/medium_lock.h"
#include "program/program_values.h"
#include "run/copy_info.h"
#include "settings/settings.h"
#include "tests/support/app_harness.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/host_file.h"
#include "tests/support/locking_process.h"
#include "tests/support/script_session.h"
#include "tests/support/temp_drives.h"
#include "tests/support/zero_crc.h"

namespace {

constexpr char kDest[] = "ｺﾋﾟｰ先の指定";
constexpr char kParam[] = "ｺﾋﾟｰﾊﾟﾗﾒｰﾀの指定";
constexpr char kPrompt[] = "コピーするディスクのセット";
constexpr char kProcessing[] = "処理中...";
constexpr char kSource[] = "C:\\DATA\\BIG.BIN";
constexpr char kPieceName[] = "BIG.BIN";
constexpr std::uint64_t kCluster = 512;
// Room for VARNO.$$$ and a piece of the given size on a virtual medium.
constexpr std::uint64_t Holding(std::uint64_t pieceBytes)
{
    return kCluster + pieceBytes;
}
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
    return test::Content(size, 12345);
}

// What the processing dialog says while it reads a finished piece back.
constexpr char kChecking[] = "書き込んだ内容を確認しています。";

std::string Progress(int disk, int overall)
{
    char text[100];
    std::snprintf(text, sizeof text, "このﾃﾞｨｽｸ: %d %%  全体: %d %%", disk, overall);
    return text;
}

std::uint32_t CrcOf(const std::string& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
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

// The record in VARNO.$$$ in the root of the drive's own directory.
CopyInfoRecord RecordOn(const test::TempDrives& drives, char letter)
{
    const std::string bytes = drives.Read(letter, "VARNO.$$$");
    EXPECT_EQ(bytes.size(), 80U);
    std::uint8_t raw[kCopyInfoBytes] = {};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), kCopyInfoBytes), raw);
    return DecodeCopyInfo(raw);
}

// The program on the scripted screen over the test's drives (started once they hold their files),
// the steps of a disk prompt and the checks of every run's end.
struct CopySession {
    explicit CopySession(std::initializer_list<test::DriveSpec> specs) : drives(specs) {}

    void Start()
    {
        h.emplace("C:\\PARVOLIN.EXE", [this](const std::string& line) {
            if (onLine) {
                onLine(line);
            }
        });
    }

    script::ScriptedUser& User() { return h->user; }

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
        // A script the program does not follow fails the row, not the whole table.
        EXPECT_NO_THROW(h->View().OnCopy());
        EXPECT_TRUE(User().Finished()) << "left: " << User().Next()->Describe();
        EXPECT_TRUE(h->screen.IsWindowEnabled(h->MainWindow()));
    }

    long Count(const std::string& line) const { return h->Count(line); }

    test::TempDrives drives;
    // Called with every line the screen records.
    std::function<void(const std::string&)> onLine;
    std::optional<test::AppHarness> h;
};

// Drives A, B and D are the media (with the capacities given, nothing for the host's room), C the
// fixed drive that holds the program, its settings file and the file to copy.
// The faults given make drive C (the file's), A or B fail as a device does.
struct CopyRun : CopySession {
    CopyRun(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b, std::optional<std::uint64_t> d,
            std::size_t size, const std::string& settings = {}, bool settingsReadOnly = false,
            const std::string& name = kPieceName, const std::vector<std::string>& sourceFaults = {},
            const std::vector<std::string>& mediumFaults = {}, const std::vector<std::string>& secondMediumFaults = {})
        : CopySession{{.letter = 'A', .capacity = a, .faults = mediumFaults},
                      {.letter = 'B', .capacity = b, .faults = secondMediumFaults},
                      {'D', "removable", d},
                      {.letter = 'C', .type = "fixed", .readOnly = settingsReadOnly, .faults = sourceFaults}},
          source(Content(size)), sourcePath(std::string("C:\\DATA\\") + name), pieceName(name)
    {
        drives.Write('C', "DATA/" + name, source);
        if (!settings.empty()) {
            drives.Write('C', "PARVOLIN.INI", settings);
        }
        const std::time_t sourceTime = dos::UnixFromDosDateTime(kSourceDate, kSourceTime);
        const utimbuf times{sourceTime, sourceTime};
        utime((drives.Root('C') / "DATA" / test::Utf8(name)).c_str(), &times);
        Start();
    }

    // The file, the destination dialog with its preselected drive A, and the confirmation.
    void Choose()
    {
        User().OpenFile(sourcePath);
        User().Click(ui::IDOK).In(kDest);
        User().AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    }

    void Run()
    {
        CopySession::Run();
        // Every way out leaves no progress dialog open.
        EXPECT_EQ(h->View().m_pProcessingDlg->GetSafeHwnd(), ui::kNoWindow);
        EXPECT_EQ(h->View().m_pDeletingDlg->GetSafeHwnd(), ui::kNoWindow);
    }

    CopyInfoRecord Record(char letter) const { return RecordOn(drives, letter); }

    // The media in the order written hold the whole set: numbered 1, 2, 3 ..., the last one
    // marked, one identity (never 0) on all of them, each record with its piece's CRC, each piece
    // with the source's date and time, and joined the pieces are the file.
    void ExpectSet(const std::string& media, const std::vector<std::size_t>& pieceSizes) const
    {
        std::string joined;
        std::vector<std::size_t> sizes;
        const std::uint32_t identity = Record(media[0]).dwSetIdentity;
        EXPECT_NE(identity, 0u);
        for (std::size_t i = 0; i < media.size(); ++i) {
            SCOPED_TRACE(std::string("medium ") + media[i]);
            const CopyInfoRecord record = Record(media[i]);
            EXPECT_EQ(record.nDiskNo, static_cast<int>(i + 1));
            EXPECT_EQ(record.nLastDisk, i + 1 == media.size() ? 1 : 0);
            EXPECT_EQ(record.nVersion, CopyInfoVersion);
            EXPECT_EQ(record.dwFileSize, source.size());
            EXPECT_EQ(record.wFileSizeHigh, 0);
            // Without recovery media the record's last word is as ever: no count of them in it, only
            // the mark of a CRC that is 0 indeed.
            const std::string raw = drives.Read(media[i], "VARNO.$$$");
            EXPECT_EQ(varno::ReadWord(reinterpret_cast<const unsigned char*>(raw.data()), varno::kFileSizeHigh),
                      record.dwPieceCrc == 0 ? varno::kZeroCrcMark : 0);
            EXPECT_EQ(record.dwSetIdentity, identity);
            EXPECT_EQ(CopyInfoFileName(record), pieceName);
            const std::string piece = drives.Read(media[i], pieceName);
            EXPECT_EQ(record.dwPieceCrc, CrcOf(piece));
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

    // The desktop notices sent, their texts in order.
    std::vector<std::string> Notices() const
    {
        return test::TextsAfter(h->screen.Transcript(), "notice \"Parvolin\" \"");
    }
    bool Shown(const std::string& line) const { return h->Shown(line); }

    std::string Setting(const char* key) const
    {
        char value[256];
        ReadSetting(kSectionCopy, key, "none", value);
        return value;
    }

    std::string source;
    std::string sourcePath;
    std::string pieceName;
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
        {"one medium with room",
         20000,
         kAmple,
         {},
         {},
         "A",
         {20000},
         {Progress(0, 40), Progress(1, 81), Progress(2, 100), kChecking}},
        // Reads of 8192, 8192 and 0 bytes: the empty read ends the copy.
        {"a multiple of the block",
         16384,
         kAmple,
         {},
         {},
         "A",
         {16384},
         {Progress(0, 50), Progress(1, 100), Progress(2, 100), kChecking}},
        {"a multiple of the block that fills the medium exactly",
         16384,
         Holding(16384),
         {},
         {},
         "A",
         {16384},
         {Progress(50, 50), Progress(100, 100), kChecking}},
        {"a medium that fills in the middle of a block",
         20000,
         Holding(10240),
         kAmple,
         {},
         "AB",
         {10240, 9760},
         {Progress(80, 40), Progress(100, 81), kChecking, Progress(0, 100), kChecking}},
        // The next medium receives the rest alone and reads nothing.
        {"the last short block does not fit",
         20000,
         Holding(16384),
         kAmple,
         {},
         "AB",
         {16384, 3616},
         {Progress(50, 40), Progress(100, 81), Progress(100, 100), kChecking, kChecking}},
        {"a medium too small for the carried rest",
         20000,
         Holding(1024),
         Holding(2048),
         kAmple,
         "ABD",
         {1024, 2048, 16928},
         {Progress(100, 40), kChecking, kChecking, Progress(0, 81), Progress(1, 100), kChecking}},
        // No room at all after the record: the first write stores nothing.
        {"a medium without room",
         20000,
         Holding(0),
         kAmple,
         {},
         "AB",
         {0, 20000},
         {Progress(100, 40), kChecking, Progress(0, 81), Progress(1, 100), kChecking}},
        {"an empty file", 0, kAmple, {}, {}, "A", {0}, {Progress(0, 100), kChecking}},
        // Its free bytes do not fit 32 bits.
        {"a medium of 64 GiB",
         20000,
         std::uint64_t{64} << 30,
         {},
         {},
         "A",
         {20000},
         {Progress(0, 40), Progress(0, 81), Progress(0, 100), kChecking}},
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
        EXPECT_EQ(run.Notices(),
                  std::vector<std::string>{std::to_string(c.media.size()) + "枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。"});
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
             r.User()
                 .AnswerMessage(ui::MB_YESNO, ui::IDNO)
                 .Expecting("ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。よろしいですか？");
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
        // Medium 1 was finished and carries its piece's CRC; the medium in hand never gets one.
        EXPECT_EQ(run.Record('A').dwPieceCrc, CrcOf(run.drives.Read('A', kPieceName)));
        if (c.secondPiece > 0) {
            run.ExpectUnmarked('B', 2, c.firstPiece, c.secondPiece);
            EXPECT_EQ(run.Record('B').dwPieceCrc, 0u);
        } else {
            EXPECT_FALSE(run.Has('B', kPieceName));
        }
        EXPECT_EQ(run.Setting(kKeyDestDrive), std::string(1, c.destDrive));
        EXPECT_EQ(run.Notices(), std::vector<std::string>{"ｺﾋﾟｰを中断しました。"});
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
        // The user takes medium 1 out of drive A once told it is still there.
        run.onLine = [&run](const std::string& line) {
            if (line.find("枚目です。") != std::string::npos) {
                std::filesystem::remove(run.drives.Root('A') / "VARNO.$$$");
                std::filesystem::remove(run.drives.Root('A') / kPieceName);
            }
        };
        run.Choose();
        run.Prompt('A', false);
        resume(run);
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("このﾒﾃﾞｨｱはｺﾋﾟｰ中のｾｯﾄの 1 枚目です。");
        run.Prompt('A', false);
        run.Run();
        const CopyInfoRecord record = run.Record('A');
        EXPECT_EQ(record.nDiskNo, 2);
        EXPECT_EQ(record.nLastDisk, 1);
        EXPECT_EQ(run.drives.Read('A', kPieceName), run.source.substr(10240));
        EXPECT_FALSE(run.Has('B', "VARNO.$$$"));
        EXPECT_EQ(run.Setting(kKeyDestDrive), "a");
    }
}

// Medium 1 left in its drive and given again at the prompt for medium 2 is known by its record:
// refused before any clearing question, and left as it was; the copy goes on with another medium.
TEST(CopyOperation, ItsOwnFinishedMediumIsRefusedAtALaterPrompt)
{
    CopyRun run(Holding(10240), kAmple, {}, 20000);
    run.Choose();
    run.Prompt('A', false);
    run.Prompt('A', false);
    run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("このﾒﾃﾞｨｱはｺﾋﾟｰ中のｾｯﾄの 1 枚目です。");
    run.Prompt('B');
    std::string firstMedium;
    run.onLine = [&run, &firstMedium](const std::string& line) {
        if (firstMedium.empty() && line.find("枚目です。") != std::string::npos) {
            firstMedium = run.drives.Read('A', "VARNO.$$$") + run.drives.Read('A', kPieceName);
        }
    };
    run.Run();
    run.ExpectSet("AB", {10240, 9760});
    EXPECT_EQ(run.drives.Read('A', "VARNO.$$$") + run.drives.Read('A', kPieceName), firstMedium);
    EXPECT_EQ(run.Count("message 0x04 \"Parvolin\" \"ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。よろしいですか？\" -> 6"),
              0);
}

// A medium that gives back other bytes than were written (here: one byte of every file read from
// drive A comes back inverted) is caught by the read-back: the user is told, the prompt asks for the
// same number again, and the same piece, from its first byte, goes onto the medium given then.
TEST(CopyOperation, APieceThatDoesNotReadBackAsWrittenIsWrittenAgain)
{
    struct Case {
        const char* name;
        std::size_t corruptAt;
        std::string media;
        std::vector<std::size_t> pieces;
    };
    const Case cases[] = {
        {"medium 1", 5000, "BD", {10240, 9760}},
        // Drive A takes medium 2: the rest carried into it must be written again too.
        {"medium 2, which begins with a carried rest", 100, "BD", {10240, 9760}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(kAmple, Holding(10240), kAmple, 20000, "[Copy]\nDelete_Check=0\n", false, kPieceName, {},
                    {"corrupt-read-at=" + std::to_string(c.corruptAt)});
        run.Choose();
        const bool firstOnA = c.corruptAt == 5000;
        run.Prompt(firstOnA ? 'A' : 'B', !firstOnA);
        if (firstOnA) {
            run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ﾄﾞﾗｲﾌﾞ[A:]の 1 枚目のﾒﾃﾞｨｱは読み戻した内容が");
            run.Prompt('B');
        }
        run.Prompt('A');
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ﾄﾞﾗｲﾌﾞ[A:]の 2 枚目のﾒﾃﾞｨｱは読み戻した内容が");
        run.Prompt('D');
        run.Run();
        run.ExpectSet(c.media, c.pieces);
    }
}

// The read-back covers the record as well as the piece, and says what went wrong: bytes that differ,
// or a medium that cannot be read back at all. Either way medium 1 is left unfinished and written
// again onto the medium given next.
TEST(CopyOperation, AMediumThatDoesNotReadBackSaysWhyAndIsWrittenAgain)
{
    struct Case {
        const char* name;
        std::size_t size;
        std::string fault;
        std::string message;
    };
    const Case cases[] = {
        // A piece of 50 bytes reads back whole; the record's CRC field (byte 74) does not.
        {"a record whose CRC field reads back changed", 50, "corrupt-read-at=74",
         "ﾄﾞﾗｲﾌﾞ[A:]の 1 枚目のﾒﾃﾞｨｱは読み戻した内容が書き込んだ内容と違います。別のﾒﾃﾞｨｱを入れてください。"},
        {"a piece whose read-back fails", 20000, "fail-read-after=1000",
         "ﾄﾞﾗｲﾌﾞ[A:]の 1 枚目のﾒﾃﾞｨｱを読み戻せません。別のﾒﾃﾞｨｱを入れてください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(kAmple, kAmple, {}, c.size, "[Copy]\nDelete_File=0\n", false, kPieceName, {}, {c.fault});
        run.Choose();
        run.Prompt('A', false);
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(c.message);
        run.Prompt('B');
        run.Run();
        run.ExpectSet("B", {c.size});
        EXPECT_EQ(run.Record('A').dwPieceCrc, 0u);
        EXPECT_FALSE(run.Record('A').bZeroCrcMarked);
    }
}

// The read-back keeps the interface alive: a Cancel pressed while medium 1 is read back (the copy's
// second pump: one after the first full block, one after the first block read back) stops the
// copy with medium 1 finished and checked, and no prompt for medium 2.
TEST(CopyOperation, ACancelDuringTheReadBackStopsTheCopyAfterThatMedium)
{
    CopyRun run(Holding(10240), kAmple, {}, 20000);
    run.Choose();
    run.Prompt('A', false);
    run.User().Click(ui::IDCANCEL).In(kProcessing).AtPump(2);
    run.Run();
    const CopyInfoRecord record = run.Record('A');
    EXPECT_EQ(record.nLastDisk, 0);
    EXPECT_EQ(record.dwPieceCrc, CrcOf(run.drives.Read('A', kPieceName)));
    EXPECT_EQ(run.ProgressTexts().back(), kChecking);
    EXPECT_FALSE(run.Has('B', "VARNO.$$$"));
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
        EXPECT_EQ(run.Count("text \"コピーするディスクのセット\" -1 \"1枚目のﾃﾞｨｽｸを指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。\""),
                  2);
        run.ExpectSet("A", {20000});
    }
}

TEST(CopyOperation, AnExistingPieceLeftInPlaceAsksForTheSameMediumAgain)
{
    CopyRun run(kAmple, kAmple, {}, 20000, "[Copy]\nDelete_File=0\n");
    run.drives.Write('A', kPieceName, "old");
    run.Choose();
    run.Prompt('A', false);
    run.User()
        .AnswerMessage(ui::MB_YESNO, ui::IDNO)
        .Expecting("ｺﾋﾟｰ先ﾌｧｲﾙ[a:BIG.BIN]はすでに存在します。上書きしますか？");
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
    run.User()
        .AnswerMessage(ui::MB_YESNO, ui::IDYES)
        .Expecting("ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。よろしいですか？");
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
    const std::string tool = test::ReadHostFile(KVT_EXE);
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
        EXPECT_EQ(run.Notices(), std::vector<std::string>{}) << "no copy ran";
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
    EXPECT_EQ(run.Notices(), std::vector<std::string>{"ｺﾋﾟｰ先ﾌｧｲﾙ[a:BIG.BIN]が作成できません。"});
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
            run.User()
                .AnswerMessage(ui::MB_YESNO, ui::IDYES)
                .Expecting("ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。よろしいですか？");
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
        if (text == kChecking) {
            continue;
        }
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

// The record holds 43 bits of the length: a file of 8 TiB is refused before any prompt, one byte
// less is copied (here stopped at its first prompt). Both are sparse files.
TEST(CopyOperation, AFileOfEightTebibytesOrMoreIsRefusedBeforeAnyMedium)
{
    for (const bool tooLong : {true, false}) {
        SCOPED_TRACE(tooLong ? "8 TiB" : "one byte less");
        CopyRun run(Holding(1024), {}, {}, 0);
        std::error_code error;
        std::filesystem::resize_file(run.drives.Root('C') / "DATA" / test::Utf8(run.pieceName),
                                     varno::kMaxFileBytes - (tooLong ? 0 : 1), error);
        if (error) {
            GTEST_SKIP() << "the file system takes no sparse file of 8 TiB: " << error.message();
        }
        run.Choose();
        if (tooLong) {
            run.User()
                .AnswerMessage(ui::MB_OK, ui::IDOK)
                .Expecting("が大きすぎます。分割できるのは8TiB未満のﾌｧｲﾙです。");
        } else {
            run.User().Click(ui::IDCANCEL).In(kPrompt);
            run.User().AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("ｺﾋﾟｰは中断されます。いいですか？");
        }
        run.Run();
        EXPECT_FALSE(std::filesystem::exists(run.drives.Root('A') / "VARNO.$$$"));
    }
}

// A sparse file of 5 GiB: every record carries the length's bits 32 to 47 beside its low 32, and the
// overall percentage counts against the whole (cut to 32 bits, 1 GiB, the first 64 MiB would show 6).
TEST(CopyOperation, AFileOfFourGibibytesAndMoreKeepsItsWholeLength)
{
    constexpr std::uint64_t kBytes = 5ull << 30;
    constexpr std::uint64_t kMedium = 64ull << 20;
    CopyRun run(Holding(kMedium), {}, {}, 0, "[Copy]\nDelete_File=0\n");
    std::filesystem::resize_file(run.drives.Root('C') / "DATA" / test::Utf8(run.pieceName), kBytes);
    run.Choose();
    run.Prompt('A', false);
    run.User().Click(ui::IDCANCEL).In(kPrompt);
    run.User().AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("ｺﾋﾟｰは中断されます。いいですか？");
    run.Run();

    const CopyInfoRecord record = run.Record('A');
    EXPECT_EQ(record.dwFileSize, 1u << 30);
    EXPECT_EQ(record.wFileSizeHigh, 1);
    EXPECT_EQ(CopyInfoFileLength(record), static_cast<std::int64_t>(kBytes));
    EXPECT_EQ(record.dwPieceCrc, CrcOf(std::string(kMedium, '\0')));
    EXPECT_EQ(record.nLastDisk, 0);
    const std::vector<int> overall = OverallPercentages(run.ProgressTexts());
    ASSERT_FALSE(overall.empty());
    EXPECT_EQ(overall.back(), 1);
}

namespace {

const std::string kSameDriveBox = "message 0x00 \"Parvolin\" \"ｺﾋﾟｰ元とｺﾋﾟｰ先に同じﾄﾞﾗｲﾌﾞは指定できません。\" -> 1";
const std::string kFirstPrompt =
    "text \"コピーするディスクのセット\" -1 \"1枚目のﾃﾞｨｽｸを指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。\"";

// Letters that overlap as they do on this host: C: (fixed) is the directory that holds every other
// drive's directory, A: and B: are media of their own and G: is a second letter on A:'s directory.
// The file to copy lies at the host path given, below C:'s directory.
struct OverlappingRun : CopySession {
    explicit OverlappingRun(const std::string& hostFile)
        : CopySession{{.letter = 'C', .type = "fixed", .root = ""},
                      {.letter = 'A'},
                      {.letter = 'B'},
                      {.letter = 'G', .root = "drive-A"}},
          source(Content(20000)), hostFile(hostFile)
    {
        std::filesystem::create_directories((drives.Base() / hostFile).parent_path());
        std::ofstream(drives.Base() / hostFile, std::ios::binary) << source;
        Start();
    }

    // The file, the destination dialog with the drive selected, and the confirmation.
    void Choose(const std::string& sourcePath, char destination)
    {
        User().OpenFile(sourcePath);
        User().Select(CCopyDestDlg::IDC_DRIVE, Entry(destination)).In(kDest);
        User().Click(ui::IDOK).In(kDest);
        User().AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    }

    std::string Read(const std::string& path) const { return test::ReadHostFile(drives.Base() / path); }
    // The whole file went to medium 1 in drive B, marked as the last.
    void ExpectWholeSetOnB() const
    {
        EXPECT_TRUE(drives.Read('B', kPieceName) == source);
        EXPECT_EQ(RecordOn(drives, 'B').nLastDisk, 1);
    }

    std::string source;
    std::string hostFile;
};

TEST(CopyOperation, ADestinationWhoseMediumHoldsTheFileIsRefusedWhateverLetterReachesIt)
{
    struct Case {
        const char* name;
        std::string hostFile;
        std::string sourcePath;
    };
    const Case cases[] = {
        {"the file in A:'s directory, reached through C:", "drive-A/BIG.BIN", "C:\\drive-A\\BIG.BIN"},
        {"the file deep below A:'s directory, reached through C:", "drive-A/SUB/DEEP/BIG.BIN",
         "C:\\DRIVE-A\\SUB\\DEEP\\BIG.BIN"},
        {"the file in A:'s directory, reached through a second letter", "drive-A/BIG.BIN", "G:\\BIG.BIN"},
    };
    for (const Case& c : cases) {
        {
            SCOPED_TRACE(std::string(c.name) + ", at the destination dialog");
            OverlappingRun run(c.hostFile);
            run.User().OpenFile(c.sourcePath);
            run.User().Click(ui::IDOK).In(kDest);
            run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("同じﾄﾞﾗｲﾌﾞ");
            run.Run();
            EXPECT_EQ(run.Count(kSameDriveBox), 1);
            EXPECT_TRUE(run.Read(c.hostFile) == run.source);
            EXPECT_FALSE(std::filesystem::exists(run.drives.Root('A') / "VARNO.$$$"));
            EXPECT_EQ(run.Count("disable \"Parvolin\""), 0);
        }
        {
            SCOPED_TRACE(std::string(c.name) + ", at a prompt: asked again, then B:");
            OverlappingRun run(c.hostFile);
            run.Choose(c.sourcePath, 'B');
            run.Prompt('A');
            run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("同じﾄﾞﾗｲﾌﾞ");
            run.Prompt('B');
            run.Run();
            EXPECT_EQ(run.Count(kSameDriveBox), 1);
            EXPECT_EQ(run.Count(kFirstPrompt), 2);
            EXPECT_TRUE(run.Read(c.hostFile) == run.source);
            EXPECT_FALSE(std::filesystem::exists(run.drives.Root('A') / "VARNO.$$$"));
            run.ExpectWholeSetOnB();
        }
    }
}

TEST(CopyOperation, AStacksNextMediumThatHoldsTheSourceIsRefusedOnceItIsIn)
{
    // The source lies in the folder of the stack's medium 2, beside a file of the user's; medium 1
    // is the stack's medium when the copy starts.
    CopySession run{{.letter = 'C', .type = "fixed", .root = ""},
                    {.letter = 'S', .type = "removable stack", .capacity = Holding(12 * 1024)}};
    const std::string source = Content(20000);
    std::filesystem::create_directories(run.drives.Root('S') / "DISK02");
    std::ofstream(run.drives.Root('S') / "DISK02" / "BIG.BIN", std::ios::binary) << source;
    std::ofstream(run.drives.Root('S') / "DISK02" / "KEEP.TXT") << "the user's";
    run.Start();
    run.User().OpenFile("C:\\DRIVE-S\\DISK02\\BIG.BIN");
    run.User().Select(CCopyDestDlg::IDC_DRIVE, Entry('S')).In(kDest);
    run.User().Click(ui::IDOK).In(kDest);
    run.User().AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    run.Prompt('S');
    run.Prompt('S');
    run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("同じﾄﾞﾗｲﾌﾞ");
    run.User().Click(ui::IDCANCEL).In(kPrompt);
    run.User().AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("ｺﾋﾟｰは中断されます。いいですか？");
    run.Run();
    EXPECT_EQ(run.Count(kSameDriveBox), 1);
    EXPECT_TRUE(test::ReadHostFile(run.drives.Root('S') / "DISK02" / "BIG.BIN") == source);
    EXPECT_EQ(test::ReadHostFile(run.drives.Root('S') / "DISK02" / "KEEP.TXT"), "the user's");
    EXPECT_FALSE(std::filesystem::exists(run.drives.Root('S') / "DISK02" / "VARNO.$$$"));
}

// Exchanges the medium in a drive as the user does: what the drive's root holds goes into the
// folder out (the medium taken out) and what the folder in holds into the root. In place, the root
// stays the same directory (a medium of the same make); otherwise the directory itself is replaced.
void ExchangeMedium(const std::filesystem::path& root, const std::filesystem::path& out,
                    const std::filesystem::path& in, bool inPlace)
{
    namespace fs = std::filesystem;
    if (!inPlace) {
        fs::rename(root, out);
        fs::rename(in, root);
        return;
    }
    fs::create_directories(out);
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        fs::rename(entry.path(), out / entry.path().filename());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(in)) {
        fs::rename(entry.path(), root / entry.path().filename());
    }
    fs::remove(in);
}

// The user puts another medium into drive A for disk 2, and while a question about that medium is
// on the screen takes it out again and puts disk 1 of this very set back, then answers Yes. The
// answer is not acted on there: the copy checks the drive again, refuses disk 1 as its own, and
// asks again; disk 2 then goes onto the other medium, the question asked about it once more.
TEST(CopyOperation, AMediumExchangedWhileAQuestionIsShownIsCheckedAgainBeforeAnythingIsWritten)
{
    const auto yes = [](const char* question) {
        return [question](CopyRun& r) { r.User().AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting(question); };
    };
    const auto both = [](std::function<void(CopyRun&)> first, std::function<void(CopyRun&)> second) {
        return [first, second](CopyRun& r) {
            first(r);
            second(r);
        };
    };
    constexpr char kClear[] = "消去します。よろしいですか？";
    constexpr char kOverwrite[] = "ｺﾋﾟｰ先ﾌｧｲﾙ[a:BIG.BIN]はすでに存在します。上書きしますか？";
    constexpr char kRecord[] = "ｺﾋﾟｰ情報ﾌｧｲﾙが存在します。";
    struct Case {
        const char* name;
        std::string settings;
        // The other medium's file and contents.
        std::string file, contents;
        bool inPlace;
        // The question shown when the exchange happens, and the questions about the other medium
        // once it is back.
        const char* question;
        std::function<void(CopyRun&)> again;
    };
    const std::string noClearing = "[Copy]\nDelete_File=0\n";
    const Case cases[] = {
        {"the clearing question, a medium of the same make", "", "OLD.TXT", "the user's", true, kClear, yes(kClear)},
        {"the clearing question, another directory", "", "OLD.TXT", "the user's", false, kClear, yes(kClear)},
        {"the overwrite question", noClearing, kPieceName, "the user's", true, kOverwrite,
         both(yes(kRecord), yes(kOverwrite))},
        {"the question about a record found", noClearing, "VARNO.$$$", std::string(80, 'x'), false, kRecord,
         yes(kRecord)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(Holding(10240), kAmple, {}, 20000, c.settings);
        const std::filesystem::path root = run.drives.Root('A');
        const std::filesystem::path disk1 = run.drives.Outside() / "disk1";
        const std::filesystem::path other = run.drives.Outside() / "other";
        std::filesystem::create_directories(other);
        std::ofstream(other / test::Utf8(c.file), std::ios::binary) << c.contents;
        bool exchanged = false;
        std::string firstMedium;
        run.onLine = [&](const std::string& line) {
            if (line.find("2枚目のﾃﾞｨｽｸを指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。") != std::string::npos) {
                if (firstMedium.empty()) {
                    firstMedium = run.drives.Read('A', "VARNO.$$$") + run.drives.Read('A', kPieceName);
                }
                ExchangeMedium(root, disk1, other, c.inPlace);
            } else if (!exchanged && line.starts_with("message ") && line.find(c.question) != std::string::npos) {
                exchanged = true;
                ExchangeMedium(root, other, disk1, c.inPlace);
            }
        };
        run.Choose();
        run.Prompt('A', false);
        run.Prompt('A', false);
        yes(c.question)(run);
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("このﾒﾃﾞｨｱはｺﾋﾟｰ中のｾｯﾄの 1 枚目です。");
        run.Prompt('A', false);
        c.again(run);
        run.Run();
        ASSERT_TRUE(exchanged);
        EXPECT_EQ(test::ReadHostFile(disk1 / "VARNO.$$$") + test::ReadHostFile(disk1 / kPieceName), firstMedium);
        const CopyInfoRecord second = run.Record('A');
        EXPECT_EQ(second.nDiskNo, 2);
        EXPECT_EQ(second.nLastDisk, 1);
        EXPECT_TRUE(test::ReadHostFile(disk1 / kPieceName) + run.drives.Read('A', kPieceName) == run.source);
        EXPECT_EQ(run.Notices(), std::vector<std::string>{"2枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。"});
    }
}

// Media 1 to count of a set of OLD.BIN (identity 77) in a stack's folders, the last one marked.
void WriteStackSet(const std::filesystem::path& stack, int count)
{
    for (int number = 1; number <= count; ++number) {
        CopyInfoRecord record{};
        std::memcpy(record.szFileName, "OLD.BIN", 7);
        record.nDiskNo = static_cast<std::int16_t>(number);
        record.nLastDisk = number == count ? 1 : 0;
        record.nVersion = CopyInfoVersion;
        record.dwFileSize = static_cast<std::uint32_t>(100 * count);
        record.dwSetIdentity = 77;
        record.dwPieceCrc = CrcOf(std::string(100, 'o'));
        std::uint8_t bytes[kCopyInfoBytes];
        EncodeCopyInfo(record, bytes);
        const std::filesystem::path disk = stack / ("DISK0" + std::to_string(number));
        std::filesystem::create_directories(disk);
        std::ofstream(disk / "VARNO.$$$", std::ios::binary).write(reinterpret_cast<const char*>(bytes), kCopyInfoBytes);
        std::ofstream(disk / "OLD.BIN", std::ios::binary) << std::string(100, 'o');
    }
}

// While the question whether to replace the stack's set is shown, the stack's disk 2 becomes a
// folder of the user's: the question is asked again about the set the stack holds now, and disk 2's
// folder is asked about before it is cleared.
TEST(CopyOperation, AStacksSetExchangedWhileTheReplaceQuestionIsShownIsAskedAboutAgain)
{
    CopySession run{{.letter = 'C', .type = "fixed"},
                    {.letter = 'S', .type = "removable stack", .capacity = Holding(12 * 1024)}};
    const std::filesystem::path stack = run.drives.Root('S');
    WriteStackSet(stack, 2);
    const std::string source = Content(20000);
    run.drives.Write('C', "DATA/BIG.BIN", source);
    bool exchanged = false;
    run.onLine = [&](const std::string& line) {
        if (!exchanged && line.find("ﾌｧｲﾙ[OLD.BIN]のｾｯﾄ (2 枚") != std::string::npos) {
            exchanged = true;
            std::filesystem::remove_all(stack / "DISK02");
            std::filesystem::create_directories(stack / "DISK02");
            std::ofstream(stack / "DISK02" / "KEEP.TXT") << "the user's";
        }
    };
    const ui::UINT question = ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2;
    run.Start();
    run.User().OpenFile("C:\\DATA\\BIG.BIN");
    run.User().Select(CCopyDestDlg::IDC_DRIVE, Entry('S')).In(kDest);
    run.User().Click(ui::IDOK).In(kDest);
    run.User().AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    run.User().AnswerMessage(question, ui::IDYES).Expecting("ﾄﾞﾗｲﾌﾞ[S:]には ﾌｧｲﾙ[OLD.BIN]のｾｯﾄ (2 枚");
    run.User().AnswerMessage(question, ui::IDYES).Expecting("ﾄﾞﾗｲﾌﾞ[S:]には ﾌｧｲﾙ[OLD.BIN]のｾｯﾄ (1 枚");
    run.Prompt('S', false);
    run.Prompt('S', false);
    run.User().AnswerMessage(ui::MB_YESNO, ui::IDNO).Expecting("「DISK02」");
    run.Run();
    EXPECT_TRUE(exchanged);
    EXPECT_EQ(test::ReadHostFile(stack / "DISK02" / "KEEP.TXT"), "the user's");
    // Disk 1 of the old set was replaced without a question, as agreed.
    const std::string first = test::ReadHostFile(stack / "DISK01" / "BIG.BIN");
    EXPECT_TRUE(!first.empty() && source.starts_with(first));
    EXPECT_FALSE(std::filesystem::exists(stack / "DISK01" / "OLD.BIN"));
}

// A one-medium copy replaces a stack's set of three: at its end the old set's disk 2 is removed, but
// not the folder of the user's put in disk 3's place while the copy ran.
TEST(CopyOperation, AReplacedSetsMediumExchangedDuringTheCopyIsNotRemovedAtItsEnd)
{
    CopySession run{{.letter = 'C', .type = "fixed"}, {.letter = 'S', .type = "removable stack"}};
    const std::filesystem::path stack = run.drives.Root('S');
    WriteStackSet(stack, 3);
    run.drives.Write('C', "DATA/BIG.BIN", Content(20000));
    run.onLine = [&](const std::string& line) {
        if (line.find("1枚目のﾃﾞｨｽｸを指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。") != std::string::npos) {
            std::filesystem::remove_all(stack / "DISK03");
            std::filesystem::create_directories(stack / "DISK03");
            std::ofstream(stack / "DISK03" / "KEEP.TXT") << "the user's";
        }
    };
    run.Start();
    run.User().OpenFile("C:\\DATA\\BIG.BIN");
    run.User().Select(CCopyDestDlg::IDC_DRIVE, Entry('S')).In(kDest);
    run.User().Click(ui::IDOK).In(kDest);
    run.User().AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
    run.User()
        .AnswerMessage(ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2, ui::IDYES)
        .Expecting("ﾌｧｲﾙ[OLD.BIN]のｾｯﾄ (3 枚");
    run.Prompt('S', false);
    run.Run();
    EXPECT_TRUE(std::filesystem::exists(stack / "DISK01" / "BIG.BIN"));
    EXPECT_FALSE(std::filesystem::exists(stack / "DISK02"));
    EXPECT_EQ(test::ReadHostFile(stack / "DISK03" / "KEEP.TXT"), "the user's");
}

TEST(CopyOperation, ASourceChangedDuringTheCopyEndsAsAFailedReadWithNoMediumMarkedLast)
{
    // When disk 2 is asked for, 16384 of the 20000 bytes have been read (10240 on disk 1, the rest
    // carried); another program then changes the file.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
    };
    const Case cases[] = {
        {"shortened below what was read", [](const auto& file) { std::filesystem::resize_file(file, 12000); }},
        {"shortened after what was read", [](const auto& file) { std::filesystem::resize_file(file, 18000); }},
        {"lengthened",
         [](const auto& file) { std::ofstream(file, std::ios::binary | std::ios::app) << Content(5000); }},
        {"rewritten in place at its length",
         [](const auto& file) {
             std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
             stream.seekp(19000);
             stream << std::string(1000, 'x');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(Holding(10240), kAmple, {}, 20000);
        const std::filesystem::path file = run.drives.Root('C') / "DATA" / kPieceName;
        run.onLine = [&](const std::string& line) {
            if (line.find("2枚目のﾃﾞｨｽｸを指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。") != std::string::npos) {
                c.change(file);
            }
        };
        run.Choose();
        run.Prompt('A', false);
        run.Prompt('B');
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ｺﾋﾟｰもとﾌｧｲﾙﾘｰﾄﾞに失敗しました。");
        run.Run();
        EXPECT_EQ(run.Count("message 0x00 \"Parvolin\" \"ｺﾋﾟｰもとﾌｧｲﾙﾘｰﾄﾞに失敗しました。\" -> 1"), 1);
        EXPECT_EQ(run.Record('A').nLastDisk, 0);
        EXPECT_EQ(run.Record('B').nLastDisk, 0);
        EXPECT_LE(run.drives.Read('B', kPieceName).size(), 9760u);
    }
}

// Another instance saves "clear, do not ask" while this copy, started with clearing off, waits for
// disk 2: the copy keeps its own options, and disk 2's file of the user's stays.
TEST(CopyOperation, SettingsAnotherInstanceSavesMidRunDoNotReachTheRun)
{
    CopyRun run(Holding(10240), kAmple, {}, 20000, "[Copy]\nDelete_File=0\n");
    run.drives.Write('B', "OLD.TXT", "the user's");
    run.onLine = [&run](const std::string& line) {
        if (line.find("2枚目のﾃﾞｨｽｸを指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。") != std::string::npos) {
            const std::filesystem::path settings = run.drives.Root('C') / "PARVOLIN.INI";
            std::ofstream(settings.string() + ".new") << "[Copy]\nDelete_File=1\nDelete_SubDir=1\nDelete_Check=0\n";
            std::filesystem::rename(settings.string() + ".new", settings);
        }
    };
    run.Choose();
    run.Prompt('A', false);
    run.Prompt('B');
    run.Run();
    EXPECT_EQ(run.drives.Read('B', "OLD.TXT"), "the user's");
    run.ExpectSet("AB", {10240, 9760});
}

TEST(CopyOperation, AFixedDriveIsNeverCleared)
{
    const std::string fixedBox =
        "message 0x00 \"Parvolin\" "
        "\"ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞは固定ﾃﾞｨｽｸです。固定ﾃﾞｨｽｸのﾌｧｲﾙは消去しません。\nｺﾋﾟｰを中止します。\" -> 1";
    struct Case {
        const char* name;
        std::string settings;
        // The media before C:, each taking 8192 bytes of the file.
        std::string mediaBefore;
    };
    const Case cases[] = {
        {"C: as medium 1, the clearing confirmed", "", ""},
        {"C: as medium 1, the clearing unconfirmed", "[Copy]\nDelete_Check=0\n", ""},
        {"C: as medium 2", "[Copy]\nDelete_Check=0\n", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(Holding(8192), {}, {}, 20000, c.settings);
        // The file to copy on a medium, B:; C: holds the program's settings and a file of the user's.
        run.drives.Write('B', kPieceName, run.source);
        run.drives.Write('C', "HOME/LETTER.TXT", "the user's");
        run.User().OpenFile("B:\\BIG.BIN");
        run.User().Select(CCopyDestDlg::IDC_DRIVE, Entry(c.mediaBefore.empty() ? 'C' : 'A')).In(kDest);
        run.User().Click(ui::IDOK).In(kDest);
        run.User().AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
        if (!c.mediaBefore.empty()) {
            run.Prompt('A', false);
        }
        run.Prompt('C');
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("固定ﾃﾞｨｽｸ");
        run.Run();
        EXPECT_EQ(run.Count(fixedBox), 1);
        EXPECT_EQ(run.drives.Read('C', "HOME/LETTER.TXT"), "the user's");
        EXPECT_TRUE(run.drives.Read('C', "DATA/BIG.BIN") == run.source);
        EXPECT_TRUE(run.Has('C', "PARVOLIN.INI"));
        EXPECT_FALSE(run.Has('C', "VARNO.$$$"));
        EXPECT_FALSE(run.Has('C', kPieceName));
        if (!c.mediaBefore.empty()) {
            run.ExpectUnmarked('A', 1, 0, 8192);
        }
        // The copy ends as when the user refuses the clearing.
        EXPECT_EQ(run.Setting(kKeyDestDrive), "c");
        EXPECT_EQ(run.h->screen.Transcript().back(), "beep 0x20");
    }
}

TEST(CopyOperation, ANameTheRecordCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        std::string fileName;
        bool refused;
    };
    const Case cases[] = {
        {"61 bytes", std::string(57, 'N') + ".BIN", true},
        // Cut at 60 bytes, the name would end inside the double-byte character.
        {"a double-byte character across the 60th byte", std::string(55, 'N') + "表.BIN", true},
        {"exactly 60 bytes", std::string(56, 'N') + ".BIN", false},
        {"exactly 60 bytes, double-byte characters among them", std::string(50, 'N') + "表表.BIN" + "NN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(kAmple, {}, {}, 20000, {}, false, c.fileName);
        run.Choose();
        if (c.refused) {
            run.User()
                .AnswerMessage(ui::MB_OK, ui::IDOK)
                .Expecting("ｺﾋﾟｰするﾌｧｲﾙの名前[" + c.fileName + "]が長すぎます。");
        } else {
            run.Prompt('A', false);
        }
        run.Run();
        if (c.refused) {
            EXPECT_TRUE(run.Shown("message 0x00 \"Parvolin\" \"ｺﾋﾟｰするﾌｧｲﾙの名前[" + c.fileName +
                                  "]が長すぎます。ﾌｧｲﾙ名は半角60文字(全角30文字)までです。\" -> 1"));
            EXPECT_TRUE(std::filesystem::is_empty(run.drives.Root('A')));
            EXPECT_EQ(run.Count("disable \"Parvolin\""), 0);
            EXPECT_EQ(run.Setting(kKeyDestDrive), "none");
        } else {
            run.ExpectSet("A", {20000});
        }
    }
}

TEST(CopyOperation, AMediumAnotherRunHoldsIsRefusedAndAskedForAgain)
{
    struct Case {
        const char* name;
        // The place through which the other run holds the medium in drive A, or a folder on it.
        const char* place;
        bool anotherProcess;
    };
    const Case cases[] = {
        {"held in this process through A:", "A:\\", false},
        {"held in this process through a second letter", "G:\\", false},
        {"held by another process", "A:\\", true},
        {"a folder on it held by a restore in this process", "A:\\OUT", false},
        {"a folder on it held by a restore in another process", "C:\\drive-A\\OUT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlappingRun run("DATA/BIG.BIN");
        std::filesystem::create_directory(run.drives.Root('A') / "OUT");
        dos::MediumLock lock;
        std::optional<test::LockingProcess> process;
        if (c.anotherProcess) {
            process.emplace(c.place);
        } else {
            ASSERT_EQ(lock.Take(c.place), dos::LockResult::Locked);
        }
        run.drives.Write('A', "THEIRS.BIN", "another run's piece");
        run.Choose("C:\\DATA\\BIG.BIN", 'A');
        run.Prompt('A');
        run.User()
            .AnswerMessage(ui::MB_OK, ui::IDOK)
            .Expecting("ﾄﾞﾗｲﾌﾞ[A:]のﾒﾃﾞｨｱには他の Parvolin が書き込んでいます。");
        run.Prompt('B');
        run.Run();
        EXPECT_EQ(run.Count(kFirstPrompt), 2);
        // Nothing of the other run's medium was cleared or written.
        EXPECT_EQ(run.drives.Read('A', "THEIRS.BIN"), "another run's piece");
        EXPECT_FALSE(std::filesystem::exists(run.drives.Root('A') / "VARNO.$$$"));
        run.ExpectWholeSetOnB();
    }
}

TEST(CopyOperation, TheCopyHoldsEachMediumFromItsPromptUntilItIsFinished)
{
    CopyRun run(Holding(10240), kAmple, {}, 20000, "[Copy]\nDelete_File=0\n");
    std::vector<std::string> seen;
    const auto probe = [&seen](char letter) {
        dos::MediumLock lock;
        const char root[] = {letter, ':', '\\', '\0'};
        seen.push_back(std::string(1, letter) + (lock.Take(root) == dos::LockResult::Busy ? " busy" : " free"));
    };
    int prompts = 0;
    run.onLine = [&](const std::string& line) {
        if (line == std::string("create dialog 102 \"") + kProcessing + "\"") {
            probe(prompts == 1 ? 'A' : 'B');
        } else if (line == "create dialog 1537 \"ディスクのセット\"" && ++prompts == 2) {
            probe('A');
        }
    };
    run.Choose();
    run.Prompt('A', false);
    run.Prompt('B');
    run.Run();
    probe('B');
    EXPECT_EQ(seen, (std::vector<std::string>{"A busy", "A free", "B busy", "B free"}));
    run.ExpectSet("AB", {10240, 9760});
}

TEST(CopyOperation, AFailingDeviceEndsTheCopyWithItsMessageAndMarksNothing)
{
    struct Case {
        const char* name;
        std::vector<std::string> sourceFaults;
        std::vector<std::string> mediumFaults;
        std::string message;
        // The bytes of the file on medium 1 at the end.
        std::size_t piece;
    };
    const Case cases[] = {
        // Twelve blocks of 8192 bytes; the thirteenth read gets 1696 bytes, then the device fails.
        {"a read of the file that fails after 100,000 bytes",
         {"fail-read-after=100000"},
         {},
         "ｺﾋﾟｰもとﾌｧｲﾙﾘｰﾄﾞに失敗しました。",
         98304},
        // The first block's write stores 5000 bytes, then the device fails: not a full medium.
        {"an I/O error after a partial write",
         {},
         {"fail-write-after=5000"},
         "ｺﾋﾟｰ先ﾌｧｲﾙの書き込みに失敗しました。",
         5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(kAmple, kAmple, {}, 200000, "[Copy]\nDelete_File=0\n", false, kPieceName, c.sourceFaults,
                    c.mediumFaults);
        run.Choose();
        run.Prompt('A', false);
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(c.message);
        run.Run();
        EXPECT_TRUE(run.Shown("message 0x00 \"Parvolin\" \"" + c.message + "\" -> 1"));
        EXPECT_EQ(run.Notices(), std::vector<std::string>{c.message});
        run.ExpectUnmarked('A', 1, 0, c.piece);
        EXPECT_FALSE(run.Has('B', "VARNO.$$$"));
        // A failed block ends the copy without saving the drive.
        EXPECT_EQ(run.Setting(kKeyDestDrive), "none");
    }
}

// A device fault while the rest of a block carried from a full medium is written onto the next
// one ends the copy as the same fault inside a block does: with the write failure as its notice.
// Another program fills the medium (a real file system of 512 KiB) after the copy's first block
// was taken: the bytes gathered for it are refused when they are handed over, and the copy ends
// with the write failure, saying that the medium filled up meanwhile and the copy must be run again.
TEST(CopyOperation, AMediumAnotherProgramFillsMeanwhileEndsTheCopySayingSo)
{
    CopyRun run({}, kAmple, {}, 200000, "[Copy]\nDelete_File=0\n");
    const std::filesystem::path root = run.drives.Root('A');
    if (mount("tmpfs", root.c_str(), "tmpfs", 0, "size=512k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    bool filled = false;
    run.onLine = [&](const std::string& line) {
        if (!filled && line.starts_with(std::string("text \"") + kProcessing + "\" 132 \"このﾃﾞｨｽｸ")) {
            filled = true;
            std::ofstream filler(root / "FILLER", std::ios::binary);
            const std::string chunk(4096, 'f');
            while (filler.write(chunk.data(), static_cast<long>(chunk.size())) && filler.flush()) {
            }
        }
    };
    const std::string message =
        "ｺﾋﾟｰ先ﾌｧｲﾙの書き込みに失敗しました。\nｺﾋﾟｰの途中でﾒﾃﾞｨｱがいっぱいになりました。ｺﾋﾟｰをやり直してください。";
    run.Choose();
    run.Prompt('A', false);
    run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(message);
    run.Run();
    EXPECT_TRUE(filled);
    EXPECT_EQ(run.Count("message 0x00 \"Parvolin\" \"" + message + "\" -> 1"), 1);
    EXPECT_EQ(run.Notices(), std::vector<std::string>{message});
    EXPECT_EQ(run.Record('A').nLastDisk, 0);
    EXPECT_EQ(run.Record('A').dwPieceCrc, 0u);
    run.h.reset();
    EXPECT_EQ(umount2(root.c_str(), MNT_DETACH), 0) << std::strerror(errno);
}

TEST(CopyOperation, AFailedWriteOfTheCarriedRestEndsAsAFailedBlockDoes)
{
    // Medium 1 is full within the second block: the block's rest goes on to medium 2, whose record
    // (80 bytes) is written and whose piece stores 100 bytes of the rest, then fails.
    CopyRun run(Holding(12000), kAmple, {}, 20000, "[Copy]\nDelete_File=0\n", false, kPieceName, {}, {},
                {"fail-write-after=100"});
    run.Choose();
    run.Prompt('A', false);
    run.Prompt('B');
    run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ｺﾋﾟｰ先ﾌｧｲﾙの書き込みに失敗しました。");
    run.Run();
    EXPECT_EQ(run.Notices(), std::vector<std::string>{"ｺﾋﾟｰ先ﾌｧｲﾙの書き込みに失敗しました。"});
    const std::string first = run.drives.Read('A', kPieceName);
    EXPECT_EQ(run.Record('A').dwPieceCrc, CrcOf(first));
    run.ExpectUnmarked('B', 2, first.size(), 100);
    EXPECT_EQ(run.Record('B').dwPieceCrc, 0u);
    EXPECT_EQ(run.Setting(kKeyDestDrive), "none");
}

// A piece whose CRC-32 is 0 indeed is recorded as such, marked so that no reader takes its medium
// for one the copy never finished.
TEST(CopyOperation, APieceWhoseCrcIsZeroIsMarkedAsRecorded)
{
    CopyRun run(kAmple, kAmple, {}, 19996, "[Copy]\nDelete_File=0\n");
    run.source = test::WithZeroCrc(run.source);
    run.drives.Write('C', "DATA/" + run.pieceName, run.source);
    const std::time_t sourceTime = dos::UnixFromDosDateTime(kSourceDate, kSourceTime);
    const utimbuf times{sourceTime, sourceTime};
    utime((run.drives.Root('C') / "DATA" / run.pieceName).c_str(), &times);
    run.Choose();
    run.Prompt('A', false);
    run.Run();
    run.ExpectSet("A", {20000});
    EXPECT_EQ(run.Record('A').dwPieceCrc, 0u);
    EXPECT_TRUE(run.Record('A').bZeroCrcMarked);
    EXPECT_EQ(static_cast<unsigned char>(run.drives.Read('A', "VARNO.$$$")[79]) & 0x80, 0x80);
}

TEST(CopyOperation, AMediumWhoseFilesCannotBeClosedIsNeverTakenForWritten)
{
    // The record is the first file closed on the medium: the copy stops there.
    CopyRun run(kAmple, kAmple, {}, 20000, "[Copy]\nDelete_File=0\n", false, kPieceName, {}, {"fail-close"});
    run.Choose();
    run.Prompt('A', false);
    run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ｺﾋﾟｰ情報ﾌｧｲﾙがｸﾛｰｽﾞできません。");
    run.Run();
    EXPECT_FALSE(run.Has('A', kPieceName));
    EXPECT_EQ(run.Setting(kKeyDestDrive), "a");
}

TEST(CopyOperation, APieceThatCannotBeClosedEndsTheCopyWithNothingMarked)
{
    struct Case {
        const char* name;
        std::uint64_t capacity;
        // What the copy writes of the medium's state afterwards: the destination drive is saved by
        // the common ending only.
        const char* savedDrive;
    };
    // The record (80 bytes) closes; the piece, written past the count, does not.
    const Case cases[] = {
        {"a medium that is full", Holding(12000), "none"},
        {"the medium with the file's end", kAmple, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(c.capacity, kAmple, {}, 20000, "[Copy]\nDelete_File=0\n", false, kPieceName, {},
                    {"fail-close-after=100"});
        run.Choose();
        run.Prompt('A', false);
        run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ｺﾋﾟｰ先ﾌｧｲﾙの書き込みに失敗しました。");
        run.Run();
        EXPECT_TRUE(run.Shown("message 0x00 \"Parvolin\" \"ｺﾋﾟｰ先ﾌｧｲﾙの書き込みに失敗しました。\" -> 1"));
        run.ExpectUnmarked('A', 1, 0, run.drives.Read('A', kPieceName).size());
        EXPECT_FALSE(run.Has('B', "VARNO.$$$"));
        EXPECT_EQ(run.Setting(kKeyDestDrive), c.savedDrive);
    }
}

TEST(CopyOperation, APieceNameThatSharesItsFileWithAnotherNameNeverWritesIntoIt)
{
    struct Case {
        const char* name;
        // The file below C: that A:BIG.BIN is a second name of.
        std::string linked;
        std::string linkedContent;
        bool created;
    };
    const Case cases[] = {
        {"a file of the user's", "HOME/KEEP.BIN", "the user's own bytes", true},
        // The file being copied is open for reading: its other name cannot be emptied.
        {"the file being copied", "DATA/BIG.BIN", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRun run(kAmple, {}, {}, 20000, "[Copy]\nDelete_File=0\n");
        if (!c.linkedContent.empty()) {
            run.drives.Write('C', c.linked, c.linkedContent);
        }
        const std::string before = run.drives.Read('C', c.linked);
        std::filesystem::create_hard_link(run.drives.Root('C') / c.linked, run.drives.Root('A') / kPieceName);
        run.Choose();
        run.Prompt('A', false);
        run.User()
            .AnswerMessage(ui::MB_YESNO, ui::IDYES)
            .Expecting("ｺﾋﾟｰ先ﾌｧｲﾙ[a:BIG.BIN]はすでに存在します。上書きしますか？");
        if (!c.created) {
            run.User().AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ｺﾋﾟｰ先ﾌｧｲﾙ[a:BIG.BIN]が作成できません。");
        }
        run.Run();
        EXPECT_TRUE(run.drives.Read('C', c.linked) == before);
        if (c.created) {
            run.ExpectSet("A", {20000});
        } else {
            EXPECT_EQ(run.Record('A').nLastDisk, 0);
        }
    }
}

} // namespace

namespace {

// The record a run left on the drive, when it left a whole one.
std::optional<CopyInfoRecord> WholeRecordOn(const test::TempDrives& drives, char letter)
{
    const std::filesystem::path path = drives.Root(letter) / "VARNO.$$$";
    if (!std::filesystem::exists(path)) {
        return std::nullopt;
    }
    const std::string bytes = test::ReadHostFile(path);
    if (bytes.size() != static_cast<std::size_t>(kCopyInfoBytes)) {
        return std::nullopt;
    }
    std::uint8_t raw[kCopyInfoBytes];
    std::copy_n(bytes.begin(), kCopyInfoBytes, raw);
    return DecodeCopyInfo(raw);
}

// The user of a sweep: OK at each prompt (medium 1 on A, then B), OK to every message, Yes to a
// question about a medium asked for again; nothing else.
void AnswerWhateverComes(script::ScriptedUser& user, const std::string& shown, int& prompts)
{
    if (shown == std::string("the program waits in \"") + kPrompt + "\"") {
        ++prompts;
        user.Select(CDiskSetDlg::IDC_DRIVE, Entry(prompts == 1 ? 'A' : 'B')).In(kPrompt);
        user.Click(ui::IDOK).In(kPrompt);
        return;
    }
    const std::optional<ui::UINT> buttons = test::ShownMessageButtons(shown);
    if (buttons == ui::MB_OK) {
        user.AnswerMessage(ui::MB_OK, ui::IDOK);
    } else if (buttons == ui::MB_YESNO) {
        user.AnswerMessage(ui::MB_YESNO, ui::IDYES);
    }
}

class CopyFaultSweep : public testing::TestWithParam<test::FaultSeam> {};

// A 20000-byte file over medium 1 (10240 bytes of piece) and medium 2 (a carried rest of 6144
// bytes, then 3616), with a read, write or close fault moved across every block and piece boundary:
// each run ends with one notice and, when it did not complete, exactly one message; no medium is
// marked last unless the media marked with this set's identity join to the file; a completed run
// has one; the main window is enabled again (CopyRun::Run).
TEST_P(CopyFaultSweep, NoFaultLeavesAMediumMarkedLastUnlessTheSetJoinsToTheFile)
{
    const test::FaultSeam& seam = GetParam();
    for (const std::string& word : test::FaultWordsAcross(seam)) {
        const std::vector<std::string> fault{word};
        SCOPED_TRACE(fault[0]);
        const std::vector<std::string> none;
        CopyRun run(Holding(10240), kAmple, {}, 20000, "[Copy]\nDelete_File=0\nRestore_Copy=0\n", false, kPieceName,
                    seam.drive == 'C' ? fault : none, seam.drive == 'A' ? fault : none,
                    seam.drive == 'B' ? fault : none);
        int prompts = 0;
        run.User().Improvise([&prompts](script::ScriptedUser& user, const std::string& shown) {
            AnswerWhateverComes(user, shown, prompts);
        });
        run.Choose();
        run.Run();
        EXPECT_LE(prompts, 2);

        const std::vector<std::string> notices = run.Notices();
        ASSERT_EQ(notices.size(), 1u);
        const bool done = notices[0].ends_with("ﾒﾃﾞｨｱにｺﾋﾟｰしました。");
        // Every message box but the confirmation before the first prompt.
        const long messages = std::ranges::count_if(run.h->screen.Transcript(), [](const std::string& line) {
            return line.starts_with("message ") && line.find("実行していいですか？") == std::string::npos;
        });
        EXPECT_EQ(messages, done ? 0 : 1);

        std::vector<std::optional<CopyInfoRecord>> records{WholeRecordOn(run.drives, 'A'),
                                                           WholeRecordOn(run.drives, 'B')};
        bool markedLast = false;
        bool crcsRecorded = true;
        std::string joined;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::optional<CopyInfoRecord>& record = records[i];
            if (!record || record->nDiskNo != static_cast<int>(i + 1)) {
                break;
            }
            const std::string piece = run.drives.Read("AB"[i], kPieceName);
            crcsRecorded = crcsRecorded && record->dwPieceCrc == CrcOf(piece);
            joined += piece;
            if (record->nLastDisk == 1) {
                markedLast = true;
                break;
            }
        }
        for (const std::optional<CopyInfoRecord>& record : records) {
            if (record && record->nLastDisk == 1) {
                EXPECT_TRUE(markedLast) << "a medium is marked last without every medium before it";
            }
        }
        if (markedLast) {
            EXPECT_TRUE(joined == run.source) << "a medium is marked last, but the set is not the file";
            EXPECT_TRUE(crcsRecorded) << "a medium of a set marked finished lacks its piece's CRC";
        }
        EXPECT_EQ(markedLast, done);
    }
}

INSTANTIATE_TEST_SUITE_P(Seams, CopyFaultSweep,
                         testing::Values(test::FaultSeam{"fail-read-after", 'C', {0, 8192, 16384, 20000}},
                                         // The record's 80 bytes come first on each medium, through a
                                         // handle of their own.
                                         test::FaultSeam{"fail-write-after", 'A', {0, 80, 8192, 10240}},
                                         test::FaultSeam{"fail-write-after", 'B', {0, 80, 6144, 9760}},
                                         test::FaultSeam{"fail-close-after", 'A', {0, 80, 8192, 10240}},
                                         test::FaultSeam{"fail-close-after", 'B', {0, 80, 6144, 9760}}),
                         test::SeamName);

} // namespace
