#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/code_page.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/removable_media.h"
#include "platform/media/udisks_media.h"
#include "run/copy_info.h"
#include "settings/settings.h"
#include "tests/support/app_harness.h"
#include "tests/support/host_file.h"
#include "tests/support/mock_desktop.h"
#include "tests/support/temp_drives.h"
#include "tests/support/window_thread_watch.h"

// The copy and the restore on the machine's own drives (no drive map), with the removable media
// served by a UDisks2 stand-in: what is mounted, unmounted and powered off, and when.

namespace {

namespace fs = std::filesystem;
using testing::ElementsAreArray;

constexpr char kPrompt[] = "コピーするディスクのセット";
constexpr std::uint64_t kMediumBytes = 64 * 1024;

std::string Content(std::size_t size)
{
    return test::Content(size, 4711);
}

// The bytes of a set's record: its file, the medium's number, whether it is the last one, the set's
// identity (0: none; otherwise the piece counts as finished) and the whole file's length.
std::string RecordBytes(const char* file, int number, bool last, std::uint32_t identity, std::size_t length)
{
    CopyInfoRecord record{};
    std::strcpy(record.szFileName, file);
    record.nDiskNo = static_cast<std::int16_t>(number);
    record.nLastDisk = last ? 1 : 0;
    record.nVersion = CopyInfoVersion;
    record.dwFileSize = static_cast<std::uint32_t>(length);
    record.dwSetIdentity = identity;
    record.dwPieceCrc = identity != 0 ? 1 : 0;
    std::uint8_t raw[kCopyInfoBytes];
    EncodeCopyInfo(record, raw);
    return std::string(reinterpret_cast<const char*>(raw), kCopyInfoBytes);
}

// A medium of a set in directory: its record and its piece.
void WriteSetMedium(const fs::path& directory, const char* file, int number, bool last, std::uint32_t identity,
                    const std::string& piece, std::size_t length)
{
    fs::create_directories(directory);
    std::ofstream(directory / "VARNO.$$$", std::ios::binary) << RecordBytes(file, number, last, identity, length);
    std::ofstream(directory / file, std::ios::binary) << piece;
}

class RemovableMedia : public testing::Test {
protected:
    RemovableMedia()
    {
        std::string pattern = (fs::temp_directory_path() / "parvolin-media-XXXXXX").string();
        work_ = mkdtemp(pattern.data());
        // The virtual floppies that stand in while no medium is in stay in this test's directory.
        setenv("XDG_DATA_HOME", (work_ / "data").c_str(), 1);
        unsetenv("PARVOLIN_DRIVES");
        dos::InstallRemovableMediaService(service_.get());
    }
    ~RemovableMedia() override
    {
        // The program goes first, telling no one: what its screen would report to may be gone.
        onLine_ = nullptr;
        harness_.reset();
        dos::InstallRemovableMediaService(nullptr);
        unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        fs::remove_all(work_, ignored);
    }

    // The DOS form of a path in the test's directory, on drive C: (the host root).
    std::string Dos(const std::string& relative) const
    {
        return dos::HostPathToDos((work_ / relative).string()).value();
    }

    // The program with its settings in the test's directory; onLine sees every transcript line.
    test::AppHarness& Start()
    {
        harness_.emplace(Dos("PARVOLIN.EXE"), [this](const std::string& line) {
            if (onLine_) {
                onLine_(line);
            }
        });
        return *harness_;
    }

    // The program, and a copy of the file in the test's directory chosen with the destination
    // preselected (A:, the first removable drive) and confirmed.
    test::AppHarness& StartCopy(const std::string& file)
    {
        test::AppHarness& copy = Start();
        copy.user.OpenFile(Dos(file));
        copy.user.Click(ui::IDOK).In("ｺﾋﾟｰ先の指定");
        copy.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
        return copy;
    }

    // Inserts medium name (not mounted) when the n-th prompt of the given dialog is created, n >= 2;
    // the first is put in beforehand. Also records, at each prompt, what had been done to the media.
    void InsertAtPrompts(const std::string& dialogLine, std::vector<std::string> names)
    {
        prompts_ = 0;
        journalAtPrompt_.clear();
        desktop_.AddMedium(names[0], {.label = "DISK1", .size = kMediumBytes});
        onLine_ = [this, dialogLine, names](const std::string& line) {
            if (!line.starts_with(dialogLine)) {
                return;
            }
            journalAtPrompt_.push_back(desktop_.Journal());
            if (const std::size_t n = ++prompts_; n >= 2 && n <= names.size()) {
                desktop_.AddMedium(names[n - 1], {.label = "DISK" + std::to_string(n), .size = kMediumBytes});
            }
        };
    }

