#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "copy/destination_clearing.h"
#include "dialogs/deleting_dlg.h"
#include "platform/dos/directory.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_io.h"
#include "tests/support/app_harness.h"
#include "tests/support/bind_mount.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

constexpr char kNotDeleted[] = "ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙが消去できません。";
constexpr char kTextPrefix[] = "text \"削除中...\" 131 \"";

// Runs a shell command of the test's own (mtools), quietly; its exit status, and its output when asked.
int Shell(const std::string& command, std::string* output = nullptr)
{
    const std::string quiet = "MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 " + command + " 2>/dev/null";
    FILE* pipe = popen((output ? quiet : quiet + " >/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[4096];
    for (std::size_t got = 0; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        if (output != nullptr) {
            output->append(buffer, got);
        }
    }
    return pclose(pipe);
}

// The entries of a FAT image with their hidden, system and read-only bits ("HSR" as they are set).
std::map<std::string, std::string> ImageEntries(const fs::path& image)
{
    std::string listing;
    Shell("mattrib -/ -i " + image.string() + " ::", &listing);
    std::map<std::string, std::string> entries;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t name = line.find("::/");
        if (name == std::string::npos || name + 3 == line.size()) {
            continue;
        }
        std::string bits;
        for (const char bit : {'H', 'S', 'R'}) {
            if (line.substr(0, name).find(bit) != std::string::npos) {
                bits += bit;
            }
        }
        entries[line.substr(name + 3)] = bits;
    }
    return entries;
}

std::string BootSector(const fs::path& image)
{
    std::ifstream in(image, std::ios::binary);
    std::string sector(512, '\0');
    in.read(sector.data(), 512);
    return sector;
}

// Drive A: as a medium to clear and the program on the scripted screen with its deleting dialog
// open, as the copy opens it before the clearing.
class Clearing : public testing::Test {
protected:
    Clearing() { EXPECT_TRUE(Dialog()->Create()); }

    CDeletingDlg* Dialog() const { return h_.View().m_pDeletingDlg.get(); }
    fs::path Root() const { return drives_.Root('A'); }

    void MakeDirectory(const std::string& path) const { fs::create_directories(Root() / test::Utf8(path)); }
    void MakeFile(const std::string& path) const { drives_.Write('A', path, "data of " + path); }
    void MakeReadOnly(const std::string& path) const
    {
        fs::permissions(Root() / test::Utf8(path),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    // Every entry below the root, as paths relative to it with '/'.
    std::set<std::string> Remaining() const
    {
        std::set<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(Root())) {
            entries.insert(fs::relative(entry.path(), Root()).generic_string());
        }
        return entries;
    }

    // The texts shown in the deleting dialog, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        const std::string prefix = kTextPrefix;
        for (const std::string& line : h_.screen.Transcript()) {
            if (line.rfind(prefix, 0) == 0) {
                texts.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
            }
        }
        return texts;
    }

    long MessageCount() const
    {
        return std::ranges::count_if(h_.screen.Transcript(),
                                     [](const std::string& line) { return line.rfind("message ", 0) == 0; });
    }

    void ExpectNotDeletedMessage() { h_.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(kNotDeleted); }

    // The names a search of the drive's current directory lists, in its order.
    static std::vector<std::string> Listing()
    {
        std::vector<std::string> names;
        dos::find_t record;
        for (unsigned found = dos::_dos_findfirst("A:*.*", dos::_A_SUBDIR, &record); found == 0;
             found = dos::_dos_findnext(&record)) {
            names.emplace_back(record.name);
        }
        return names;
    }

    static std::string CurrentDirectory() { return dos::GetCurrentDirectory(1).value_or("none"); }

    test::TempDrives drives_{{'A'}, {'C', "fixed"}};
    test::AppHarness h_{"C:\\PARVOLIN.EXE"};
};

TEST_F(Clearing, WhatTheWalkRemovesAndWhatItLeaves)
{
    struct Case {
        const char* name;
        std::vector<std::string> directories;
        std::vector<std::string> files;
        std::vector<std::string> readOnly; // made read-only after the files
        int subdirectories;
        int driveHasFiles;
        int result;
        std::set<std::string> remaining;
        bool message;
    };
    const std::string longName(254, 'L');
    const Case cases[] = {
        {"an empty root", {}, {}, {}, 1, 0, 1, {}, false},
        {"only subdirectories, subdirectories off", {"D1", "D2/E"}, {}, {}, 0, 1, 1, {"D1", "D2", "D2/E"}, false},
        {"files and a subdirectory, subdirectories off",
         {},
         {"FILE1", "SUB/FILE2"},
         {},
         0,
         1,
         1,
         {"SUB", "SUB/FILE2"},
         false},
        {"files and nested subdirectories, subdirectories on",
         {"SUB/EMPTY"},
         {"FILE1", "SUB/FILE2", "SUB/DEEP/FILE3"},
         {},
         1,
         1,
         1,
         {},
         false},
        {"a subdirectories flag other than 1 leaves them", {}, {"SUB/FILE2"}, {}, 2, 1, 1, {"SUB", "SUB/FILE2"}, false},
        {"a hidden file keeps itself and its directory",
         {},
         {"SUB/.hidden", "SUB/SEEN"},
         {},
         1,
         1,
         1,
         {"SUB", "SUB/.hidden"},
         false},
        {"a hidden file alone in the root", {}, {".hidden"}, {}, 1, 0, 1, {".hidden"}, false},
        {"a read-only file in a subdirectory",
         {},
         {"SUB/LOCKED"},
         {"SUB/LOCKED"},
         1,
         1,
         0,
         {"SUB", "SUB/LOCKED"},
         true},
        {"a read-only directory is taken for a file", {"RO"}, {}, {"RO"}, 1, 1, 0, {"RO"}, true},
        // The entry's path would not fit a path area: refused, never cut to another name.
        {"a name too long for the path area", {}, {longName}, {}, 1, 1, 0, {longName}, true},
        // A host name holding a backslash is no DOS name: the walk never sees it, nor what it holds.
        {"a host name that reads as a path",
         {"IN\\SIDE"},
         {"IN\\SIDE/KEPT"},
         {},
         1,
         0,
         1,
         {"IN\\SIDE", "IN\\SIDE/KEPT"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Root());
        fs::create_directory(Root());
        for (const std::string& directory : c.directories) {
            MakeDirectory(directory);
        }
        for (const std::string& file : c.files) {
            MakeFile(file);
        }
        for (const std::string& path : c.readOnly) {
            MakeReadOnly(path);
        }
        const long messagesBefore = MessageCount();
        if (c.message) {
            ExpectNotDeletedMessage();
        }
        EXPECT_EQ(DriveHasFiles('a'), c.driveHasFiles);
        EXPECT_EQ(ClearDrive('a', c.subdirectories, Dialog()), c.result);
        std::set<std::string> expected;
        for (const std::string& path : c.remaining) {
            expected.insert(test::Utf8(path));
        }
        EXPECT_EQ(Remaining(), expected);
        EXPECT_EQ(MessageCount() - messagesBefore, c.message ? 1 : 0);
        EXPECT_TRUE(h_.user.Finished());
        EXPECT_EQ(CurrentDirectory(), "A:\\");
    }
}

TEST_F(Clearing, NumbersEachEntryAtItsLevelAndTheDirectoryAfterItsContents)
{
    MakeFile("FILE1");
    MakeFile("SUB/FILE2");
    const std::vector<std::string> root = Listing();
    ASSERT_EQ(root.size(), 2u);

    EXPECT_EQ(ClearDrive('a', 1, Dialog()), 1);
    const std::vector<std::string> fileFirst = {"1.A:FILE1", "1.A:FILE2", "2.A:SUB"};
    const std::vector<std::string> subFirst = {"1.A:FILE2", "1.A:SUB", "2.A:FILE1"};
    EXPECT_EQ(Texts(), root.front() == "FILE1" ? fileFirst : subFirst);
    EXPECT_TRUE(Remaining().empty());
    EXPECT_EQ(CurrentDirectory(), "A:\\");
}

// Both steps work where the drive's current directory stands, and the walk leaves it there.
TEST_F(Clearing, BothStepsWorkInTheDrivesCurrentDirectory)
{
    MakeDirectory("EMPTY");
    MakeFile("ROOTFILE");
    MakeFile("SUB/INNER");
    ASSERT_EQ(dos::_chdir("A:EMPTY"), 0);
    // Its entries "." and ".." count.
    EXPECT_EQ(DriveHasFiles('a'), 1);

    ASSERT_EQ(dos::_chdir("A:\\SUB"), 0);
    EXPECT_EQ(ClearDrive('a', 1, Dialog()), 1);
    EXPECT_EQ(Remaining(), (std::set<std::string>{"EMPTY", "ROOTFILE", "SUB"}));
    EXPECT_EQ(Texts(), std::vector<std::string>{"1.A:INNER"});
    EXPECT_EQ(CurrentDirectory(), "A:\\SUB");
}

TEST_F(Clearing, AFailedDeletionStopsAtOnceAndKeepsWhatWentBefore)
{
    for (const char* name : {"F1", "F2", "F3", "LOCKED", "F4", "F5"}) {
        MakeFile(name);
    }
    MakeReadOnly("LOCKED");
    ExpectNotDeletedMessage();
    EXPECT_EQ(ClearDrive('A', 1, Dialog()), 0);

    // The walk showed each entry before deleting it; the last one shown is the one that failed.
    const std::vector<std::string> texts = Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), std::to_string(texts.size()) + ".A:LOCKED");
    std::set<std::string> shown;
    for (const std::string& text : texts) {
        shown.insert(text.substr(text.find(':') + 1));
    }
    for (const char* name : {"F1", "F2", "F3", "F4", "F5"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::exists(Root() / name), !shown.contains(name));
    }
    EXPECT_TRUE(fs::exists(Root() / "LOCKED"));
    EXPECT_EQ(MessageCount(), 1);
}

