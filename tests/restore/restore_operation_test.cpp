#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "app/pvl_view.h"
#include "dialogs/progress_messages.h"
#include "dialogs/restore_src_dlg.h"
#include "format/piece_crc.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/medium_lock.h"
#include "platform/ui/services.h"
#include "program/program_values.h"
#include "run/copy_info.h"
#include "tests/support/app_harness.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/host_file.h"
#include "tests/support/locking_process.h"
#include "tests/support/recovery_media.h"
#include "tests/support/script_session.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

// One medium of a set as the copy leaves it: the record and the piece under the record's name.
struct Medium {
    std::string name = "NAME.EXT";
    std::int16_t diskNo = 1;
    std::uint16_t last = 0;
    std::int16_t version = CopyInfoVersion;
    // The whole length; bits 32 to 42 go to the record's high field.
    std::uint64_t total = 0;
    std::uint32_t identity = 0;
    std::string piece;
    // The piece's host file name; empty: the name with a drive prefix skipped.
    std::string pieceFile;
    bool hasRecord = true;
    std::time_t stamp = 0;
    // The CRC the record holds, when it is not the piece's own (a piece damaged after the copy).
    std::optional<std::uint32_t> recordedCrc = std::nullopt;
    // A recovery medium: VARNO.REC's bytes, and the piece (RECOVERY.DAT) in `piece`.
    std::string recoveryRecord = {};
    // The set's recovery media for each group, as a data medium's record counts them.
    std::uint8_t recoveryCount = 0;
};