    // Calls atPrompt with the number of each copy prompt (1, 2, ...) as it is created.
    void AtCopyPrompts(std::function<void(int)> atPrompt)
    {
        onLine_ = [atPrompt, prompts = 0](const std::string& line) mutable {
            if (line.starts_with("create dialog 1537 ")) {
                atPrompt(++prompts);
            }
        };
    }

    // What releasing a medium after everything on it was written looks like in the journal: its
    // files at the moment of the unmount are the ones it holds in the end.
    std::vector<std::string> Released(const std::string& name) const
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(desktop_.MediumStore(name))) {
            files.push_back(entry.path().filename().string() + ":" + std::to_string(fs::file_size(entry.path())));
        }
        std::sort(files.begin(), files.end());
        std::string line = "Unmount " + name;
        for (const std::string& file : files) {
            line += " " + file;
        }
        return {"Mount " + name, line, "PowerOff " + name};
    }

    bool Shown(const std::string& line) const
    {
        return std::ranges::find(harness_->screen.Transcript(), line) != harness_->screen.Transcript().end();
    }
    std::vector<std::string> Lines(std::string_view prefix) const
    {
        std::vector<std::string> lines;
        std::ranges::copy_if(harness_->screen.Transcript(), std::back_inserter(lines),
                             [&](const std::string& line) { return line.starts_with(prefix); });
        return lines;
    }

    test::MockDesktop desktop_;
    std::unique_ptr<dos::RemovableMediaService> service_ = media::CreateUDisksMediaService();
    fs::path work_;
    std::function<void(const std::string&)> onLine_;
    std::size_t prompts_ = 0;
    std::vector<std::vector<std::string>> journalAtPrompt_;
    std::optional<test::AppHarness> harness_;
};