TEST_F(Clearing, AFixedDriveIsRefusedWithoutDeletingAnything)
{
    drives_.Write('C', "HOME/LETTER.TXT", "the user's");
    drives_.Write('C', "NOTES.TXT", "notes");
    h_.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("固定ﾃﾞｨｽｸのﾌｧｲﾙは消去しません。");
    EXPECT_EQ(ClearDrive('c', 1, Dialog()), 0);
    EXPECT_EQ(drives_.Read('C', "HOME/LETTER.TXT"), "the user's");
    EXPECT_EQ(drives_.Read('C', "NOTES.TXT"), "notes");
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(MessageCount(), 1);
    EXPECT_TRUE(h_.user.Finished());
}

TEST_F(Clearing, ASymbolicLinkIsDeletedAsALinkAndItsTargetStays)
{
    const fs::path target = drives_.Outside() / "TARGET";
    fs::create_directories(target);
    std::ofstream(target / "KEEP") << "outside the medium";
    fs::create_directory_symlink(target, Root() / "LINK");

    EXPECT_EQ(ClearDrive('a', 1, Dialog()), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Root() / "LINK")));
    EXPECT_TRUE(fs::exists(target / "KEEP"));
    EXPECT_EQ(Texts(), std::vector<std::string>{"1.A:LINK"});
}