std::string Content(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// A set of the content in pieces of the given sizes, the last one marked; each piece stamped with
// a time of its own, two hours apart.
std::vector<Medium> MakeSet(const std::string& content, std::initializer_list<std::size_t> sizes,
                            const std::string& name = "NAME.EXT")
{
    std::vector<Medium> set;
    std::size_t offset = 0;
    for (const std::size_t size : sizes) {
        Medium medium;
        medium.name = name;
        medium.diskNo = static_cast<std::int16_t>(set.size() + 1);
        medium.total = static_cast<std::uint32_t>(content.size());
        medium.piece = content.substr(offset, size);
        medium.stamp = dos::UnixFromDosDateTime(static_cast<std::uint16_t>((21 << 9) | (3 << 5) | 14),
                                                static_cast<std::uint16_t>((set.size() * 2 + 1) << 11 | 30 << 5 | 4));
        offset += size;
        set.push_back(medium);
    }
    set.back().last = 1;
    return set;
}

std::time_t ModificationTime(const fs::path& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mtime : 0;
}

std::string Box(int type, const std::string& text, int answer)
{
    return "message 0x0" + std::to_string(type) + " \"Parvolin\" \"" + text + "\" -> " + std::to_string(answer);
}

const std::string kBeep = "beep 0x20";

// The whole program on the scripted screen with drives A and B (removable, the media), C (fixed,
// the program and the destination C:\OUT), F (a fixed drive of 5000 bytes), G (a second letter on
// A:'s directory) and E (fixed, failing as the faults given say). The media of a set go into their
// drives as the user would put them in: the next one from the queue each time the restore asks for
// a medium and each time the user answers Retry.
struct RestoreHarness {
    explicit RestoreHarness(const std::vector<std::string>& mediumFaults = {},
                            const std::vector<std::string>& destinationFaults = {},
                            const std::vector<test::DriveSpec>& moreDrives = {})
        : drives_(Drives(mediumFaults, destinationFaults, moreDrives))
    {
        fs::create_directories(drives_.Root('C') / "OUT");
    }

    static std::vector<test::DriveSpec> Drives(const std::vector<std::string>& mediumFaults,
                                               const std::vector<std::string>& destinationFaults,
                                               const std::vector<test::DriveSpec>& moreDrives)
    {
        std::vector<test::DriveSpec> drives{{.letter = 'A', .faults = mediumFaults},
                                            {'B'},
                                            {'C', "fixed"},
                                            {'F', "fixed", 5000},
                                            {.letter = 'G', .root = "drive-A"},
                                            {.letter = 'E', .type = "fixed", .faults = destinationFaults}};
        drives.insert(drives.end(), moreDrives.begin(), moreDrives.end());
        return drives;
    }

    CPvlView& View() const { return program_.View(); }

    // The medium put in when the restore next asks for one (or at the next Retry); nothing: the
    // drive keeps what it holds.
    void ThenInsert(std::optional<Medium> medium, char drive = 'A') { inserts_.push_back({drive, std::move(medium)}); }
    void ThenInsertSet(const std::vector<Medium>& set)
    {
        for (const Medium& medium : set) {
            ThenInsert(medium);
        }
    }

    // The medium into the drive's root, or into a folder below it (a stack's medium).
    void Insert(char drive, const Medium& medium, const std::string& folder = "")
    {
        const std::string prefix = folder.empty() ? "" : folder + "/";
        fs::create_directories(drives_.Root(drive) / folder);
        for (const auto& entry : fs::directory_iterator(drives_.Root(drive) / folder)) {
            fs::remove_all(entry.path());
        }
        if (!medium.recoveryRecord.empty()) {
            drives_.Write(drive, prefix + "VARNO.REC", medium.recoveryRecord);
            drives_.Write(drive, prefix + "RECOVERY.DAT", medium.piece);
            const fs::path host = drives_.Root(drive) / folder / "RECOVERY.DAT";
            const timespec times[2] = {{medium.stamp, 0}, {medium.stamp, 0}};
            utimensat(AT_FDCWD, host.c_str(), times, 0);
            return;
        }
        if (medium.hasRecord) {
            CopyInfoRecord record{};
            std::memcpy(record.szFileName, medium.name.data(), std::min<std::size_t>(medium.name.size(), 60));
            record.nDiskNo = medium.diskNo;
            record.nLastDisk = medium.last;
            record.nVersion = medium.version;
            record.dwFileSize = static_cast<std::uint32_t>(medium.total);
            record.wFileSizeHigh = static_cast<std::uint16_t>(medium.total >> 32);
            record.dwSetIdentity = medium.identity;
            record.nRecoveryCount = medium.recoveryCount;
            // The copy records every piece's CRC in a set with identity.
            if (medium.identity != 0) {
                record.dwPieceCrc = medium.recordedCrc.value_or(
                    UpdatePieceCrc(0, medium.piece.data(), static_cast<std::int64_t>(medium.piece.size())));
                record.bZeroCrcMarked = record.dwPieceCrc == 0;
            }
            std::uint8_t bytes[kCopyInfoBytes];
            EncodeCopyInfo(record, bytes);
            drives_.Write(drive, prefix + "VARNO.$$$",
                          std::string(reinterpret_cast<const char*>(bytes), kCopyInfoBytes));
        }
        std::string file = medium.pieceFile;
        if (file.empty()) {
            file = medium.name.size() > 1 && medium.name[1] == ':' ? medium.name.substr(2) : medium.name;
        }
        if (!file.empty() && file != "-") {
            drives_.Write(drive, prefix + file, medium.piece);
            const fs::path host = drives_.Root(drive) / folder / test::Utf8(file);
            const timespec times[2] = {{medium.stamp, 0}, {medium.stamp, 0}};
            utimensat(AT_FDCWD, host.c_str(), times, 0);
        }
    }

    void OnLine(const std::string& line)
    {
        const bool prompt = line == "create dialog 104 \"復元もとの指定\"" && ++sourceDialogs_ > 1;
        const bool retry = line.starts_with("message 0x05") && line.ends_with("-> 4");
        if (prompt) {
            ++prompts_;
        }
        if (onLine_) {
            onLine_(line);
        }
        if ((prompt || retry) && !inserts_.empty()) {
            auto [drive, medium] = inserts_.front();
            inserts_.pop_front();
            if (medium) {
                Insert(drive, *medium);
            }
        }
    }

    // The user's start: OK on the preselected source drive, then the directory.
    void Start(const std::string& directory = "C:\\OUT")
    {
        user_.Click(ui::IDOK).In("復元もとの指定");
        user_.ChooseDirectory(directory);
    }
    void SetMedium() { user_.Click(ui::IDOK).In("復元メディアのセット"); }
    void CancelMedium() { user_.Click(ui::IDCANCEL).In("復元メディアのセット"); }

    // Beeps and message boxes, in order.
    std::vector<std::string> Signals() const
    {
        std::vector<std::string> lines;
        std::ranges::copy_if(program_.screen.Transcript(), std::back_inserter(lines), [](const std::string& line) {
            return line.starts_with("beep ") || line.starts_with("message ");
        });
        return lines;
    }

    // The progress texts shown, in order.
    std::vector<std::string> Progress() const
    {
        const std::string prefix = "text \"処理中...\" 132 \"";
        std::vector<std::string> texts;
        for (const std::string& line : program_.screen.Transcript()) {
            if (line.starts_with(prefix)) {
                texts.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
            }
        }
        return texts;
    }

    // The desktop notices sent, their texts in order.
    std::vector<std::string> Notices() const
    {
        return test::TextsAfter(program_.screen.Transcript(), "notice \"Parvolin\" \"");
    }
    bool Shown(const std::string& line) const { return program_.Shown(line); }

    // What holds after every run: the main window is enabled, the processing dialog has no window,
    // the script is used up.
    void ExpectIdle() const
    {
        EXPECT_TRUE(program_.screen.IsWindowEnabled(program_.MainWindow()));
        EXPECT_EQ(View().m_pProcessingDlg->GetSafeHwnd(), ui::kNoWindow);
        EXPECT_TRUE(user_.Finished());
    }

    std::string Output(const std::string& path = "OUT/NAME.EXT") const { return drives_.Read('C', path); }
    bool OutputExists(const std::string& path = "OUT/NAME.EXT") const
    {
        return fs::exists(drives_.Root('C') / test::Utf8(path));
    }
    std::time_t OutputTime(const std::string& path = "OUT/NAME.EXT") const
    {
        return ModificationTime(drives_.Root('C') / test::Utf8(path));
    }

    test::TempDrives drives_;
    std::deque<std::pair<char, std::optional<Medium>>> inserts_;
    // Called with every transcript line as it is recorded.
    std::function<void(const std::string&)> onLine_;
    int sourceDialogs_ = 0;
    int prompts_ = 0;
    test::AppHarness program_{"C:\\PARVOLIN.EXE", [this](const std::string& line) { OnLine(line); }};
    script::ScriptedUser& user_ = program_.user;
};

TEST(Restore, JoinsASetIntoTheChosenDirectoryWithTheLastPiecesDateAndTime)
{
    struct Case {
        const char* name;
        std::size_t size;
        std::initializer_list<std::size_t> pieces;
        std::string recordName = "NAME.EXT";
        std::string directory = "C:\\OUT";
        std::string output = "OUT/NAME.EXT";
        std::string piecePath = "A:NAME.EXT";
        // The progress texts in order; empty: not checked here.
        std::vector<std::string> progress = {};
    };
    const Case cases[] = {
        {"one medium",
         5000,
         {5000},
         "NAME.EXT",
         "C:\\OUT",
         "OUT/NAME.EXT",
         "A:NAME.EXT",
         {"このﾃﾞｨｽｸ: 40 %", "このﾃﾞｨｽｸ: 40 %  全体: 40 %", "このﾃﾞｨｽｸ: 81 %  全体: 40 %",
          "このﾃﾞｨｽｸ: 81 %  全体: 81 %", "このﾃﾞｨｽｸ: 100 %  全体: 81 %", "このﾃﾞｨｽｸ: 100 %  全体: 100 %"}},
        {"a 3000-byte piece",
         3000,
         {3000},
         "NAME.EXT",
         "C:\\OUT",
         "OUT/NAME.EXT",
         "A:NAME.EXT",
         {"このﾃﾞｨｽｸ: 68 %", "このﾃﾞｨｽｸ: 68 %  全体: 68 %", "このﾃﾞｨｽｸ: 100 %  全体: 68 %",
          "このﾃﾞｨｽｸ: 100 %  全体: 100 %"}},
        // The last read returns nothing; the empty block counts and changes no percentage.
        {"an exact multiple of the block",
         4096,
         {4096},
         "NAME.EXT",
         "C:\\OUT",
         "OUT/NAME.EXT",
         "A:NAME.EXT",
         {"このﾃﾞｨｽｸ: 50 %", "このﾃﾞｨｽｸ: 50 %  全体: 50 %", "このﾃﾞｨｽｸ: 100 %  全体: 50 %",
          "このﾃﾞｨｽｸ: 100 %  全体: 100 %"}},
        // The second piece's single block leaves both percentages at 100: nothing is rewritten.
        {"two media",
         3100,
         {3000, 100},
         "NAME.EXT",
         "C:\\OUT",
         "OUT/NAME.EXT",
         "A:NAME.EXT",
         {"このﾃﾞｨｽｸ: 68 %", "このﾃﾞｨｽｸ: 68 %  全体: 66 %", "このﾃﾞｨｽｸ: 100 %  全体: 66 %",
          "このﾃﾞｨｽｸ: 100 %  全体: 100 %"}},
        {"three media with an empty piece", 6000, {2500, 0, 3500}},
        {"the root of drive C", 3000, {3000}, "NAME.EXT", "C:\\", "NAME.EXT"},
        {"a drive prefix in the record", 3000, {3000}, "B:NAME.EXT", "C:\\OUT", "OUT/NAME.EXT", "A:NAME.EXT"},
        {"a name whose second byte is a backslash's",
         3000,
         {1000, 2000},
         "表.TXT",
         "C:\\OUT",
         "OUT/表.TXT",
         "A:表.TXT"},
        {"a name of the field's full 60 bytes",
         300,
         {300},
         std::string(56, 'N') + ".EXT",
         "C:\\OUT",
         "OUT/" + std::string(56, 'N') + ".EXT",
         "A:" + std::string(56, 'N') + ".EXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHarness h;
        const std::string content = Content(c.size, 7);
        const std::vector<Medium> set = MakeSet(content, c.pieces, c.recordName);
        h.ThenInsertSet(set);
        h.Start(c.directory);
        for (std::size_t i = 0; i < set.size(); ++i) {
            h.SetMedium();
        }
        h.View().OnRestore();

        EXPECT_EQ(h.Output(c.output), content);
        EXPECT_EQ(h.OutputTime(c.output), set.back().stamp);
        if (!c.progress.empty()) {
            EXPECT_EQ(h.Progress(), c.progress);
        }
        EXPECT_TRUE(h.Shown("text \"処理中...\" 131 \"" + c.piecePath + "\""));
        // A beep before every prompt and one at the end; no message.
        EXPECT_EQ(h.Signals(), std::vector<std::string>(set.size() + 1, kBeep));
        EXPECT_TRUE(h.Shown("disable \"Parvolin\""));
        EXPECT_EQ(DiskNumber, 0);
        EXPECT_EQ(CurrentDrive, 'a');
        EXPECT_NE(h.drives_.Read('C', "PARVOLIN.INI").find("SourceDrive=a"), std::string::npos);
        h.ExpectIdle();
    }
}

// A set of a file of 5 GiB: the overall percentage counts against all 48 bits of the length (cut
// to 32 bits, 1 GiB, medium 1's 64 MiB would show 6 %).
TEST(Restore, TheOverallPercentageCountsAgainstTheWholeLengthOfFourGibibytesAndMore)
{
    RestoreHarness h;
    Medium first = MakeSet(std::string(64 << 20, '\0'), {64 << 20})[0];
    first.last = 0;
    first.total = 5ull << 30;
    first.identity = 7;
    h.ThenInsert(first);
    h.Start();
    h.SetMedium();
    h.CancelMedium();
    h.View().OnRestore();
    const std::vector<std::string> progress = h.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "このﾃﾞｨｽｸ: 100 %  全体: 1 %");
    EXPECT_EQ(h.Output().size(), 64u << 20);
    h.ExpectIdle();
}

const std::string kSameDrive = "ｺﾋﾟｰ元とｺﾋﾟｰ先に同じﾄﾞﾗｲﾌﾞは指定できません。";
const std::string kNewer =
    "退避されたﾃﾞｰﾀは本ﾊﾞｰｼﾞｮﾝより新しいものです。\nこのまま実行すると正しくﾃﾞｰﾀを復元できないかもしれません。\n処理を"
    "続けますか？";
const std::string kOrder = "ﾃﾞｨｽｸの順番が違います。";
const std::string kFull = "ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞがいっぱいです。";
const std::string kBadName = "ｺﾋﾟｰ情報ﾌｧｲﾙのﾌｧｲﾙ名が正しくありません。";

// Nine thousand bytes in three pieces of 3000, the third medium the last.
const std::string kContent = Content(9000, 3);
std::vector<Medium> NineThousand()
{
    return MakeSet(kContent, {3000, 3000, 3000});
}

Medium WithIdentity(Medium medium, std::uint32_t identity)
{
    medium.identity = identity;
    return medium;
}

Medium WithVersion(Medium medium, std::int16_t version)
{
    medium.version = version;
    return medium;
}

TEST(Restore, EveryWayARunEndsKeepsWhatWasWrittenAndLeavesTheProgramIdle)
{
    using Play = std::function<void(RestoreHarness&)>;
    const std::vector<Medium> set = NineThousand();
    const Medium pieceMissing = [&] {
        Medium medium = set[0];
        medium.pieceFile = "-";
        return medium;
    }();
    const Medium noRecord = [] {
        Medium medium;
        medium.hasRecord = false;
        medium.pieceFile = "-";
        return medium;
    }();
    struct Case {
        const char* name;
        Play play;
        std::vector<std::string> signals;
        // What C:\OUT\NAME.EXT holds at the end; nothing: it does not exist.
        std::optional<std::string> output;
        int prompts;
        // The set was restored to its end: the output has the last piece's date and time.
        bool finished = false;
    };
    const Case cases[] = {
        {"Cancel at the source dialog",
         [](RestoreHarness& h) { h.user_.Click(ui::IDCANCEL).In("復元もとの指定"); },
         {},
         std::nullopt,
         0},
        {"Cancel at the directory chooser",
         [](RestoreHarness& h) {
             h.user_.Click(ui::IDOK).In("復元もとの指定");
             h.user_.CancelFileDialog(script::Step::Kind::Directory);
         },
         {},
         std::nullopt,
         0},
        {"the destination on the source drive",
         [](RestoreHarness& h) {
             h.Start("a:\\work");
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK);
         },
         {Box(0, kSameDrive, 1)},
         std::nullopt,
         0},
        {"Cancel at the prompt for medium 3",
         [&](RestoreHarness& h) {
             h.ThenInsert(set[0]);
             h.ThenInsert(set[1]);
             h.Start();
             h.SetMedium();
             h.SetMedium();
             h.CancelMedium();
         },
         {kBeep, kBeep, kBeep, kBeep},
         kContent.substr(0, 6000),
         3},
        {"no medium marked as the last",
         [&](RestoreHarness& h) {
             for (Medium medium : set) {
                 medium.last = 0;
                 h.ThenInsert(medium);
             }
             h.Start();
             h.SetMedium();
             h.SetMedium();
             h.SetMedium();
             h.CancelMedium();
         },
         {kBeep, kBeep, kBeep, kBeep, kBeep},
         kContent,
         4},
        {"no record on medium 2",
         [&](RestoreHarness& h) {
             h.ThenInsert(set[0]);
             h.ThenInsert(noRecord);
             h.Start();
             h.SetMedium();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK);
         },
         {kBeep, kBeep, Box(0, "ｺﾋﾟｰ情報ﾌｧｲﾙがｵｰﾌﾟﾝできません。", 1), kBeep},
         kContent.substr(0, 3000),
         2},
        {"a newer version answered No",
         [&](RestoreHarness& h) {
             h.ThenInsert(WithVersion(set[0], 112));
             h.Start();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDNO);
         },
         {kBeep, Box(4, kNewer, 7), kBeep},
         std::nullopt,
         1},
        {"the wrong medium, Retry without and with the right one",
         [&](RestoreHarness& h) {
             h.ThenInsert(set[1]);
             h.ThenInsert(std::nullopt);
             h.ThenInsert(set[0]);
             h.ThenInsert(set[1]);
             h.ThenInsert(set[2]);
             h.Start();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_RETRYCANCEL, ui::IDRETRY);
             h.user_.AnswerMessage(ui::MB_RETRYCANCEL, ui::IDRETRY);
             h.SetMedium();
             h.SetMedium();
         },
         {kBeep, kBeep, Box(5, kOrder, 4), kBeep, Box(5, kOrder, 4), kBeep, kBeep, kBeep},
         kContent,
         3,
         true},
        // Medium 2 of another set is one out of order: the user exchanges it and retries.
        {"another set's medium, exchanged before Retry",
         [&](RestoreHarness& h) {
             h.ThenInsert(WithIdentity(set[0], 7));
             h.ThenInsert(WithIdentity(set[1], 8));
             h.ThenInsert(WithIdentity(set[1], 7));
             h.ThenInsert(WithIdentity(set[2], 7));
             h.Start();
             h.SetMedium();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_RETRYCANCEL, ui::IDRETRY);
             h.SetMedium();
         },
         {kBeep, kBeep, kBeep, Box(5, "このﾃﾞｨｽｸは別のｾｯﾄのものです。", 4), kBeep, kBeep},
         kContent,
         3,
         true},
        {"the wrong medium and Cancel",
         [&](RestoreHarness& h) {
             h.ThenInsert(set[1]);
             h.Start();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_RETRYCANCEL, ui::IDCANCEL);
         },
         {kBeep, kBeep, Box(5, kOrder, 2), kBeep},
         std::nullopt,
         1},
        {"a newer version on every medium, asked again after a Retry",
         [&](RestoreHarness& h) {
             h.ThenInsert(WithVersion(set[1], 112));
             h.ThenInsert(WithVersion(set[0], 112));
             h.ThenInsert(WithVersion(set[1], 112));
             h.ThenInsert(WithVersion(set[2], 112));
             h.Start();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES);
             h.user_.AnswerMessage(ui::MB_RETRYCANCEL, ui::IDRETRY);
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES);
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES);
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES);
         },
         {kBeep, Box(4, kNewer, 6), kBeep, Box(5, kOrder, 4), Box(4, kNewer, 6), kBeep, Box(4, kNewer, 6), kBeep,
          Box(4, kNewer, 6), kBeep},
         kContent,
         3,
         true},
        {"versions 111, 0 and negative",
         [&](RestoreHarness& h) {
             h.ThenInsert(WithVersion(set[0], 111));
             h.ThenInsert(WithVersion(set[1], 0));
             h.ThenInsert(WithVersion(set[2], -32768));
             h.Start();
             h.SetMedium();
             h.SetMedium();
             h.SetMedium();
         },
         {kBeep, kBeep, kBeep, kBeep},
         kContent,
         3,
         true},
        {"the output exists and No",
         [&](RestoreHarness& h) {
             h.drives_.Write('C', "OUT/NAME.EXT", "old contents");
             h.ThenInsert(set[0]);
             h.Start();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDNO);
         },
         {kBeep, kBeep, Box(4, "ｺﾋﾟｰ先ﾌｧｲﾙ[C:\\OUT\\NAME.EXT]はすでに存在します。上書きしますか？", 7), kBeep},
         "old contents",
         1},
        {"the output exists and Yes",
         [&](RestoreHarness& h) {
             h.drives_.Write('C', "OUT/NAME.EXT", std::string(20000, 'x'));
             h.ThenInsertSet(set);
             h.Start();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES);
             h.SetMedium();
             h.SetMedium();
         },
         {kBeep, kBeep, Box(4, "ｺﾋﾟｰ先ﾌｧｲﾙ[C:\\OUT\\NAME.EXT]はすでに存在します。上書きしますか？", 6), kBeep, kBeep,
          kBeep},
         kContent,
         3,
         true},
        {"the output cannot be created",
         [&](RestoreHarness& h) {
             h.ThenInsert(set[0]);
             h.Start("C:\\NOSUCH");
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK);
         },
         {kBeep, kBeep, Box(0, "ｺﾋﾟｰ先ﾌｧｲﾙ[C:\\NOSUCH\\NAME.EXT]が作成できません。", 1), kBeep},
         std::nullopt,
         1},
        {"the piece is missing",
         [&](RestoreHarness& h) {
             h.ThenInsert(pieceMissing);
             h.Start();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK);
         },
         {kBeep, kBeep, Box(0, "ｺﾋﾟｰもとﾌｧｲﾙ[A:NAME.EXT]がｵｰﾌﾟﾝできません。", 1), kBeep},
         "",
         1},
        {"Cancel in the processing dialog in the middle of a piece",
         [&](RestoreHarness& h) {
             h.ThenInsertSet(MakeSet(kContent, {9000}));
             h.Start();
             h.SetMedium();
             h.user_.Click(ui::IDCANCEL).In("処理中...").AtPump(2);
         },
         {kBeep, kBeep},
         kContent.substr(0, 4096),
         1},
        {"the processing dialog cancelled while the prompt for medium 2 is open",
         [&](RestoreHarness& h) {
             // The click as a screen that leaves the processing dialog usable beside the prompt
             // posts it; the prompt, owned by the processing dialog, goes with it.
             h.onLine_ = [&h](const std::string& line) {
                 if (line == "show \"復元メディアのセット\"" && h.prompts_ == 2) {
                     ui::PostMessage(h.View().m_pProcessingDlg->GetSafeHwnd(), ui::WM_COMMAND, ui::IDCANCEL,
                                     ui::BN_CLICKED);
                 }
             };
             h.ThenInsertSet(set);
             h.Start();
             h.SetMedium();
         },
         {kBeep, kBeep, kBeep},
         kContent.substr(0, 3000),
         2},
        {"the processing dialog's window gone while a question for medium 2 is open",
         [&](RestoreHarness& h) {
             h.onLine_ = [&h](const std::string& line) {
                 if (line.starts_with("message 0x04")) {
                     h.View().m_pProcessingDlg->DestroyWindow();
                 }
             };
             h.ThenInsert(set[0]);
             h.ThenInsert(WithVersion(set[1], 112));
             h.Start();
             h.SetMedium();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES);
         },
         {kBeep, kBeep, Box(4, kNewer, 6), kBeep},
         kContent.substr(0, 3000),
         2},
        {"the destination's drive picked at a prompt",
         [&](RestoreHarness& h) {
             h.ThenInsert(set[0]);
             h.ThenInsert(std::nullopt);
             h.ThenInsert(set[1]);
             h.ThenInsert(set[2]);
             h.Start();
             h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-c-]").In("復元メディアのセット");
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK);
             h.SetMedium();
             h.SetMedium();
             h.SetMedium();
         },
         {kBeep, Box(0, kSameDrive, 1), kBeep, kBeep, kBeep, kBeep},
         kContent,
         4,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHarness h;
        c.play(h);
        h.View().OnRestore();
        EXPECT_EQ(h.Signals(), c.signals);
        if (c.output) {
            EXPECT_EQ(h.Output(), *c.output);
        } else {
            EXPECT_FALSE(h.OutputExists());
        }
        EXPECT_EQ(h.prompts_, c.prompts);
        EXPECT_EQ(h.Shown("disable \"Parvolin\""), c.prompts > 0);
        // Only the last piece of a finished set gives its date and time.
        EXPECT_EQ(h.OutputTime() == set.back().stamp, c.finished);
        // A run that asked for a medium ends with one notice; one that did not, with none.
        std::vector<std::string> notices;
        if (c.prompts > 0) {
            notices.push_back(c.finished ? "ﾌｧｲﾙ[C:\\OUT\\NAME.EXT]を復元しました。" : "復元を中断しました。");
        }
        EXPECT_EQ(h.Notices(), notices);
        h.ExpectIdle();
    }
}