TEST_F(RemovableMedia, ACopyAndItsRestoreMountAndReleaseEveryMediumInTurn)
{
    if (!test::MockDesktop::RealMounts()) {
        GTEST_SKIP() << "media of a limited size need tmpfs mounts, which need root";
    }
    const std::string source = Content(150'000);
    std::ofstream(work_ / "BIG.BIN", std::ios::binary) << source;
    const std::vector<std::string> media = {"sdb1", "sdc1", "sdd1"};

    // The copy: each prompt is answered with OK on A:, the one removable drive there is.
    InsertAtPrompts("create dialog 1537 ", media);
    test::AppHarness& copy = StartCopy("BIG.BIN");
    for (std::size_t i = 0; i < media.size(); ++i) {
        copy.user.Click(ui::IDOK).In(kPrompt);
    }
    ASSERT_NO_THROW(copy.View().OnCopy());
    EXPECT_TRUE(copy.user.Finished()) << copy.user.Next()->Describe();
    ASSERT_EQ(journalAtPrompt_.size(), media.size());

    std::vector<std::string> expected;
    std::string joined;
    for (std::size_t i = 0; i < media.size(); ++i) {
        SCOPED_TRACE(media[i]);
        // Before the prompt for the next medium, the one before it was flushed, unmounted and
        // powered off.
        EXPECT_THAT(journalAtPrompt_[i], ElementsAreArray(expected));
        const std::vector<std::string> released = Released(media[i]);
        expected.insert(expected.end(), released.begin(), released.end());
        joined += test::ReadHostFile(desktop_.MediumStore(media[i]) / "BIG.BIN");
        std::uint8_t raw[kCopyInfoBytes] = {};
        const std::string record = test::ReadHostFile(desktop_.MediumStore(media[i]) / "VARNO.$$$");
        ASSERT_EQ(record.size(), kCopyInfoBytes);
        std::copy(record.begin(), record.end(), raw);
        EXPECT_EQ(DecodeCopyInfo(raw).nDiskNo, static_cast<int>(i + 1));
        // The last medium was marked before it was released: a mark written after the unmount
        // would not be on it.
        EXPECT_EQ(DecodeCopyInfo(raw).nLastDisk, i + 1 == media.size() ? 1 : 0);
    }
    EXPECT_THAT(desktop_.Journal(), ElementsAreArray(expected));
    EXPECT_TRUE(joined == source) << "the pieces on the media are not the file";
    EXPECT_THAT(Lines("notice "), testing::ElementsAre(testing::EndsWith("\"3枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。\"")));
    harness_.reset();

    // The restore of that set onto a medium of its own (B:, beside the set's A:), medium 1 put in
    // again before it starts. (C: is the host's root, which any other run of the program on this
    // machine may hold.)
    desktop_.AddMedium("zout", {.label = "OUT", .size = 1 << 20, .mounted = true});
    InsertAtPrompts("create dialog 104 ", media);
    // The first creation of the source dialog chooses the drive; the prompts for media follow.
    prompts_ = 0;
    const std::function<void(const std::string&)> insert = onLine_;
    bool choosing = true;
    onLine_ = [&](const std::string& line) {
        if (choosing && line.starts_with("create dialog 104 ")) {
            choosing = false;
            return;
        }
        insert(line);
    };
    test::AppHarness& restore = Start();
    restore.user.Click(ui::IDOK).In("復元もとの指定");
    restore.user.ChooseDirectory("B:\\");
    for (std::size_t i = 0; i < media.size(); ++i) {
        restore.user.Click(ui::IDOK).In("復元メディアのセット");
    }
    const std::vector<std::string> copied = desktop_.Journal();
    ASSERT_NO_THROW(restore.View().OnRestore());
    EXPECT_TRUE(restore.user.Finished()) << restore.user.Next()->Describe();
    EXPECT_TRUE(test::ReadHostFile(desktop_.MediumStore("zout") / "BIG.BIN") == source)
        << "the restored file is not the file";
    expected = copied;
    ASSERT_EQ(journalAtPrompt_.size(), media.size());
    for (std::size_t i = 0; i < media.size(); ++i) {
        SCOPED_TRACE(media[i]);
        // Each medium read was released before the prompt for the next one.
        EXPECT_THAT(journalAtPrompt_[i], ElementsAreArray(expected));
        const std::vector<std::string> released = Released(media[i]);
        expected.insert(expected.end(), released.begin(), released.end());
    }
    EXPECT_THAT(desktop_.Journal(), ElementsAreArray(expected));
    EXPECT_THAT(Lines("notice "), testing::ElementsAre(testing::EndsWith("\"ﾌｧｲﾙ[B:\\BIG.BIN]を復元しました。\"")));
}

// Something on the medium still open when the copy is done with it: the medium stays mounted, is
// not powered off, and the user is told nothing new.
TEST_F(RemovableMedia, ABusyMediumStaysMountedAndNothingNewIsSaid)
{
    std::ofstream(work_ / "SMALL.BIN", std::ios::binary) << Content(5000);
    desktop_.AddMedium("sdb1", {.label = "DISK1", .size = kMediumBytes});
    std::ofstream held;
    onLine_ = [&](const std::string& line) {
        if (line.starts_with("create dialog 102 ")) {
            held.open(fs::path(dos::FindDrive('A').value().hostRoot) / "HELD.TXT");
        }
    };
    test::AppHarness& copy = StartCopy("SMALL.BIN");
    copy.user.Click(ui::IDOK).In(kPrompt);
    ASSERT_NO_THROW(copy.View().OnCopy());
    EXPECT_TRUE(copy.user.Finished()) << copy.user.Next()->Describe();

    EXPECT_THAT(desktop_.Journal(), testing::ElementsAre("Mount sdb1", "Unmount sdb1 busy"));
    // The destination's drive list named the medium before it was mounted.
    EXPECT_THAT(Lines("tip "),
                testing::Contains(testing::EndsWith(" 0 \"A: ﾘﾑｰﾊﾞﾌﾞﾙ ﾒﾃﾞｨｱ「DISK1」 (vfat, 未ﾏｳﾝﾄ)\"")));
    EXPECT_FALSE(dos::FindDrive('A').value().hostRoot.empty()) << "still mounted";
    EXPECT_THAT(Lines("message "), testing::ElementsAre(testing::HasSubstr("実行していいですか？")));
    EXPECT_THAT(Lines("notice "), testing::ElementsAre(testing::EndsWith("\"1枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。\"")));
}

// A medium that cannot be mounted at the prompt's OK is explained, and the prompt asks again.
TEST_F(RemovableMedia, AMediumThatCannotBeMountedIsAskedForAgain)
{
    std::ofstream(work_ / "SMALL.BIN", std::ios::binary) << Content(5000);
    desktop_.AddMedium("sdb1", {.label = "DISK1", .refuseMount = true});
    test::AppHarness& copy = StartCopy("SMALL.BIN");
    copy.user.Click(ui::IDOK).In(kPrompt);
    copy.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ﾄﾞﾗｲﾌﾞ[A:]のﾒﾃﾞｨｱをﾏｳﾝﾄできません。");
    copy.user.Click(ui::IDCANCEL).In(kPrompt);
    copy.user.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("ｺﾋﾟｰは中断されます。いいですか？");
    ASSERT_NO_THROW(copy.View().OnCopy());
    EXPECT_TRUE(copy.user.Finished()) << copy.user.Next()->Describe();
    EXPECT_THAT(desktop_.Journal(), testing::ElementsAre("Mount sdb1 refused"));
    EXPECT_TRUE(fs::is_empty(desktop_.MediumStore("sdb1")));
    EXPECT_THAT(Lines("notice "), testing::ElementsAre(testing::EndsWith("\"ｺﾋﾟｰを中断しました。\"")));
}

// A USB hard disk plugged in since boot (earlier in UDisks2's order than the stick) is listed after
// the media, named as a disk, and never the drive a dialog preselects.
TEST_F(RemovableMedia, AUsbHardDiskIsListedAfterTheMediaAndNeverPreselected)
{
    desktop_.AddMedium("sda1", {.label = "BACKUP", .mounted = true, .kind = test::DriveKind::HardDisk});
    std::vector<dos::Drive> drives = dos::CurrentDrives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].letter, 'A');
    EXPECT_EQ(drives[0].removableKind, dos::RemovableDriveKind::Disk);
    EXPECT_EQ(ResolveSavedDrive("99"), '\0') << "the disk alone is no medium to offer";
    EXPECT_EQ(ResolveSavedDrive("A"), '\0') << "a letter saved for the disk is not preselected either";

    desktop_.AddMedium("sdb1", {.label = "STICK"});
    // Installed again, the service is asked afresh rather than for its listing of a moment ago.
    dos::InstallRemovableMediaService(service_.get());
    drives = dos::CurrentDrives();
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].label, "STICK");
    EXPECT_EQ(drives[1].label, "BACKUP");
    EXPECT_EQ(ResolveSavedDrive("99"), 'A');
    EXPECT_EQ(ResolveSavedDrive("B"), '\0');

    // The destination's drive list says which drive is the disk.
    std::ofstream(work_ / "SMALL.BIN", std::ios::binary) << Content(100);
    test::AppHarness& copy = Start();
    copy.user.OpenFile(Dos("SMALL.BIN"));
    copy.user.Click(ui::IDCANCEL).In("ｺﾋﾟｰ先の指定");
    ASSERT_NO_THROW(copy.View().OnCopy());
    EXPECT_THAT(Lines("tip "), testing::Contains(testing::HasSubstr("\"B: USB ﾊｰﾄﾞﾃﾞｨｽｸ「BACKUP」 (vfat)")));
    EXPECT_THAT(Lines("tip "), testing::Contains(testing::HasSubstr("\"A: ﾘﾑｰﾊﾞﾌﾞﾙ ﾒﾃﾞｨｱ「STICK」 (vfat, 未ﾏｳﾝﾄ)")));
}