// A folder of the medium that is a bind mount of a folder of the user's on the same file system
// is a mount point like any other: the clearing never enters it.
TEST_F(Clearing, ABindMountOnTheMediumIsNeverEntered)
{
    const fs::path mine = drives_.Outside() / "MINE";
    fs::create_directories(mine / "SUB");
    std::ofstream(mine / "KEEP") << "the user's";
    std::ofstream(mine / "SUB" / "KEEP") << "the user's";
    fs::create_directory(Root() / "BIND");
    MakeFile("OLD.BIN");
    const test::BindMount bind(mine, Root() / "BIND");
    if (!bind.Made()) {
        GTEST_SKIP() << "cannot bind-mount here (" << bind.Why() << ")";
    }

    EXPECT_EQ(ClearDrive('a', 1, Dialog()), 1);
    EXPECT_TRUE(fs::exists(mine / "KEEP"));
    EXPECT_TRUE(fs::exists(mine / "SUB" / "KEEP"));
    EXPECT_FALSE(fs::exists(Root() / "OLD.BIN"));
    EXPECT_EQ(Texts(), std::vector<std::string>{"1.A:OLD.BIN"});
}

// The message steps come after every entry from find-next that was a deleted file or a directory
// left alone, never after the first entry of a listing: a Cancel at the second step arrives after
// the last entry, when the listing has ended, and the walk reaches its end.
TEST_F(Clearing, MessageStepsFollowOnlyTheEntriesAfterTheFirst)
{
    struct Case {
        const char* name;
        std::vector<std::string> directories;
        std::vector<std::string> files;
        int subdirectories;
    };
    const Case cases[] = {
        {"directories left alone", {"D1", "D2", "D3"}, {}, 0},
        {"deleted files", {}, {"F1", "F2", "F3"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Root());
        fs::create_directory(Root());
        CDeletingDlg& dialog = *Dialog();
        if (dialog.GetSafeHwnd() == ui::kNoWindow) {
            ASSERT_TRUE(dialog.Create());
        }
        for (const std::string& directory : c.directories) {
            MakeDirectory(directory);
        }
        for (const std::string& file : c.files) {
            MakeFile(file);
        }
        h_.user.Click(CDeletingDlg::IDC_CANCEL_DELETING).In("削除中...").AtPump(2);
        EXPECT_EQ(ClearDrive('a', c.subdirectories, &dialog), 1);
        EXPECT_TRUE(h_.user.Finished());
        EXPECT_EQ(dialog.GetSafeHwnd(), ui::kNoWindow);
        EXPECT_EQ(Remaining().size(), c.directories.size());
    }
}

TEST_F(Clearing, CancelDuringANestedWalkStopsAfterTheNextFindAndReturnsToTheRoot)
{
    // Cancel at each of the first message steps of the walk inside SUB.
    for (int cancelAt = 1; cancelAt <= 4; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        fs::remove_all(Root());
        fs::create_directory(Root());
        for (const char* name : {"F1", "F2", "F3", "F4", "F5", "F6"}) {
            MakeFile(std::string("SUB/") + name);
        }
        if (Dialog()->GetSafeHwnd() == ui::kNoWindow) {
            ASSERT_TRUE(Dialog()->Create());
        }
        ASSERT_EQ(dos::_chdir("A:SUB"), 0);
        const std::vector<std::string> listing = Listing();
        ASSERT_EQ(dos::_chdir("A:.."), 0);

        // Inside SUB the entries "." and ".." get no message step while subdirectories are
        // cleared; every other entry after the first does. The files deleted are those up to the
        // step of the Cancel; the next find-next still finds an entry, so the walk stops there.
        std::size_t deleted = 0;
        int steps = 0;
        for (std::size_t i = 0; i < listing.size() && steps < cancelAt; ++i) {
            const bool dot = listing[i] == "." || listing[i] == "..";
            deleted += dot ? 0 : 1;
            steps += i > 0 && !dot ? 1 : 0;
        }
        const std::size_t textsBefore = Texts().size();

        h_.user.Click(CDeletingDlg::IDC_CANCEL_DELETING).In("削除中...").AtPump(cancelAt);
        EXPECT_EQ(ClearDrive('a', 1, Dialog()), 0);
        EXPECT_TRUE(h_.user.Finished());
        EXPECT_EQ(Remaining().size(), 1 + 6 - deleted);
        EXPECT_TRUE(fs::is_directory(Root() / "SUB"));
        EXPECT_EQ(Texts().size() - textsBefore, deleted);
        EXPECT_EQ(MessageCount(), 0);
        EXPECT_EQ(CurrentDirectory(), "A:\\");

        // With the dialog closed the walk touches nothing at all.
        EXPECT_EQ(ClearDrive('a', 1, Dialog()), 0);
        EXPECT_EQ(ClearDrive('a', 1, nullptr), 0);
        EXPECT_EQ(Remaining().size(), 1 + 6 - deleted);
    }
}

// A floppy image of the user's own as an images drive's medium: a label, boot code of its own,
// hidden and system files, a hidden folder, a folder that holds a hidden file and, in some rows, a
// read-only file. The clearing deletes what it would delete on any FAT medium and nothing else, and
// the copy's file goes into the image beside what stays: the image keeps its boot sector, label and
// attributes.
TEST(ClearingAnImage, TheUsersOwnImageKeepsWhatTheClearingMustNotDelete)
{
    if (Shell("command -v mformat") != 0) {
        GTEST_SKIP() << "mtools are not installed";
    }
    struct Case {
        const char* name;
        bool clearing;
        bool readOnlyFile;
    };
    const Case cases[] = {
        {"clearing off", false, true},
        {"clearing on", true, false},
        {"clearing on, a read-only file", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDrives drives({{'A', "images"}, {'C', "fixed"}});
        test::AppHarness h("C:\\PARVOLIN.EXE");
        const fs::path image = drives.Root('A') / "DISK01.IMG";
        const fs::path made = drives.Outside();
        for (const char* file : {"NORMAL.TXT", "HIDDEN.TXT", "SYSTEM.SYS", "READONLY.TXT", "INSIDE.TXT"}) {
            std::ofstream(made / file) << "the user's " << file;
        }
        const std::string i = " -i " + image.string() + " ";
        std::string build = "mformat -C -f 1440 -v USERDISK" + i + ":: && mmd" + i + "::/HIDDIR ::/VISIBLE && mcopy" +
                            i + (made / "NORMAL.TXT").string() + " " + (made / "HIDDEN.TXT").string() + " " +
                            (made / "SYSTEM.SYS").string() + " :: && mcopy" + i + (made / "INSIDE.TXT").string() +
                            " ::/HIDDIR && mcopy" + i + (made / "NORMAL.TXT").string() + " " +
                            (made / "HIDDEN.TXT").string() + " ::/VISIBLE && mattrib" + i +
                            "+h ::/HIDDEN.TXT ::/HIDDIR ::/VISIBLE/HIDDEN.TXT && mattrib" + i + "+s ::/SYSTEM.SYS";
        if (c.readOnlyFile) {
            build += " && mcopy" + i + (made / "READONLY.TXT").string() + " :: && mattrib" + i + "+r ::/READONLY.TXT";
        }
        ASSERT_EQ(Shell(build), 0);
        // Boot code of the user's own after the parameter block.
        {
            std::fstream boot(image, std::ios::in | std::ios::out | std::ios::binary);
            boot.seekp(0x60);
            boot << "USER BOOT CODE!!";
        }
        const std::string bootBefore = BootSector(image);

        if (c.clearing && c.readOnlyFile) {
            h.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting(kNotDeleted);
        }
        if (c.clearing) {
            CDeletingDlg& deleting = *h.View().m_pDeletingDlg;
            ASSERT_TRUE(deleting.Create());
            EXPECT_EQ(ClearDrive('A', 1, &deleting), c.readOnlyFile ? 0 : 1);
        }
        const dos::HFILE record = dos::_lcreat("A:\\VARNO.$$$", 0);
        ASSERT_NE(record, dos::HFILE_ERROR);
        EXPECT_EQ(dos::_lwrite(record, "record", 6), 6);
        EXPECT_EQ(dos::_lclose(record), 0);

        EXPECT_TRUE(BootSector(image) == bootBefore);
        EXPECT_EQ(Shell("mdir" + i + ":: | grep -q 'Volume in drive : is USERDISK'"), 0);
        EXPECT_EQ(Shell("PATH=$PATH:/usr/sbin fsck.fat -n " + image.string()), 0);
        std::map<std::string, std::string> expected = {
            {"HIDDEN.TXT", "H"},         {"SYSTEM.SYS", "S"}, {"HIDDIR", "H"},   {"HIDDIR/INSIDE.TXT", ""},
            {"VISIBLE/HIDDEN.TXT", "H"}, {"VISIBLE", ""},     {"VARNO.$$$", ""},
        };
        if (c.readOnlyFile) {
            expected["READONLY.TXT"] = "R";
        }
        if (!c.clearing) {
            expected["NORMAL.TXT"] = "";
            expected["VISIBLE/NORMAL.TXT"] = "";
        }
        std::map<std::string, std::string> entries = ImageEntries(image);
        if (c.clearing && c.readOnlyFile) {
            // Where the walk met the read-only file depends on the listing's order: what it deleted
            // before that is gone, the rest stays.
            entries.erase("NORMAL.TXT");
            entries.erase("VISIBLE/NORMAL.TXT");
        }
        EXPECT_EQ(entries, expected);
        EXPECT_EQ(Shell("mtype" + i + "::/HIDDIR/INSIDE.TXT | grep -qx \"the user's INSIDE.TXT\""), 0);
    }
}

} // namespace