TEST(Restore, TheSourceDriveIsSavedOnceChosenWhateverFollows)
{
    struct Case {
        const char* name;
        std::function<void(RestoreHarness&)> play;
        const char* saved;
    };
    const Case cases[] = {
        {"Cancel at the source dialog", [](RestoreHarness& h) { h.user_.Click(ui::IDCANCEL).In("復元もとの指定"); },
         ""},
        {"Cancel at the directory chooser",
         [](RestoreHarness& h) {
             h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-b-]").In("復元もとの指定");
             h.user_.Click(ui::IDOK).In("復元もとの指定");
             h.user_.CancelFileDialog(script::Step::Kind::Directory);
         },
         "[Rest]\nSourceDrive=b\n"},
        {"the same drive",
         [](RestoreHarness& h) {
             h.Start("a:\\work");
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(kSameDrive);
         },
         "[Rest]\nSourceDrive=a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHarness h;
        c.play(h);
        h.View().OnRestore();
        EXPECT_EQ(h.drives_.Read('C', "PARVOLIN.INI"), c.saved);
        h.ExpectIdle();
    }
}

TEST(Restore, ADrivePickedAtAPromptIsTheOneReadFromButOnlyTheSourceDialogsDriveIsSaved)
{
    RestoreHarness h;
    const std::vector<Medium> set = NineThousand();
    h.ThenInsert(set[0], 'A');
    h.ThenInsert(set[1], 'B');
    h.ThenInsert(set[2], 'B');
    h.Start();
    h.SetMedium();
    h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-b-]").In("復元メディアのセット");
    h.SetMedium();
    // The third prompt preselects the source dialog's drive again: the user picks B: once more.
    h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-b-]").In("復元メディアのセット");
    h.SetMedium();
    h.View().OnRestore();
    EXPECT_EQ(h.Output(), kContent);
    EXPECT_TRUE(h.Shown("text \"処理中...\" 131 \"B:NAME.EXT\""));
    EXPECT_EQ(CurrentDrive, 'b');
    EXPECT_EQ(h.drives_.Read('C', "PARVOLIN.INI"), "[Rest]\nSourceDrive=a\n");
    h.ExpectIdle();
}