// The clearing question at the first medium: a medium that holds anything but a set of this program
// is described, with No as the default answer; one that holds just a set gets the short question.
// Answered No, nothing is deleted.
TEST_F(RemovableMedia, TheClearingQuestionNamesWhatItDeletesAndDefaultsToNo)
{
    std::ofstream(work_ / "SMALL.BIN", std::ios::binary) << Content(5000);
    const std::string setRecord = RecordBytes("OLD.BIN", 2, false, 0, 700);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::size_t>> files; // path, size; "VARNO.$$$" is the record
        ui::UINT type;
        const char* text;
        const char* recorded; // how the transcript records the question's type
    };
    const ui::UINT described = ui::MB_YESNO | ui::MB_ICONEXCLAMATION | ui::MB_DEFBUTTON2;
    const Case cases[] = {
        {"sdb1",
         {{"PHOTO.JPG", 1000}, {"TRIP/A.JPG", 2000}, {"TRIP/B.JPG", 500}},
         described,
         "ﾄﾞﾗｲﾌﾞ[A:]のﾒﾃﾞｨｱ「PHOTOS」(1,048,576 ﾊﾞｲﾄ) には ﾌｧｲﾙ 3 個と ﾌｫﾙﾀﾞ 1 個 (合計 3,500 ﾊﾞｲﾄ) があります。\n",
         "message 0x134 "},
        {"sdc1",
         {{"VARNO.$$$", 0}, {"OLD.BIN", 700}, {"NOTES.TXT", 10}},
         described,
         "ﾌｧｲﾙ 3 個と ﾌｫﾙﾀﾞ 0 個 (合計 790 ﾊﾞｲﾄ) があります。ｾｯﾄ「OLD.BIN」の 2 枚目も入っています。\n",
         "message 0x134 "},
        {"sdd1",
         {{"VARNO.$$$", 0}, {"OLD.BIN", 700}},
         ui::MB_YESNO,
         "ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。",
         "message 0x04 \"Parvolin\" \"ｺﾋﾟｰ先"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop_.AddMedium(c.name, {.label = "PHOTOS", .size = 1 << 20});
        for (const auto& [path, size] : c.files) {
            const fs::path file = desktop_.MediumStore(c.name) / path;
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << (path == "VARNO.$$$" ? setRecord : Content(size));
        }
        test::AppHarness& copy = StartCopy("SMALL.BIN");
        copy.user.Click(ui::IDOK).In(kPrompt);
        copy.user.AnswerMessage(c.type, ui::IDNO).Expecting(c.text);
        ASSERT_NO_THROW(copy.View().OnCopy());
        EXPECT_TRUE(copy.user.Finished()) << copy.user.Next()->Describe();
        EXPECT_THAT(Lines("message "), testing::Contains(testing::StartsWith(c.recorded)));
        for (const auto& [path, size] : c.files) {
            EXPECT_TRUE(fs::exists(desktop_.MediumStore(c.name) / path)) << path;
        }
        harness_.reset();
        // The next case's medium is the only one in: this one goes.
        dos::ReleaseMedium('A');
    }
}