TEST(Restore, AFullDestinationEndsTheRunAtOnceWithOneMessage)
{
    RestoreHarness h;
    const std::string content = Content(9000, 5);
    h.ThenInsertSet(MakeSet(content, {8000, 1000}));
    h.Start("F:\\");
    h.SetMedium();
    h.user_.AnswerMessage(ui::MB_OK, ui::IDOK);
    h.View().OnRestore();
    // F: holds 5000 bytes in clusters of 512: the third block comes up short.
    EXPECT_EQ(h.drives_.Read('F', "NAME.EXT"), content.substr(0, 4608));
    EXPECT_EQ(h.Signals(), (std::vector<std::string>{kBeep, kBeep, Box(0, kFull, 1)}));
    EXPECT_EQ(h.prompts_, 1);
    h.ExpectIdle();
}

TEST(Restore, AnOutputPathLongerThanThePlatformTakesIsRefusedNeverCut)
{
    struct Case {
        std::size_t directoryName;
        std::string message;
    };
    // "C:\" + the directory + "\NAME.EXT": 255 characters with a name of 243.
    const std::string fits = "C:\\" + std::string(243, 'D') + "\\NAME.EXT";
    const Case cases[] = {
        {244, "ｺﾋﾟｰ先ﾌｧｲﾙのﾊﾟｽが長すぎます。"},
        {246, "ｺﾋﾟｰ先ﾌｧｲﾙのﾊﾟｽが長すぎます。"},
        // The longest path is taken whole; that directory does not exist, so it is not created.
        {243, "ｺﾋﾟｰ先ﾌｧｲﾙ[" + fits + "]が作成できません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directoryName);
        RestoreHarness h;
        h.ThenInsertSet(NineThousand());
        h.Start("C:\\" + std::string(c.directoryName, 'D'));
        h.SetMedium();
        h.user_.AnswerMessage(ui::MB_OK, ui::IDOK);
        h.View().OnRestore();
        EXPECT_EQ(h.Signals(), (std::vector<std::string>{kBeep, kBeep, Box(0, c.message, 1), kBeep}));
        h.ExpectIdle();
    }
}

TEST(Restore, ARecordNameThatIsNotABareFileNameIsRefused)
{
    const char* const names[] = {"",           ".",  "..",   "..\\SECRET.TXT", "SUB\\X.TXT", "SUB/X.TXT",
                                 "\\ROOT.TXT", "B:", "B:..", "C:\\X.TXT",      "A:B:X.TXT"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        RestoreHarness h;
        std::vector<Medium> set = MakeSet(kContent, {9000}, name);
        set[0].pieceFile = "-";
        h.ThenInsertSet(set);
        h.Start();
        h.SetMedium();
        h.user_.AnswerMessage(ui::MB_OK, ui::IDOK);
        h.View().OnRestore();
        EXPECT_EQ(h.Signals(), (std::vector<std::string>{kBeep, kBeep, Box(0, kBadName, 1), kBeep}));
        EXPECT_TRUE(fs::is_empty(h.drives_.Root('C') / "OUT"));
        EXPECT_FALSE(h.Shown("create dialog 102 \"処理中...\""));
        h.ExpectIdle();
    }

    // On a later medium: the output keeps what the earlier media gave.
    RestoreHarness h;
    std::vector<Medium> set = NineThousand();
    set[1].name = "..\\NAME.EXT";
    set[1].pieceFile = "-";
    h.ThenInsertSet(set);
    h.Start();
    h.SetMedium();
    h.SetMedium();
    h.user_.AnswerMessage(ui::MB_OK, ui::IDOK);
    h.View().OnRestore();
    EXPECT_EQ(h.Output(), kContent.substr(0, 3000));
    EXPECT_EQ(h.Signals(), (std::vector<std::string>{kBeep, kBeep, kBeep, Box(0, kBadName, 1), kBeep}));
    h.ExpectIdle();
}

TEST(Restore, ADestinationOnTheSourceMediumIsRefusedWhateverLetterReachesIt)
{
    const std::vector<Medium> set = MakeSet(kContent, {9000});
    struct Case {
        const char* name;
        std::function<void(RestoreHarness&)> play;
    };
    const Case cases[] = {
        {"medium 1's directory through a second letter",
         [&](RestoreHarness& h) {
             h.Insert('A', set[0]);
             h.Start("G:\\");
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(kSameDrive);
         }},
        {"a directory below medium 1's root through a second letter",
         [&](RestoreHarness& h) {
             h.Insert('A', set[0]);
             fs::create_directory(h.drives_.Root('A') / "SUB");
             h.Start("G:\\SUB");
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(kSameDrive);
         }},
        // Medium 1 is then read from B: into A:'s directory.
        {"the destination's medium picked at a prompt",
         [&](RestoreHarness& h) {
             h.ThenInsert(set[0], 'B');
             h.ThenInsert(std::nullopt);
             h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-b-]").In("復元もとの指定");
             h.Start("G:\\");
             h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-a-]").In("復元メディアのセット");
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(kSameDrive);
             h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-b-]").In("復元メディアのセット");
             h.SetMedium();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHarness h;
        c.play(h);
        EXPECT_NO_THROW(h.View().OnRestore());
        EXPECT_EQ(std::ranges::count(h.Signals(), Box(0, kSameDrive, 1)), 1);
        // Medium 1's piece is whole; in the last case it is the restored file, as whole.
        EXPECT_EQ(h.drives_.Read('A', "NAME.EXT"), kContent);
        h.ExpectIdle();
    }
}

TEST(Restore, AnOutputInTheSetsOwnPlacesIsRefusedBeforeItIsWrittenAndAtEveryPrompt)
{
    // S is a stack drive; D reaches every drive's directory, the stack's among them.
    const std::vector<test::DriveSpec> stack{{'S', "removable stack"}, {.letter = 'D', .type = "fixed", .root = ""}};
    const std::vector<Medium> set = MakeSet(kContent, {4000, 5000});
    const auto outputOnSet = [](const std::string& path) {
        return "ｺﾋﾟｰ先ﾌｧｲﾙ[" + path + "]は復元するｾｯﾄのﾃﾞｨｽｸにあります。別の場所を指定してください。";
    };
    struct Case {
        const char* name;
        std::function<void(RestoreHarness&)> play;
        // Where disk 2's piece lies, relative to the drive's root.
        char secondDrive;
        std::string secondPiece;
        std::string message;
    };
    const Case cases[] = {
        {"disk 2 in the destination's drive",
         [&](RestoreHarness& h) {
             h.Insert('A', set[0]);
             h.Insert('B', set[1]);
             h.Start("B:\\");
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(outputOnSet("B:\\NAME.EXT"));
         },
         'B', "NAME.EXT", outputOnSet("B:\\NAME.EXT")},
        {"the stack's next medium through another letter",
         [&](RestoreHarness& h) {
             h.Insert('S', set[0], "DISK01");
             h.Insert('S', set[1], "DISK02");
             h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-s-]").In("復元もとの指定");
             h.Start("D:\\DRIVE-S\\DISK02");
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(outputOnSet("D:\\DRIVE-S\\DISK02\\NAME.EXT"));
         },
         'S', "DISK02/NAME.EXT", outputOnSet("D:\\DRIVE-S\\DISK02\\NAME.EXT")},
        // Disk 1 comes from A:; the stack holding the destination is first seen at disk 2's prompt.
        {"the directory of a stack first read at a later prompt",
         [&](RestoreHarness& h) {
             h.Insert('A', set[0]);
             h.Insert('S', set[1], "DISK02");
             h.Start("D:\\DRIVE-S");
             h.SetMedium();
             h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-s-]").In("復元メディアのセット");
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK)
                 .Expecting("このﾃﾞｨｽｸには復元先のﾌｧｲﾙ[D:\\DRIVE-S\\NAME.EXT]があります。別のﾃﾞｨｽｸを入れてください。");
             h.CancelMedium();
         },
         'S', "DISK02/NAME.EXT",
         "このﾃﾞｨｽｸには復元先のﾌｧｲﾙ[D:\\DRIVE-S\\NAME.EXT]があります。別のﾃﾞｨｽｸを入れてください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHarness h({}, {}, stack);
        c.play(h);
        EXPECT_NO_THROW(h.View().OnRestore());
        EXPECT_EQ(std::ranges::count(h.Signals(), Box(0, c.message, 1)), 1);
        // Disk 2's piece is untouched and no file of the set was dated or replaced.
        EXPECT_EQ(h.drives_.Read(c.secondDrive, c.secondPiece), set[1].piece);
        EXPECT_EQ(h.Notices(), std::vector<std::string>{"復元を中断しました。"});
        h.ExpectIdle();
    }
}