// Once the copy has used A: for a stick, A: stays a real drive: with no medium in it, or a stick
// without a file system, the prompt says so and asks again; the virtual floppy that stands in when
// no medium is in is never written to in the middle of the set.
TEST_F(RemovableMedia, ALetterKeepsMeaningARealDriveForTheRun)
{
    if (!test::MockDesktop::RealMounts()) {
        GTEST_SKIP() << "media of a limited size need tmpfs mounts, which need root";
    }
    std::ofstream(work_ / "BIG.BIN", std::ios::binary) << Content(100'000);
    desktop_.AddMedium("sdb1", {.label = "DISK1", .size = kMediumBytes});
    // The second prompt's first OK finds no medium, its second a blank stick; its third the stick
    // that goes on with the set.
    AtCopyPrompts([this](int prompts) {
        if (prompts == 3) {
            desktop_.AddMedium("sdc1", {.label = "", .fileSystem = ""});
        } else if (prompts == 4) {
            // The blank stick is pulled and the right one put in.
            desktop_.RemoveMedium("sdc1");
            desktop_.AddMedium("sdd1", {.label = "DISK2", .size = kMediumBytes});
        }
    });
    test::AppHarness& copy = StartCopy("BIG.BIN");
    copy.user.Click(ui::IDOK).In(kPrompt);
    copy.user.Click(ui::IDOK).In(kPrompt);
    copy.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ﾄﾞﾗｲﾌﾞ[A:]にﾒﾃﾞｨｱが入っていません。");
    copy.user.Click(ui::IDOK).In(kPrompt);
    copy.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ﾄﾞﾗｲﾌﾞ[A:]のﾒﾃﾞｨｱにはﾌｧｲﾙｼｽﾃﾑがありません。");
    copy.user.Click(ui::IDOK).In(kPrompt);
    ASSERT_NO_THROW(copy.View().OnCopy());
    EXPECT_TRUE(copy.user.Finished()) << copy.user.Next()->Describe();
    EXPECT_THAT(Lines("tip "), testing::Contains(testing::HasSubstr("\"A: ﾘﾑｰﾊﾞﾌﾞﾙ ﾄﾞﾗｲﾌﾞ (ﾒﾃﾞｨｱなし)")));
    EXPECT_THAT(Lines("tip "), testing::Contains(testing::HasSubstr("ﾘﾑｰﾊﾞﾌﾞﾙ ﾒﾃﾞｨｱ「」 (ﾌｧｲﾙｼｽﾃﾑなし)")));
    EXPECT_EQ(fs::file_size(desktop_.MediumStore("sdb1") / "BIG.BIN") +
                  fs::file_size(desktop_.MediumStore("sdd1") / "BIG.BIN"),
              100'000u);
    EXPECT_FALSE(fs::exists(work_ / "data/parvolin/floppy-a")) << "nothing went to the virtual floppy";
    EXPECT_THAT(Lines("notice "), testing::ElementsAre(testing::EndsWith("\"2枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。\"")));
    // After the run, A: is a virtual floppy again when no medium is in.
    harness_.reset();
    dos::ReleaseMedium('A');
    desktop_.AddMedium("sdc1", {.label = "", .fileSystem = ""});
    dos::InstallRemovableMediaService(service_.get());
    EXPECT_FALSE(dos::FindDrive('A').value().noMedium);
}

// UDisks2 stops answering while the copy waits for its second medium: OK at the prompt finds no
// medium in A: within about a second, with the windows drawn all the while, says so and asks again.
// Once UDisks2 answers again, the stick put in meanwhile is mounted and the copy goes on; nothing
// goes to the virtual floppy that stands in for A: when there is no service.
TEST_F(RemovableMedia, AUDisks2ThatStopsAnsweringIsWaitedForABoundedWhileAndTheMediumAskedForAgain)
{
    if (!test::MockDesktop::RealMounts()) {
        GTEST_SKIP() << "media of a limited size need tmpfs mounts, which need root";
    }
    std::ofstream(work_ / "BIG.BIN", std::ios::binary) << Content(100'000);
    desktop_.AddMedium("sdb1", {.label = "DISK1", .size = kMediumBytes});
    test::WindowThreadWatch watch;
    long hungMs = -1;
    long hungStallMs = -1;
    AtCopyPrompts([&](int prompts) {
        if (prompts == 2) {
            desktop_.AddMedium("sdc1", {.label = "DISK2", .size = kMediumBytes});
            desktop_.HangUDisks(true);
            watch.Begin();
        } else if (prompts == 3) {
            hungMs = watch.ElapsedMs();
            hungStallMs = watch.LongestStallMs();
            desktop_.HangUDisks(false);
            // The listing that waited through the hang is answered now; the program asks afresh.
            for (int listing = 0; listing < 3 && !service_->Media(); ++listing) {
            }
        }
    });
    test::AppHarness& copy = StartCopy("BIG.BIN");
    copy.user.Click(ui::IDOK).In(kPrompt);
    copy.user.Click(ui::IDOK).In(kPrompt);
    copy.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ﾄﾞﾗｲﾌﾞ[A:]にﾒﾃﾞｨｱが入っていません。");
    copy.user.Click(ui::IDOK).In(kPrompt);
    ASSERT_NO_THROW(copy.View().OnCopy());
    EXPECT_TRUE(copy.user.Finished()) << copy.user.Next()->Describe();
    // From the second prompt to the third: the OK, a listing given up after a second, the message.
    EXPECT_GE(hungMs, 0);
    EXPECT_LT(hungMs, 2'000);
    EXPECT_LT(hungStallMs, 250) << "the windows were not drawn for that long";
    EXPECT_EQ(fs::file_size(desktop_.MediumStore("sdb1") / "BIG.BIN") +
                  fs::file_size(desktop_.MediumStore("sdc1") / "BIG.BIN"),
              100'000u);
    EXPECT_FALSE(fs::exists(work_ / "data/parvolin/floppy-a")) << "nothing went to the virtual floppy";
    EXPECT_THAT(Lines("notice "), testing::ElementsAre(testing::EndsWith("\"2枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。\"")));
}

// The restore is given the wrong stick, which is exchanged for the right one while the question
// waits: Retry mounts the stick now in the drive and the restore goes on from it.
TEST_F(RemovableMedia, RetryAfterTheWrongStickMountsTheOnePutIn)
{
    const std::string content = Content(3000);
    const auto putInMedium = [&](const std::string& name, int number) {
        WriteSetMedium(desktop_.MediumStore(name), "BIG.BIN", number, number == 1, 0, content, content.size());
        desktop_.AddMedium(name, {.label = "DISK" + std::to_string(number)});
    };
    putInMedium("sdb1", 2);
    fs::create_directories(work_ / "out");
    onLine_ = [&](const std::string& line) {
        if (line.starts_with("message ") && line.find("ﾃﾞｨｽｸの順番が違います。") != std::string::npos) {
            desktop_.RemoveMedium("sdb1");
            putInMedium("sdc1", 1);
        }
    };
    test::AppHarness& restore = Start();
    restore.user.Click(ui::IDOK).In("復元もとの指定");
    restore.user.ChooseDirectory(Dos("out"));
    restore.user.Click(ui::IDOK).In("復元メディアのセット");
    restore.user.AnswerMessage(ui::MB_RETRYCANCEL, ui::IDRETRY).Expecting("ﾃﾞｨｽｸの順番が違います。");
    ASSERT_NO_THROW(restore.View().OnRestore());
    EXPECT_TRUE(restore.user.Finished()) << restore.user.Next()->Describe();
    EXPECT_TRUE(test::ReadHostFile(work_ / "out/BIG.BIN") == content) << "the restored file is not the file";
    EXPECT_THAT(desktop_.Journal(),
                testing::ElementsAre("Mount sdb1", "Unmount sdb1 BIG.BIN:3000 VARNO.$$$:80", "PowerOff sdb1",
                                     "Mount sdc1", "Unmount sdc1 BIG.BIN:3000 VARNO.$$$:80", "PowerOff sdc1"));
}

// The first stick, finished, put in again at the second prompt: refused, it is released again
// (unmounted and powered off) for the user to take out, and the copy goes on with the next stick.
TEST_F(RemovableMedia, AFinishedMediumRefusedAtAPromptIsReleasedAgain)
{
    if (!test::MockDesktop::RealMounts()) {
        GTEST_SKIP() << "media of a limited size need tmpfs mounts, which need root";
    }
    std::ofstream(work_ / "BIG.BIN", std::ios::binary) << Content(100'000);
    desktop_.AddMedium("sdb1", {.label = "DISK1", .size = kMediumBytes});
    AtCopyPrompts([this](int prompts) {
        if (prompts == 2) {
            desktop_.AddMedium("sdb1", {.label = "DISK1", .size = kMediumBytes});
        } else if (prompts == 3) {
            desktop_.AddMedium("sdc1", {.label = "DISK2", .size = kMediumBytes});
        }
    });
    test::AppHarness& copy = StartCopy("BIG.BIN");
    copy.user.Click(ui::IDOK).In(kPrompt);
    copy.user.Click(ui::IDOK).In(kPrompt);
    copy.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("このﾒﾃﾞｨｱはｺﾋﾟｰ中のｾｯﾄの 1 枚目です。");
    copy.user.Click(ui::IDOK).In(kPrompt);
    ASSERT_NO_THROW(copy.View().OnCopy());
    EXPECT_TRUE(copy.user.Finished()) << copy.user.Next()->Describe();
    const std::vector<std::string> journal = desktop_.Journal();
    ASSERT_GE(journal.size(), 6u);
    EXPECT_THAT(std::vector<std::string>(journal.begin() + 3, journal.begin() + 6),
                testing::ElementsAre("Mount sdb1", testing::StartsWith("Unmount sdb1 "), "PowerOff sdb1"))
        << "the refused medium was mounted to be looked at, and released again";
    EXPECT_THAT(Lines("notice "), testing::ElementsAre(testing::EndsWith("\"2枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。\"")));
}

// A name that a FAT or NTFS medium refuses is refused at the prompt, naming the character or the
// device name, before the clearing has deleted anything.
TEST_F(RemovableMedia, ANameTheMediumsFileSystemRefusesIsRefusedBeforeTheClearing)
{
    struct Case {
        const char* file;
        const char* fileSystem;
        const char* message;
    };
    const Case cases[] = {
        {"what?.bin", "vfat", "ﾌｧｲﾙ名[what?.bin]の文字「?」は、ﾄﾞﾗｲﾌﾞ[A:]のﾌｧｲﾙｼｽﾃﾑ(vfat)では使えません。"},
        {"a<b.bin", "exfat", "の文字「<」は、ﾄﾞﾗｲﾌﾞ[A:]のﾌｧｲﾙｼｽﾃﾑ(exfat)では使えません。"},
        {"AUX.BIN", "ntfs", "ﾌｧｲﾙ名[AUX.BIN]は装置名なので、ﾄﾞﾗｲﾌﾞ[A:]のﾌｧｲﾙｼｽﾃﾑ(ntfs)では使えません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(work_ / c.file, std::ios::binary) << Content(100);
        desktop_.AddMedium("sdb1", {.label = "STICK", .fileSystem = c.fileSystem});
        std::ofstream(desktop_.MediumStore("sdb1") / "KEEP.TXT") << "keep";
        dos::InstallRemovableMediaService(service_.get());
        test::AppHarness& copy = StartCopy(c.file);
        copy.user.Click(ui::IDOK).In(kPrompt);
        copy.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(c.message);
        copy.user.Click(ui::IDCANCEL).In(kPrompt);
        copy.user.AnswerMessage(ui::MB_YESNO, ui::IDYES).Expecting("ｺﾋﾟｰは中断されます。いいですか？");
        ASSERT_NO_THROW(copy.View().OnCopy());
        EXPECT_TRUE(copy.user.Finished()) << copy.user.Next()->Describe();
        EXPECT_TRUE(fs::exists(desktop_.MediumStore("sdb1") / "KEEP.TXT")) << "nothing was cleared";
        EXPECT_FALSE(fs::exists(desktop_.MediumStore("sdb1") / "VARNO.$$$"));
        harness_.reset();
        dos::ReleaseMedium('A');
    }
}

// A copy onto the stack of virtual floppies that holds a set of four disks: one question names the
// set, No by default. Kept, nothing changes; replaced, no disk asks again, the disks of the new set
// hold only it and the old set's fourth disk is gone. The prompt's drive list names the disk the
// prompt is about to use.
TEST_F(RemovableMedia, ASecondSetOnAStackIsAskedAboutOnceAndReplacesTheFirst)
{
    const fs::path stack = work_ / "data/parvolin/floppy-a";
    for (int number = 1; number <= 4; ++number) {
        WriteSetMedium(stack / ("DISK0" + std::to_string(number)), "OLD.BIN", number, number == 4, 77, Content(100),
                       400);
    }
    const std::string source = Content(3'000'000);
    std::ofstream(work_ / "NEW.BIN", std::ios::binary) << source;
    const ui::UINT question = ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2;
    const char* const asked = "ﾄﾞﾗｲﾌﾞ[A:]には ﾌｧｲﾙ[OLD.BIN]のｾｯﾄ (4 枚、";

    {
        test::AppHarness& kept = StartCopy("NEW.BIN");
        kept.user.AnswerMessage(question, ui::IDNO).Expecting(asked);
        ASSERT_NO_THROW(kept.View().OnCopy());
        EXPECT_TRUE(kept.user.Finished()) << kept.user.Next()->Describe();
        for (int number = 1; number <= 4; ++number) {
            EXPECT_TRUE(fs::exists(stack / ("DISK0" + std::to_string(number)) / "OLD.BIN")) << number;
        }
        harness_.reset();
    }

    test::AppHarness& copy = StartCopy("NEW.BIN");
    copy.user.AnswerMessage(question, ui::IDYES).Expecting(asked);
    for (int i = 0; i < 3; ++i) {
        copy.user.Click(ui::IDOK).In(kPrompt);
    }
    ASSERT_NO_THROW(copy.View().OnCopy());
    EXPECT_TRUE(copy.user.Finished()) << copy.user.Next()->Describe();
    std::string joined;
    for (int number = 1; number <= 3; ++number) {
        const fs::path disk = stack / ("DISK0" + std::to_string(number));
        EXPECT_FALSE(fs::exists(disk / "OLD.BIN")) << number;
        joined += test::ReadHostFile(disk / "NEW.BIN");
    }
    EXPECT_TRUE(joined == source) << "the new set is not the file";
    EXPECT_FALSE(fs::exists(stack / "DISK04")) << "the old set's last disk stays behind as an orphan";
    // Each prompt's drive list places A: at the disk that prompt asks for.
    std::vector<std::string> places;
    for (const std::string& tip : Lines("tip \"" + std::string(kPrompt) + "\" 112 0 ")) {
        const std::size_t at = tip.find("\n場所: ");
        places.push_back(at == std::string::npos ? tip : tip.substr(at + 1, tip.find('\n', at + 1) - at - 1));
    }
    std::vector<std::string> expected;
    for (int number = 1; number <= 3; ++number) {
        expected.push_back("場所: " + dos::Utf8ToCp932((stack / ("DISK0" + std::to_string(number))).string()).value());
    }
    EXPECT_EQ(places, expected);
    // The notice at the end says where the set is.
    EXPECT_THAT(Lines("notice "),
                testing::ElementsAre(testing::EndsWith(
                    "\"3枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。\nﾌｫﾙﾀﾞ: " + dos::Utf8ToCp932(stack.string()).value() + "\"")));
}

// The drives are the machine's own, labelled, in a stable order from A:, mounted or not; without
// a bus the service adds nothing and the drives are those of the mount table, as without it.
TEST_F(RemovableMedia, DrivesComeFromTheServiceAndFromTheMountTableWithoutABus)
{
    desktop_.AddMedium("sdc1", {.label = "BACKUP", .fileSystem = "exfat", .mounted = true});
    desktop_.AddMedium("sdb1", {.label = "STICK"});
    std::vector<dos::Drive> drives = dos::CurrentDrives();
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].letter, 'A');
    EXPECT_EQ(drives[0].label, "STICK");
    EXPECT_EQ(drives[0].hostRoot, "") << "not mounted: nothing on it can be reached";
    EXPECT_EQ(dos::HostPathToDos(work_.string()).value().substr(0, 2), "C:") << "an unmounted drive holds no host path";
    EXPECT_EQ(drives[1].letter, 'B');
    EXPECT_EQ(drives[1].label, "BACKUP");
    EXPECT_EQ(drives[1].fileSystem, "exfat");
    EXPECT_FALSE(drives[1].hostRoot.empty());
    EXPECT_EQ(drives[2].letter, 'C');

    // A prompt answered on A: mounts its medium.
    EXPECT_EQ(dos::MountMedium('a'), dos::MountResult::Ready);
    EXPECT_FALSE(dos::FindDrive('A').value().hostRoot.empty());

    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    dos::InstallRemovableMediaService(service_.get());
    const std::vector<dos::Drive> withService = dos::CurrentDrives();
    dos::InstallRemovableMediaService(nullptr);
    const std::vector<dos::Drive> withoutService = dos::CurrentDrives();
    ASSERT_EQ(withService.size(), withoutService.size());
    for (std::size_t i = 0; i < withService.size(); ++i) {
        EXPECT_EQ(withService[i].letter, withoutService[i].letter);
        EXPECT_EQ(withService[i].hostRoot, withoutService[i].hostRoot);
        EXPECT_EQ(withService[i].mediumId, "");
    }
    EXPECT_EQ(dos::MountMedium('a'), dos::MountResult::Ready) << "a drive of no service needs nothing";
    EXPECT_EQ(dos::ReleaseMedium('a'), dos::ReleaseResult::Failed);
}

} // namespace