// The destination directory is removed while disk 3 is asked for: the run says the directory is
// gone, not that the drive is full, and dates nothing.
TEST(Restore, ADestinationDirectoryRemovedMidRunIsSaidToBeGone)
{
    RestoreHarness h;
    h.ThenInsertSet(NineThousand());
    h.onLine_ = [&h](const std::string& line) {
        if (line == "create dialog 104 \"復元もとの指定\"" && h.prompts_ == 3) {
            fs::remove_all(h.drives_.Root('C') / "OUT");
        }
    };
    const std::string gone = "ｺﾋﾟｰ先ﾃﾞｨﾚｸﾄﾘ[C:\\OUT]がなくなりました。ﾃﾞｨﾚｸﾄﾘを確かめて復元をやり直してください。";
    h.Start();
    h.SetMedium();
    h.SetMedium();
    h.SetMedium();
    h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(gone);
    EXPECT_NO_THROW(h.View().OnRestore());
    EXPECT_EQ(std::ranges::count(h.Signals(), Box(0, gone, 1)), 1);
    EXPECT_EQ(h.Notices(), std::vector<std::string>{gone});
    h.ExpectIdle();
}

// While a question about a medium is on the screen, the user exchanges the medium and answers Yes:
// the answer is not acted on there. The drive is checked again and what the new medium is decides.
TEST(Restore, AMediumExchangedWhileAQuestionIsShownIsCheckedAgain)
{
    const std::vector<Medium> set = NineThousand();
    const auto question = [&](const std::string& path) {
        return "ｺﾋﾟｰ先ﾌｧｲﾙ[" + path + "]はすでに存在します。上書きしますか？";
    };
    struct Case {
        const char* name;
        std::string directory;
        std::function<void(RestoreHarness&)> play;
        // The question at which the medium in the drive is exchanged, and for which.
        std::string question;
        char drive;
        Medium exchangedFor;
        // The restored file at the end, or nothing when the run stopped without one.
        std::optional<std::string> output;
    };
    Medium otherSet = WithIdentity(set[0], 8);
    otherSet.piece = Content(3000, 99);
    const Case cases[] = {
        // Disk 2 goes into the destination's drive B in place of the user's medium the question was
        // about: its piece lies beside a record that names it, and the output is refused.
        {"the destination's medium at the overwrite question", "B:\\",
         [&](RestoreHarness& h) {
             h.Insert('A', set[0]);
             h.drives_.Write('B', "NAME.EXT", "the user's");
             h.Start("B:\\");
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting(question("B:\\NAME.EXT"));
             h.user_.AnswerMessage(ui::MB_OK, ui::IDOK)
                 .Expecting("ｺﾋﾟｰ先ﾌｧｲﾙ[B:\\NAME.EXT]は復元するｾｯﾄのﾃﾞｨｽｸにあります。別の場所を指定してください。");
         },
         question("B:\\NAME.EXT"), 'B', set[1], std::nullopt},
        // Disk 1 of another set goes into drive A: disk 1 is asked for again, and the user puts the
        // right one back.
        {"the source's medium at the overwrite question", "C:\\OUT",
         [&](RestoreHarness& h) {
             h.ThenInsert(WithIdentity(set[0], 7));
             h.ThenInsert(WithIdentity(set[0], 7));
             h.ThenInsert(WithIdentity(set[1], 7));
             h.ThenInsert(WithIdentity(set[2], 7));
             h.drives_.Write('C', "OUT/NAME.EXT", "old");
             h.Start();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting(question("C:\\OUT\\NAME.EXT"));
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting(question("C:\\OUT\\NAME.EXT"));
             h.SetMedium();
             h.SetMedium();
         },
         question("C:\\OUT\\NAME.EXT"), 'A', otherSet, kContent},
        // Disk 2 goes in while the user is asked about disk 1's newer version: its record is read
        // afresh and refused as out of order.
        {"the source's medium at the newer-version question", "C:\\OUT",
         [&](RestoreHarness& h) {
             h.ThenInsert(WithVersion(set[0], 112));
             h.Start();
             h.SetMedium();
             h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("新しいものです。");
             h.user_.AnswerMessage(ui::MB_RETRYCANCEL, ui::IDCANCEL).Expecting(kOrder);
         },
         kNewer, 'A', set[1], std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHarness h;
        bool exchanged = false;
        h.onLine_ = [&](const std::string& line) {
            if (!exchanged && line.starts_with("message ") && line.find(c.question) != std::string::npos) {
                exchanged = true;
                h.Insert(c.drive, c.exchangedFor);
            }
        };
        c.play(h);
        EXPECT_NO_THROW(h.View().OnRestore());
        EXPECT_TRUE(exchanged);
        if (!c.output) {
            // The run stopped with the medium put in meanwhile in the drive, as it was.
            EXPECT_TRUE(h.drives_.Read(c.drive, "NAME.EXT") == c.exchangedFor.piece);
        }
        if (c.output) {
            EXPECT_TRUE(h.Output() == *c.output);
            EXPECT_EQ(h.Notices(), std::vector<std::string>{"ﾌｧｲﾙ[C:\\OUT\\NAME.EXT]を復元しました。"});
        } else {
            EXPECT_EQ(h.Notices(), std::vector<std::string>{"復元を中断しました。"});
        }
        h.ExpectIdle();
    }
}

// A Retry after a refused record runs every check of the prompt on the medium put in: here drive A
// then holds the medium that holds the destination directory (A's directory is made a link to it),
// which is refused as at the prompt, and the next Retry with disk 1 goes on.
TEST(Restore, EveryRetryRunsThePromptsChecksAgain)
{
    const std::vector<Medium> set = NineThousand();
    RestoreHarness h;
    const fs::path driveA = h.drives_.Root('A');
    const fs::path away = driveA.string() + ".away";
    int retries = 0;
    h.onLine_ = [&](const std::string& line) {
        if (!line.starts_with("message 0x05") || !line.ends_with("-> 4")) {
            return;
        }
        if (++retries == 1) {
            fs::rename(driveA, away);
            fs::create_directory_symlink(h.drives_.Root('C') / "OUT", driveA);
        } else {
            fs::remove(driveA);
            fs::rename(away, driveA);
        }
    };
    // Disk 2 first; at the first Retry the exchange alone; then the set in order.
    h.ThenInsert(set[1]);
    h.ThenInsert(std::nullopt);
    h.ThenInsertSet(set);
    h.Start();
    h.SetMedium();
    h.user_.AnswerMessage(ui::MB_RETRYCANCEL, ui::IDRETRY).Expecting(kOrder);
    h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(kSameDrive);
    h.user_.AnswerMessage(ui::MB_RETRYCANCEL, ui::IDRETRY).Expecting(kOrder);
    h.SetMedium();
    h.SetMedium();
    EXPECT_NO_THROW(h.View().OnRestore());
    EXPECT_EQ(retries, 2);
    EXPECT_EQ(std::ranges::count(h.Signals(), Box(0, kSameDrive, 1)), 1);
    EXPECT_TRUE(h.Output() == kContent);
    h.ExpectIdle();
}

TEST(Restore, ADestinationAnotherRunHoldsEndsTheRunBeforeItsOutput)
{
    struct Case {
        const char* name;
        // The place through which the other run holds the destination.
        const char* place;
        bool anotherProcess;
        // The source drive's entry and the destination directory.
        const char* source;
        std::string directory;
        std::string message;
    };
    const std::string busyOnC = "ﾄﾞﾗｲﾌﾞ[C:]のﾒﾃﾞｨｱには他の Parvolin が書き込んでいます。";
    const Case cases[] = {
        {"held in this process through C:", "C:\\OUT", false, "[-a-]", "C:\\OUT", busyOnC},
        {"held in this process through a second letter", "G:\\", false, "[-b-]", "A:\\",
         "ﾄﾞﾗｲﾌﾞ[A:]のﾒﾃﾞｨｱには他の Parvolin が書き込んでいます。"},
        {"held by another process", "C:\\OUT", true, "[-a-]", "C:\\OUT", busyOnC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHarness h;
        dos::MediumLock lock;
        std::optional<test::LockingProcess> process;
        if (c.anotherProcess) {
            process.emplace(c.place);
        } else {
            ASSERT_EQ(lock.Take(c.place), dos::LockResult::Locked);
        }
        h.ThenInsertSet(NineThousand());
        h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, c.source).In("復元もとの指定");
        h.Start(c.directory);
        h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(c.message);
        EXPECT_NO_THROW(h.View().OnRestore());
        EXPECT_EQ(h.Signals(), (std::vector<std::string>{Box(0, c.message, 1)}));
        EXPECT_EQ(h.prompts_, 0);
        EXPECT_FALSE(h.OutputExists());
        EXPECT_FALSE(fs::exists(h.drives_.Root('A') / "NAME.EXT"));
        h.ExpectIdle();
    }
}

TEST(Restore, TheRestoreHoldsTheDestinationsMediumForTheWholeRun)
{
    RestoreHarness h;
    std::vector<std::string> seen;
    h.onLine_ = [&](const std::string& line) {
        if (line == "create dialog 104 \"復元もとの指定\"" || line == "create dialog 102 \"処理中...\"") {
            dos::MediumLock lock;
            seen.push_back(lock.Take("C:\\OUT") == dos::LockResult::Busy ? "busy" : "free");
        }
    };
    // Another run writing elsewhere on the fixed drive (C: is the whole host) does not keep it out.
    dos::MediumLock elsewhere;
    ASSERT_EQ(elsewhere.Take("C:\\"), dos::LockResult::Locked);
    h.ThenInsertSet(NineThousand());
    h.Start();
    h.SetMedium();
    h.SetMedium();
    h.SetMedium();
    h.View().OnRestore();
    EXPECT_EQ(h.Output(), kContent);
    dos::MediumLock after;
    EXPECT_EQ(after.Take("C:\\OUT"), dos::LockResult::Locked);
    // Free while the source and the directory are chosen; held from the first medium's prompt on.
    EXPECT_EQ(seen, (std::vector<std::string>{"free", "busy", "busy", "busy", "busy"}));
    h.ExpectIdle();
}

TEST(Restore, AFailingDeviceEndsTheRunWithItsMessageAndTheOutputUndated)
{
    const std::string readFailed = "ｺﾋﾟｰもとﾌｧｲﾙﾘｰﾄﾞに失敗しました。";
    struct Case {
        const char* name;
        std::vector<std::string> mediumFaults;
        std::vector<std::string> destinationFaults;
        std::size_t size;
        std::string message;
        // The bytes of the content that the output holds at the end.
        std::size_t written;
    };
    const Case cases[] = {
        // 48 blocks of 2048 bytes; the 49th read gets 1696 bytes, then the device fails.
        {"a piece read that fails after 100,000 bytes", {"fail-read-after=100000"}, {}, 200000, readFailed, 98304},
        {"a failing flush of the output", {}, {"fail-flush"}, 9000, kFull, 9000},
        {"a failing close of the output", {}, {"fail-close"}, 9000, kFull, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHarness h(c.mediumFaults, c.destinationFaults);
        const std::string content = Content(c.size, 11);
        const std::vector<Medium> set = MakeSet(content, {c.size});
        h.ThenInsertSet(set);
        h.Start("E:\\");
        h.SetMedium();
        h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(c.message);
        EXPECT_NO_THROW(h.View().OnRestore());
        EXPECT_EQ(h.Signals(), (std::vector<std::string>{kBeep, kBeep, Box(0, c.message, 1)}));
        EXPECT_EQ(h.Notices(), std::vector<std::string>{c.message});
        const std::string output = h.drives_.Read('E', "NAME.EXT");
        EXPECT_EQ(output.size(), c.written);
        EXPECT_TRUE(output == content.substr(0, c.written));
        if (c.destinationFaults != std::vector<std::string>{"fail-close"}) {
            EXPECT_NE(ModificationTime(h.drives_.Root('E') / "NAME.EXT"), set.back().stamp);
        }
        h.ExpectIdle();
    }
}

TEST(Restore, AnOutputThatSharesItsFileWithMediumOnesPieceIsRefusedBeforeTheOverwriteQuestion)
{
    RestoreHarness h;
    const std::vector<Medium> set = MakeSet(kContent, {9000});
    h.Insert('A', set[0]);
    fs::create_hard_link(h.drives_.Root('A') / "NAME.EXT", h.drives_.Root('C') / "OUT" / "NAME.EXT");
    h.Start();
    h.SetMedium();
    h.user_.AnswerMessage(ui::MB_OK, ui::IDOK)
        .Expecting("ｺﾋﾟｰ先ﾌｧｲﾙ[C:\\OUT\\NAME.EXT]は復元するｾｯﾄのﾃﾞｨｽｸにあります。別の場所を指定してください。");
    EXPECT_NO_THROW(h.View().OnRestore());
    EXPECT_EQ(h.drives_.Read('A', "NAME.EXT"), kContent);
    EXPECT_EQ(fs::hard_link_count(h.drives_.Root('A') / "NAME.EXT"), 2u);
    h.ExpectIdle();
}

class RestoreFaultSweep : public testing::TestWithParam<test::FaultSeam> {};

// Nine thousand bytes in three pieces of 3000 restored into E:\, with a read fault on the media's
// drive or a write or close fault on the destination's moved across every block and piece
// boundary: each run ends with one notice and, when it did not complete, exactly one message; the
// output has the set's date only when it is the file byte for byte (a completed run's has it); the
// main window is enabled again.
TEST_P(RestoreFaultSweep, NoFaultLeavesAnOutputDatedThatIsNotTheFile)
{
    const test::FaultSeam& seam = GetParam();
    const std::vector<Medium> set = NineThousand();
    for (const std::string& word : test::FaultWordsAcross(seam)) {
        const std::vector<std::string> fault{word};
        SCOPED_TRACE(fault[0]);
        const std::vector<std::string> none;
        RestoreHarness h(seam.drive == 'A' ? fault : none, seam.drive == 'E' ? fault : none);
        h.ThenInsertSet(set);
        h.user_.Improvise([](script::ScriptedUser& user, const std::string& shown) {
            if (shown == "the program waits in \"復元メディアのセット\"") {
                user.Click(ui::IDOK).In("復元メディアのセット");
                return;
            }
            if (const std::optional<ui::UINT> buttons = test::ShownMessageButtons(shown)) {
                user.AnswerMessage(*buttons, *buttons == ui::MB_RETRYCANCEL ? ui::IDCANCEL : ui::IDOK);
            }
        });
        h.Start("E:\\");
        EXPECT_NO_THROW(h.View().OnRestore());
        h.ExpectIdle();

        const std::vector<std::string> notices = h.Notices();
        ASSERT_EQ(notices.size(), 1u);
        const bool done = notices[0] == "ﾌｧｲﾙ[E:\\NAME.EXT]を復元しました。";
        const long messages =
            std::ranges::count_if(h.Signals(), [](const std::string& line) { return line.starts_with("message "); });
        EXPECT_EQ(messages, done ? 0 : 1);
        const fs::path output = h.drives_.Root('E') / "NAME.EXT";
        const bool dated = fs::exists(output) && ModificationTime(output) == set.back().stamp;
        if (dated) {
            EXPECT_TRUE(test::ReadHostFile(output) == kContent) << "an output with the set's date is not the file";
        }
        // A close that fails after the flush and the date leaves a whole, dated output.
        if (done) {
            EXPECT_TRUE(dated);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seams, RestoreFaultSweep,
                         // The record's 80 bytes are read first on each medium, through a handle of their own.
                         testing::Values(test::FaultSeam{"fail-read-after", 'A', {0, 80, 2048, 3000}},
                                         test::FaultSeam{
                                             "fail-write-after", 'E', {0, 2048, 3000, 4096, 6000, 6144, 8192, 9000}},
                                         test::FaultSeam{"fail-close-after", 'E', {0, 2048, 9000}}),
                         test::SeamName);
// A set of this program (with an identity) in pieces of the given sizes and the recovery media of
// every group, as the copy leaves them; the recovery media are stamped a day after the data media.
struct RecoverySet {
    RecoverySet(const std::vector<std::size_t>& sizes, int recoveryCount, std::uint32_t identity = 77,
                unsigned seed = 5)
        : recoveryCount(recoveryCount)
    {
        std::size_t total = 0;
        for (const std::size_t size : sizes) {
            total += size;
        }
        content = Content(total, seed);
        std::vector<std::string> pieces;
        std::size_t offset = 0;
        for (const std::size_t size : sizes) {
            Medium medium;
            medium.diskNo = static_cast<std::int16_t>(data.size() + 1);
            medium.total = total;
            medium.identity = identity;
            medium.recoveryCount = static_cast<std::uint8_t>(recoveryCount);
            medium.piece = content.substr(offset, size);
            medium.stamp = Stamp(14, static_cast<int>(data.size()));
            offset += size;
            pieces.push_back(medium.piece);
            data.push_back(medium);
        }
        data.back().last = 1;
        for (const test::RecoveryMediumBytes& bytes :
             test::MakeRecoveryMedia(pieces, recoveryCount, identity, "NAME.EXT")) {
            Medium medium;
            medium.hasRecord = false;
            medium.recoveryRecord = bytes.record;
            medium.piece = bytes.piece;
            medium.stamp = Stamp(15, bytes.number);
            recovery.push_back(medium);
        }
    }

    static std::time_t Stamp(int day, int index)
    {
        return dos::UnixFromDosDateTime(static_cast<std::uint16_t>((21 << 9) | (3 << 5) | day),
                                        static_cast<std::uint16_t>(((index % 11) * 2 + 1) << 11 | 30 << 5 | 4));
    }

    const Medium& Recovery(int number, int group = 1) const
    {
        return recovery[static_cast<std::size_t>((group - 1) * recoveryCount + number - 1)];
    }

    int recoveryCount;
    std::string content;
    std::vector<Medium> data;
    std::vector<Medium> recovery;
};

// How a data medium is lost: missing at its prompt, its piece with one byte flipped or cut short
// (the record keeps the original's CRC), or its piece unreadable on a drive that fails reads.
enum class Loss { Missing, Flipped, Truncated, Unreadable };

const std::string kRecoveryRead = "回復用ﾃﾞｨｽｸを読みました。";

// What the user does at the prompts of a restore with recovery media, played into the harness.
struct RecoveryUser {
    RestoreHarness& h;

    void Give(const Medium& medium, char drive = 'A')
    {
        h.ThenInsert(medium, drive);
        if (drive != 'A') {
            h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, std::string("[-") + static_cast<char>(drive + 32) + "-]")
                .In("復元メディアのセット");
        }
        h.SetMedium();
    }
    void Acknowledge(const std::string& text) { h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(text); }
    // A recovery medium at a data prompt: it is read, and the prompt comes again.
    void GiveRecoveryAtDataPrompt(const Medium& medium)
    {
        Give(medium);
        Acknowledge(kRecoveryRead);
    }
    // A set of three data media: recovery medium 1 at disk 1's prompt, disk 2 missing, and recovery
    // medium 1 again for the rebuild.
    void PlaySecondOfThreeMissing(const RecoverySet& set)
    {
        GiveRecoveryAtDataPrompt(set.Recovery(1));
        Give(set.data[0]);
        Lose(set.data[1], Loss::Missing);
        Give(set.data[2]);
        Give(set.Recovery(1));
    }
    // After the rebuild: the offer to write rebuilt disk n onto a new medium, answered.
    void AnswerReplacement(int n, bool write)
    {
        h.user_.AnswerMessage(ui::MB_YESNO, write ? ui::IDYES : ui::IDNO)
            .Expecting(std::to_string(n) + "枚目のﾃﾞｨｽｸを作り直しました。新しいﾒﾃﾞｨｱに書き込みますか？");
    }
    void Lose(const Medium& medium, Loss loss)
    {
        const int n = medium.diskNo;
        if (loss == Loss::Missing) {
            h.ThenInsert(std::nullopt);
            h.CancelMedium();
            h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES)
                .Expecting(std::to_string(n) + "枚目のﾃﾞｨｽｸがないものとして復元を続けますか？");
            return;
        }
        Medium damaged = medium;
        damaged.recordedCrc = UpdatePieceCrc(0, medium.piece.data(), static_cast<std::int64_t>(medium.piece.size()));
        if (loss == Loss::Flipped) {
            damaged.piece[damaged.piece.size() / 2] ^= 0x20;
        } else if (loss == Loss::Truncated) {
            damaged.piece.pop_back();
        }
        Give(damaged, loss == Loss::Unreadable ? 'U' : 'A');
        Acknowledge(std::to_string(n) + "枚目のﾃﾞｨｽｸのﾃﾞｰﾀが読めません。");
    }
};

// A drive whose reads fail after 1000 bytes of a file: a piece on it is unreadable.
const std::vector<test::DriveSpec> kFailingDrive{{.letter = 'U', .faults = {"fail-read-after=1000"}}};

// R = 1, 2, 3 with 0 to R data media lost in every way and position, disk 1 and the last among
// them; the recovery media asked for after the last data medium, given in another order. One
// recovery medium is put in at disk 1's prompt: that is how the restore learns of them.
TEST(RestoreWithRecoveryMedia, RebuildsUpToRLostMediaAndDatesTheOutput)
{
    struct Case {
        const char* name;
        int recoveryCount;
        std::vector<std::pair<int, Loss>> losses;
        std::vector<int> recoveryOrder;
    };
    const Case cases[] = {
        {"R 1, nothing lost", 1, {}, {}},
        {"R 1, disk 1 missing", 1, {{1, Loss::Missing}}, {1}},
        {"R 1, the last flipped", 1, {{5, Loss::Flipped}}, {1}},
        {"R 1, a middle one unreadable", 1, {{3, Loss::Unreadable}}, {1}},
        {"R 2, disk 1 unreadable and the last missing", 2, {{1, Loss::Unreadable}, {5, Loss::Missing}}, {2, 1}},
        {"R 2, one truncated, rebuilt from the second", 2, {{2, Loss::Truncated}}, {2}},
        {"R 3, disk 1 flipped, 3 missing, the last truncated",
         3,
         {{1, Loss::Flipped}, {3, Loss::Missing}, {5, Loss::Truncated}},
         {3, 1, 2}},
        {"R 3, two lost, two of the three recovery media", 3, {{2, Loss::Truncated}, {4, Loss::Missing}}, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHarness h({}, {}, kFailingDrive);
        const RecoverySet set({3000, 3000, 3000, 3000, 1234}, c.recoveryCount);
        RecoveryUser user{h};
        h.Start();
        user.GiveRecoveryAtDataPrompt(set.Recovery(c.recoveryCount));
        bool lastLost = false;
        for (const Medium& medium : set.data) {
            const auto loss =
                std::find_if(c.losses.begin(), c.losses.end(), [&](const auto& l) { return l.first == medium.diskNo; });
            if (loss == c.losses.end()) {
                user.Give(medium);
                continue;
            }
            user.Lose(medium, loss->second);
            lastLost = medium.last == 1;
        }
        for (const int number : c.recoveryOrder) {
            user.Give(set.Recovery(number));
        }
        std::vector<std::pair<int, Loss>> lostInOrder = c.losses;
        std::ranges::sort(lostInOrder);
        for (const auto& [disk, loss] : lostInOrder) {
            user.AnswerReplacement(disk, false);
        }
        h.View().OnRestore();

        EXPECT_TRUE(h.Output() == set.content);
        EXPECT_EQ(h.OutputTime(), lastLost ? set.Recovery(c.recoveryOrder[0]).stamp : set.data.back().stamp);
        EXPECT_EQ(h.Notices(), std::vector<std::string>{"ﾌｧｲﾙ[C:\\OUT\\NAME.EXT]を復元しました。"});
        h.ExpectIdle();
    }
}

// The ways a rebuild cannot be done end the run with the message that says why; the output is
// kept without the set's date, as every failed restore keeps it.
TEST(RestoreWithRecoveryMedia, MoreLossesThanRecoveryMediaFailAndLeaveTheOutputUndated)
{
    using Play = std::function<void(RecoveryUser&, const RecoverySet&)>;
    struct Case {
        const char* name;
        int recoveryCount;
        Play play;
        std::string message;
    };
    const Case cases[] = {
        {"two missing with one recovery medium a group", 1,
         [](RecoveryUser& user, const RecoverySet& set) {
             user.Give(set.data[0]);
             user.Lose(set.data[1], Loss::Missing);
             user.Give(set.data[2]);
             user.Lose(set.data[3], Loss::Flipped);
         },
         "回復用ﾃﾞｨｽｸで作り直せるのは1枚までですが、2枚のﾃﾞｨｽｸがありません。ﾌｧｲﾙは復元できませんでした。"},
        {"one recovery medium at hand for two lost", 2,
         [](RecoveryUser& user, const RecoverySet& set) {
             user.Lose(set.data[0], Loss::Missing);
             for (int i = 1; i < 4; ++i) {
                 user.Give(set.data[static_cast<std::size_t>(i)]);
             }
             user.Lose(set.data[4], Loss::Missing);
             user.Give(set.Recovery(1));
             user.h.ThenInsert(std::nullopt);
             user.h.CancelMedium();
         },
         "回復用ﾃﾞｨｽｸがあと1枚必要です。ﾌｧｲﾙは復元できませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHarness h;
        const RecoverySet set({3000, 3000, 3000, 3000, 1234}, c.recoveryCount);
        RecoveryUser user{h};
        h.Start();
        user.GiveRecoveryAtDataPrompt(set.Recovery(1));
        c.play(user, set);
        user.Acknowledge(c.message);
        h.View().OnRestore();

        EXPECT_TRUE(h.OutputExists());
        EXPECT_NE(h.OutputTime(), set.data.back().stamp);
        EXPECT_NE(h.OutputTime(), set.Recovery(1).stamp);
        h.ExpectIdle();
    }
}

// At the recovery prompt: a data medium, a recovery medium of another set, one whose piece is
// damaged, and one already read are each refused with their reason, and the prompt comes again;
// at a data prompt a recovery medium of another set is refused by its identity.
TEST(RestoreWithRecoveryMedia, AWrongMediumAtEitherPromptIsRefusedAndAskedForAgain)
{
    RestoreHarness h;
    const RecoverySet set({3000, 3000, 1234}, 2);
    const RecoverySet other({3000, 3000, 1234}, 2, 78);
    Medium damagedPiece = set.Recovery(2);
    damagedPiece.piece[100] ^= 0x01;
    RecoveryUser user{h};
    h.Start();
    user.GiveRecoveryAtDataPrompt(set.Recovery(1));
    user.Give(set.data[0]);
    user.Give(other.Recovery(1));
    user.Acknowledge("このﾃﾞｨｽｸは別のｾｯﾄのものです。");
    user.Lose(set.data[1], Loss::Missing);
    user.Lose(set.data[2], Loss::Missing);
    user.Give(set.data[0]);
    user.Acknowledge("このﾃﾞｨｽｸは回復用ﾃﾞｨｽｸではありません。");
    user.Give(other.Recovery(2));
    user.Acknowledge("このﾃﾞｨｽｸは別のｾｯﾄのものです。");
    user.Give(damagedPiece);
    user.Acknowledge("この回復用ﾃﾞｨｽｸのﾃﾞｰﾀが壊れています。");
    user.Give(set.Recovery(1));
    user.Give(set.Recovery(1));
    user.Acknowledge("この回復用ﾃﾞｨｽｸはもう読みました。");
    user.Give(set.Recovery(2));
    user.AnswerReplacement(2, false);
    user.AnswerReplacement(3, false);
    h.View().OnRestore();

    EXPECT_TRUE(h.Output() == set.content);
    EXPECT_EQ(h.OutputTime(), set.Recovery(1).stamp);
    EXPECT_TRUE(h.Shown("text \"復元メディアのセット\" -1 \"回復用ﾃﾞｨｽｸをあと2枚ｾｯﾄして下さい。\""));
    EXPECT_TRUE(h.Shown("text \"復元メディアのセット\" -1 \"回復用ﾃﾞｨｽｸをあと1枚ｾｯﾄして下さい。\""));
    h.ExpectIdle();
}

// A set of 40 media with R = 1 is two groups (33 and 7 media); a loss in each is rebuilt from
// its own group's recovery medium, and the other group's is refused at its prompt.
TEST(RestoreWithRecoveryMedia, EachGroupOfALongSetIsRebuiltFromItsOwnRecoveryMedia)
{
    RestoreHarness h;
    const RecoverySet set(std::vector<std::size_t>(40, 40), 1);
    ASSERT_EQ(set.recovery.size(), 2u);
    RecoveryUser user{h};
    h.Start();
    user.GiveRecoveryAtDataPrompt(set.Recovery(1, 1));
    for (const Medium& medium : set.data) {
        if (medium.diskNo == 34) {
            user.GiveRecoveryAtDataPrompt(set.Recovery(1, 2));
        }
        if (medium.diskNo == 10 || medium.diskNo == 38) {
            user.Lose(medium, medium.diskNo == 10 ? Loss::Missing : Loss::Flipped);
        } else {
            user.Give(medium);
        }
    }
    user.Give(set.Recovery(1, 2));
    user.Acknowledge("この回復用ﾃﾞｨｽｸはｸﾞﾙｰﾌﾟ2/2のものです。ｸﾞﾙｰﾌﾟ1/2の回復用ﾃﾞｨｽｸをｾｯﾄして下さい。");
    user.Give(set.Recovery(1, 1));
    user.Give(set.Recovery(1, 2));
    user.AnswerReplacement(10, false);
    user.AnswerReplacement(38, false);
    h.View().OnRestore();

    EXPECT_TRUE(h.Shown("text \"復元メディアのセット\" -1 \"ｸﾞﾙｰﾌﾟ1/2の回復用ﾃﾞｨｽｸをあと1枚ｾｯﾄして下さい\""));
    EXPECT_TRUE(h.Shown("text \"復元メディアのセット\" -1 \"ｸﾞﾙｰﾌﾟ2/2の回復用ﾃﾞｨｽｸをあと1枚ｾｯﾄして下さい\""));
    EXPECT_TRUE(h.Output() == set.content);
    EXPECT_EQ(h.OutputTime(), set.data.back().stamp);
    h.ExpectIdle();
}

// A rebuilt disk written onto a new medium is the lost medium again, its record and piece byte for
// byte; a medium of a set and one without room for the piece are refused first.
TEST(RestoreWithRecoveryMedia, ARebuiltDiskIsWrittenOntoANewMediumAsTheOriginal)
{
    RestoreHarness h({}, {}, {{'S', "removable", 2048}});
    const RecoverySet set({3000, 3000, 1234}, 1);
    Medium empty;
    empty.hasRecord = false;
    empty.pieceFile = "-";
    RecoveryUser user{h};
    h.Start();
    user.PlaySecondOfThreeMissing(set);
    user.AnswerReplacement(2, true);
    user.Give(set.data[0]);
    user.Acknowledge("このﾒﾃﾞｨｱにはｾｯﾄのﾌｧｲﾙがあります。");
    user.Give(empty, 'S');
    user.Acknowledge("3000 ﾊﾞｲﾄの空きがあるﾒﾃﾞｨｱをｾｯﾄして下さい。");
    user.Give(empty);
    user.Acknowledge("2枚目のﾃﾞｨｽｸを書き込みました。");
    h.View().OnRestore();

    EXPECT_TRUE(h.Output() == set.content);
    EXPECT_EQ(h.OutputTime(), set.data.back().stamp);
    EXPECT_TRUE(h.Shown("text \"復元メディアのセット\" -1 \"2枚目の代わりに書くﾒﾃﾞｨｱをｾｯﾄして下さい。\""));
    h.ExpectIdle();
    const std::string record = h.drives_.Read('A', "VARNO.$$$");
    const std::string piece = h.drives_.Read('A', "NAME.EXT");
    h.Insert('B', set.data[1]);
    EXPECT_TRUE(record == h.drives_.Read('B', "VARNO.$$$"));
    EXPECT_TRUE(piece == set.data[1].piece);
}

// A stack drive holds the recovery media after the data media, as the copy writes them there: the
// recovery prompt makes it hold the first recovery medium not yet read (the second once the first
// was refused).
TEST(RestoreWithRecoveryMedia, AStackDriveHoldsTheRecoveryMediumAskedFor)
{
    RestoreHarness h({}, {}, {{'S', "removable stack"}});
    const RecoverySet set({3000, 3000, 1234}, 2);
    Medium damaged = set.Recovery(1);
    damaged.piece[10] ^= 0x04;
    h.Insert('S', set.data[0], "DISK01");
    h.Insert('S', set.data[2], "DISK03");
    h.Insert('S', damaged, "DISK04");
    h.Insert('S', set.Recovery(2), "DISK05");
    RecoveryUser user{h};
    h.Start();
    user.GiveRecoveryAtDataPrompt(set.Recovery(1));
    for (const int disk : {1, 2, 3}) {
        h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-s-]").In("復元メディアのセット");
        if (disk == 2) {
            h.CancelMedium();
            h.user_.AnswerMessage(ui::MB_YESNO, ui::IDYES);
        } else {
            h.SetMedium();
        }
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        h.user_.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-s-]").In("復元メディアのセット");
        h.SetMedium();
        if (attempt == 0) {
            user.Acknowledge("この回復用ﾃﾞｨｽｸのﾃﾞｰﾀが壊れています。");
        }
    }
    user.AnswerReplacement(2, false);
    h.View().OnRestore();

    EXPECT_TRUE(h.Output() == set.content);
    h.ExpectIdle();
}

// The data media of a set with recovery media say so: with no recovery medium put in before, a disk
// lost at any place (missing at its prompt from disk 2 on, flipped, cut short, unreadable) is given
// up; a recovery medium of its group is asked for at once for the lost piece's length, a data
// medium there is refused, and after the last data medium the set is rebuilt.
TEST(RestoreWithRecoveryMedia, DataMediaTellTheSetHasRecoveryMediaSoALossBeforeAnyIsRebuilt)
{
    struct Case {
        const char* name;
        int disk;
        Loss loss;
        // The recovery medium given at once, and the one given for the rebuild.
        int learnedFrom;
        int rebuiltFrom;
    };
    const Case cases[] = {
        {"disk 2 missing", 2, Loss::Missing, 1, 2},
        {"disk 3 flipped", 3, Loss::Flipped, 2, 2},
        {"disk 4 unreadable", 4, Loss::Unreadable, 1, 1},
        {"the last cut short", 5, Loss::Truncated, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHarness h({}, {}, kFailingDrive);
        const RecoverySet set({3000, 3000, 3000, 3000, 1234}, 2);
        RecoveryUser user{h};
        h.Start();
        for (const Medium& medium : set.data) {
            if (medium.diskNo != c.disk) {
                user.Give(medium);
                continue;
            }
            user.Lose(medium, c.loss);
            user.Give(set.data[0]);
            user.Acknowledge("このﾃﾞｨｽｸは回復用ﾃﾞｨｽｸではありません。");
            user.Give(set.Recovery(c.learnedFrom));
        }
        user.Give(set.Recovery(c.rebuiltFrom));
        user.AnswerReplacement(c.disk, false);
        h.View().OnRestore();

        EXPECT_TRUE(h.Output() == set.content);
        const std::string learn = std::to_string(c.disk) + "枚目を作り直すため、回復用ﾃﾞｨｽｸをどれか1枚ｾｯﾄして下さい。";
        EXPECT_TRUE(h.Shown("text \"復元メディアのセット\" -1 \"" + learn + "\""));
        EXPECT_EQ(h.Notices(), std::vector<std::string>{"ﾌｧｲﾙ[C:\\OUT\\NAME.EXT]を復元しました。"});
        h.ExpectIdle();
    }
}

// Cancel at the prompt for the lost disk's recovery medium stops the run, the output undated.
TEST(RestoreWithRecoveryMedia, CancelForTheLostDisksRecoveryMediumStopsTheRun)
{
    RestoreHarness h;
    const RecoverySet set({3000, 3000, 1234}, 1);
    RecoveryUser user{h};
    h.Start();
    user.Give(set.data[0]);
    user.Lose(set.data[1], Loss::Missing);
    h.ThenInsert(std::nullopt);
    h.CancelMedium();
    h.View().OnRestore();

    EXPECT_TRUE(h.OutputExists());
    EXPECT_NE(h.OutputTime(), set.data.back().stamp);
    EXPECT_EQ(h.Notices(), std::vector<std::string>{"復元を中断しました。"});
    h.ExpectIdle();
}

// The rebuild of the lost range after the last recovery medium shows its percentage in the
// processing dialog, up to 100; Cancel there in the middle stops the run, the output undated.
TEST(RestoreWithRecoveryMedia, TheRebuildShowsItsProgressAndCancelLeavesTheOutputUndated)
{
    const std::string kRebuilding = "失われたﾃﾞｨｽｸを作り直しています。 ";
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        RestoreHarness h;
        // Five stripes of 64 KiB in the lost piece, and as many in reading the recovery piece.
        const RecoverySet set({300000, 300000, 1234}, 1);
        RecoveryUser user{h};
        h.Start();
        user.PlaySecondOfThreeMissing(set);
        if (cancel) {
            h.user_.Click(ui::IDCANCEL).In("処理中...").AtPump(7);
        } else {
            user.AnswerReplacement(2, false);
        }
        h.View().OnRestore();

        std::vector<int> shown;
        for (const std::string& text : h.Progress()) {
            if (text.starts_with(kRebuilding)) {
                shown.push_back(std::stoi(text.substr(kRebuilding.size())));
            }
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(std::ranges::is_sorted(shown));
        if (cancel) {
            EXPECT_LT(shown.back(), 100);
            EXPECT_EQ(h.Notices(), std::vector<std::string>{"復元を中断しました。"});
            EXPECT_NE(h.OutputTime(), set.data.back().stamp);
        } else {
            EXPECT_GE(shown.size(), 4u);
            EXPECT_EQ(shown.back(), 100);
            EXPECT_TRUE(h.Output() == set.content);
            EXPECT_EQ(h.OutputTime(), set.data.back().stamp);
        }
        h.ExpectIdle();
    }
}

// A set whose data media do not count recovery media (copied before they did): without a recovery
// medium put in, a damaged piece ends the run as in a set without them, and Cancel at a prompt
// stops without asking whether the medium is missing.
TEST(RestoreWithRecoveryMedia, UntilARecoveryMediumIsReadASetOfUncountedMediaRestoresAsEver)
{
    RestoreHarness h;
    const RecoverySet set({3000, 3000, 1234}, 2);
    Medium first = set.data[0];
    first.recoveryCount = 0;
    Medium flipped = set.data[1];
    flipped.recoveryCount = 0;
    flipped.recordedCrc = UpdatePieceCrc(0, flipped.piece.data(), 3000);
    flipped.piece[7] ^= 0x01;
    h.ThenInsert(first);
    h.ThenInsert(flipped);
    h.Start();
    h.SetMedium();
    h.SetMedium();
    h.user_.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("2 枚目のﾃﾞｨｽｸのﾃﾞｰﾀが壊れています。");
    h.View().OnRestore();
    EXPECT_NE(h.OutputTime(), set.data.back().stamp);
    h.ExpectIdle();
}

} // namespace
