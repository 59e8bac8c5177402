#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dostool/kvt_core.h"
#include "format/varno_record.h"
#include "tests/dostool/kvt_test_support.h"

// The tool's core over a system of our own, for the failures no real medium gives on demand: a
// piece that cannot be read, closes and date services that fail. The core is built here with the
// DOS build's 80-byte path areas, so the limits of the DOS build are checked as well.

namespace {

using namespace kvt_test;

struct FakeFile {
    std::string bytes;
    // Reads of the file fail from this offset on.
    std::size_t readFailsAt = std::string::npos;
};

struct OpenHandle {
    std::string path;
    std::size_t position = 0;
};

// The fake system's state; the core's interface is plain function pointers.
struct Fake {
    std::map<std::string, FakeFile> files;
    std::map<int, OpenHandle> handles;
    // Paths whose close reports a failure.
    std::set<std::string> closeFails;
    int nextHandle = 5;
    std::string console;
    std::string keys;
    std::string currentDirectory = "A:\\";
    bool getTimeFails = false;
    bool setTimeFails = false;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    // Date and time the output was given, and whether its handle was closed.
    std::uint16_t outputDate = 0xFFFF;
    std::uint16_t outputTime = 0xFFFF;
    std::size_t destinationRoom = std::string::npos;
};

Fake fake;

FakeFile& FileOf(int handle)
{
    return fake.files[fake.handles.at(handle).path];
}

const kvt::KvtSystem kFakeSystem = {
    [](const char* text, int length) { fake.console.append(text, static_cast<std::size_t>(length)); },
    [](char* area, int size) {
        if (static_cast<int>(fake.currentDirectory.size()) >= size) {
            return false;
        }
        fake.currentDirectory.copy(area, fake.currentDirectory.size());
        area[fake.currentDirectory.size()] = 0;
        return true;
    },
    [] {},
    []() -> int {
        if (fake.keys.empty()) {
            return kvt::kEndOfInput;
        }
        const std::uint8_t key = static_cast<std::uint8_t>(fake.keys[0]);
        fake.keys.erase(0, 1);
        return key;
    },
    [](const char* path) {
        if (fake.files.count(path) == 0) {
            return kvt::kNoHandle;
        }
        fake.handles[fake.nextHandle] = {path, 0};
        return fake.nextHandle++;
    },
    [](const char* path) {
        fake.files[path] = {};
        fake.handles[fake.nextHandle] = {path, 0};
        return fake.nextHandle++;
    },
    [](int handle, void* buffer, std::int32_t count) -> std::int32_t {
        OpenHandle& open = fake.handles.at(handle);
        const FakeFile& file = FileOf(handle);
        if (open.position >= file.readFailsAt) {
            return -1;
        }
        const std::size_t taken =
            file.bytes.copy(static_cast<char*>(buffer), static_cast<std::size_t>(count), open.position);
        open.position += taken;
        return static_cast<std::int32_t>(taken);
    },
    [](int handle, const void* buffer, std::int32_t count) -> std::int32_t {
        FakeFile& file = FileOf(handle);
        const std::size_t stored = std::min(static_cast<std::size_t>(count), fake.destinationRoom - file.bytes.size());
        file.bytes.append(static_cast<const char*>(buffer), stored);
        return static_cast<std::int32_t>(stored);
    },
    [](int handle) {
        const bool fails = fake.closeFails.count(fake.handles.at(handle).path) != 0;
        fake.handles.erase(handle);
        return !fails;
    },
    [](const char* path) { fake.files.erase(path); },
    [](int, std::uint16_t* date, std::uint16_t* time) {
        *date = fake.date;
        *time = fake.time;
        return !fake.getTimeFails;
    },
    [](int, std::uint16_t date, std::uint16_t time) {
        fake.outputDate = date;
        fake.outputTime = time;
        return !fake.setTimeFails;
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    // No code page service: the console shows code page 932, the tool speaks Japanese.
    nullptr,
};

// The fake files of one directory, as a directory search of DOS lists them.
struct FakeSearch {
    std::vector<kvt::FoundFile> found;
    std::size_t next = 0;
};
FakeSearch search;

bool NextFound(kvt::FoundFile* found)
{
    if (search.next == search.found.size()) {
        return false;
    }
    *found = search.found[search.next++];
    return true;
}

// The fake system where names are 8.3 only: a search of "X:\DIR\*.*" lists the files directly in
// that directory whose names are 8.3 names already (the tests give the pieces such aliases).
kvt::KvtSystem ShortNameSystem()
{
    kvt::KvtSystem system = kFakeSystem;
    system.findFirstFile = [](const char* pattern, kvt::FoundFile* found) {
        const std::string directory(pattern, std::string_view(pattern).size() - 3);
        search = {};
        for (const auto& [path, file] : fake.files) {
            const std::string name = path.substr(directory.size());
            if (path.compare(0, directory.size(), directory) == 0 && name.find('\\') == std::string::npos &&
                name.size() < sizeof found->name) {
                kvt::FoundFile entry{};
                name.copy(entry.name, name.size());
                entry.size = static_cast<std::uint32_t>(file.bytes.size());
                search.found.push_back(entry);
            }
        }
        return NextFound(found);
    };
    system.findNextFile = NextFound;
    return system;
}

const std::string kPiece = TestBytes(20000, 7);
const auto kPieceLength = static_cast<std::uint32_t>(kPiece.size());

struct CoreCase {
    const char* name;
    void (*prepare)(Fake&);
    std::string argument;
    std::string dialogue; // after the banner
    int status;
    std::optional<std::string> output; // bytes of the output, or none when none may exist
    // A failed close of a piece ends the run with the output still open, as the process's end
    // closes it.
    bool outputLeftOpen = false;
};

void PrintTo(const CoreCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

const std::string kDiskOne = DiskPrompt('A', 1) + "\n";
const std::string kRestoringOne = Restoring("A:\\DATA.BIN");

const CoreCase kCoreCases[] = {
    {"PieceReadFailsAfterABlock", [](Fake& f) { f.files["A:\\DATA.BIN"].readFailsAt = 8192; }, "D:\\",
     kDiskOne + kRestoringOne + Message(kPieceReadError) + std::string(kFailureEnd), 1, kPiece.substr(0, 8192)},
    {"InformationFileCloseFails", [](Fake& f) { f.closeFails.insert("A:\\VARNO.$$$"); }, "D:\\",
     kDiskOne + Message("ﾌｧｲﾙ情報ﾌｧｲﾙｸﾛｰｽﾞｴﾗｰ") + std::string(kFailureEnd), 1, std::nullopt},
    {"PieceCloseFails", [](Fake& f) { f.closeFails.insert("A:\\DATA.BIN"); }, "D:\\",
     kDiskOne + kRestoringOne + Message("読み込みﾌｧｲﾙｸﾛｰｽﾞｴﾗｰ") + std::string(kFailureEnd), 1, kPiece, true},
    {"OutputCloseFailsAfterTheLastDisk", [](Fake& f) { f.closeFails.insert("D:\\DATA.BIN"); }, "D:\\",
     kDiskOne + kRestoringOne + Message("書き込みﾌｧｲﾙｸﾛｰｽﾞｴﾗｰ") + std::string(kSuccessEnd), 0, kPiece},
    {"OutputCloseFailsAfterAFullDisk",
     [](Fake& f) {
         f.closeFails.insert("D:\\DATA.BIN");
         f.destinationRoom = 10000;
     },
     "D:\\",
     kDiskOne + kRestoringOne + Message(kMessage18) + Message("書き込みﾌｧｲﾙｸﾛｰｽﾞｴﾗｰ") + std::string(kFailureEnd), 1,
     kPiece.substr(0, 10000)},
    {"PieceDateCannotBeRead", [](Fake& f) { f.getTimeFails = true; }, "D:\\",
     kDiskOne + Message("ﾌｧｲﾙ作成日時取得ｴﾗｰ") + kRestoringOne + std::string(kSuccessEnd), 0, kPiece},
    {"OutputDateCannotBeSet", [](Fake& f) { f.setTimeFails = true; }, "D:\\",
     kDiskOne + kRestoringOne + Message("ﾌｧｲﾙ作成日時ｾｯﾄｴﾗｰ") + std::string(kSuccessEnd), 0, kPiece},
    {"AnyNonzeroLastDiskFlagEndsTheSet",
     [](Fake& f) {
         f.files["A:\\VARNO.$$$"].bytes[varno::kLastDisk.offset] = 0;
         f.files["A:\\VARNO.$$$"].bytes[varno::kLastDisk.offset + 1] = 1;
     },
     "D:\\", kDiskOne + kRestoringOne + std::string(kSuccessEnd), 0, kPiece},
    {"JoinedOutputPathOf79Bytes", [](Fake&) {}, "D:\\" + std::string(67, 'X'),
     kDiskOne + Restoring("A:\\DATA.BIN") + std::string(kSuccessEnd), 0, kPiece},
    {"JoinedOutputPathOf80Bytes", [](Fake&) {}, "D:\\" + std::string(68, 'X'),
     kDiskOne + Message(kPathTooLong) + std::string(kFailureEnd), 1, std::nullopt},
    {"InformationFilePathTooLong", [](Fake& f) { f.currentDirectory = "A:\\" + std::string(68, 'W'); }, "D:\\",
     Message(kPathTooLong) + std::string(kFailureEnd), 1, std::nullopt},
    {"InputEndsAtTheDiskPrompt", [](Fake& f) { f.keys.clear(); }, "D:\\",
     DiskPrompt('A', 1) + Message(kEndOfInput) + std::string(kFailureEnd), 1, std::nullopt},
    {"InputEndsAtTheOverwriteQuestion", [](Fake& f) { f.files["D:\\DATA.BIN"].bytes = "old"; }, "D:\\",
     kDiskOne + OverwriteQuestion("D:\\DATA.BIN") + Message(kEndOfInput) + std::string(kFailureEnd), 1, "old"},
    {"InputEndsAtTheVersionQuestion",
     [](Fake& f) { f.files["A:\\VARNO.$$$"].bytes = Record("DATA.BIN", 1, true, kPieceLength, 112); }, "D:\\",
     kDiskOne + VersionQuestion() + Message(kEndOfInput) + std::string(kFailureEnd), 1, std::nullopt},
    {"CurrentDirectoryWithoutDosForm", [](Fake& f) { f.currentDirectory = std::string(80, 'W'); }, "D:\\",
     Message("カレントディレクトリを復元元にできません。") + std::string(kFailureEnd), 1, std::nullopt},
};

class KvtCoreTest : public ::testing::TestWithParam<CoreCase> {};

TEST_P(KvtCoreTest, ShowsTheDialogueAndKeepsWhatWasWritten)
{
    const CoreCase& testCase = GetParam();
    fake = Fake{};
    fake.keys = " ";
    fake.date = 0x4EB1;
    fake.time = 0x528F;
    fake.files["A:\\VARNO.$$$"].bytes = Record("DATA.BIN", 1, true, kPieceLength);
    fake.files["A:\\DATA.BIN"].bytes = kPiece;
    testCase.prepare(fake);

    const char* argv[] = {"KVT", testCase.argument.c_str()};
    const int status = kvt::RunKvt(kFakeSystem, 2, argv);

    EXPECT_EQ(fake.console, Banner() + testCase.dialogue);
    EXPECT_EQ(status, testCase.status);
    const std::string outputPath = testCase.argument + (testCase.argument.back() == '\\' ? "" : "\\") + "DATA.BIN";
    if (testCase.output) {
        ASSERT_EQ(fake.files.count(outputPath), 1u);
        EXPECT_EQ(fake.files[outputPath].bytes, *testCase.output);
        bool outputOpen = false;
        for (const auto& [handle, open] : fake.handles) {
            outputOpen = outputOpen || open.path == outputPath;
        }
        EXPECT_EQ(outputOpen, testCase.outputLeftOpen);
    } else {
        EXPECT_EQ(fake.files.size(), 2u) << "a file was created";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KvtCoreTest, ::testing::ValuesIn(kCoreCases),
                         [](const ::testing::TestParamInfo<CoreCase>& info) { return info.param.name; });

// The console's code page chooses the language: under 932 the dialogue above, under any other
// English in plain ASCII. At the newer-version question the kana key "ﾝ" (0xDD) says yes only
// under 932, where the Japanese keyboard has it; "y" says yes under either.
TEST(KvtCoreCodePage, EnglishInAsciiAndTheKanaYesOnlyUnderCodePage932)
{
    struct Row {
        std::uint16_t codePage;
        char versionKey;
        int status;
    };
    for (const Row& row : {Row{932, '\xDD', 0}, Row{437, '\xDD', 1}, Row{437, 'y', 0}, Row{850, 'Y', 0}}) {
        SCOPED_TRACE(testing::Message() << "code page " << row.codePage << " key " << int(row.versionKey & 0xFF));
        fake = Fake{};
        fake.keys = std::string(" ") + row.versionKey;
        fake.files["A:\\VARNO.$$$"].bytes = Record("DATA.BIN", 1, true, kPieceLength, 112);
        fake.files["A:\\DATA.BIN"].bytes = kPiece;
        kvt::KvtSystem system = kFakeSystem;
        static std::uint16_t codePage;
        codePage = row.codePage;
        system.activeCodePage = [] { return codePage; };
        const char* argv[] = {"KVT", "D:\\"};

        EXPECT_EQ(kvt::RunKvt(system, 2, argv), row.status);
        const bool ascii =
            std::ranges::all_of(fake.console, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        EXPECT_EQ(ascii, row.codePage != 932) << fake.console;
        if (row.codePage != 932) {
            EXPECT_NE(fake.console.find("The copied file was made by a newer version than this one."),
                      std::string::npos)
                << fake.console;
        } else {
            EXPECT_EQ(fake.console.find(VersionQuestion()), Banner().size() + kDiskOne.size()) << fake.console;
        }
    }
}

TEST(KvtCoreDate, TheOutputGetsDiskOnesDateOrZeroWhenItCouldNotBeRead)
{
    for (const bool getTimeFails : {false, true}) {
        fake = Fake{};
        fake.keys = " ";
        fake.date = 0x4EB1;
        fake.time = 0x528F;
        fake.getTimeFails = getTimeFails;
        fake.files["A:\\VARNO.$$$"].bytes = Record("DATA.BIN", 1, true, kPieceLength);
        fake.files["A:\\DATA.BIN"].bytes = kPiece;
        const char* argv[] = {"KVT", "D:\\"};
        EXPECT_EQ(kvt::RunKvt(kFakeSystem, 2, argv), 0);
        EXPECT_EQ(fake.outputDate, getTimeFails ? 0 : 0x4EB1);
        EXPECT_EQ(fake.outputTime, getTimeFails ? 0 : 0x528F);
    }
}

// Where names are 8.3 only, a record name DOS cannot open is restored from the piece's alias under
// an 8.3 name made from it; a name DOS opens as it is (lower case too) is used unchanged. The
// aliases are those mtools gives these names on a floppy image.
struct DosNameCase {
    const char* recordName;
    const char* alias;      // the piece's name on the disk
    const char* outputName; // the 8.3 name, or the record's name when it is one
    bool announced;
};

const DosNameCase kDosNameCases[] = {
    {"my long file.name.dat", "MYLONG~1.DAT", "MY_LONG_.DAT", true},
    {"report.html", "REPORT~1.HTM", "REPORT.HTM", true},
    {".profile", "PROFIL~1", "_PROFILE", true},
    {"name.", "NAME", "NAME", true},
    {"con.txt", "CON~1.TXT", "_ON.TXT", true},
    {"データファイル.txt", "_______.TXT", "データフ.TXT", true},
    {"a+b=c.txt", "A_B_C~1.TXT", "A_B_C.TXT", true},
    // An alias that keeps the double-byte characters, as a writer of code page 932 makes it.
    {"データファイル.txt", "データフ.TXT", "データフ.TXT", true},
    {"data.bin", "data.bin", "data.bin", false},
    {"ｶﾅ-1.$$A", "ｶﾅ-1.$$A", "ｶﾅ-1.$$A", false},
};

TEST(KvtCoreDosNames, RestoresFromTheAliasUnderTheAnnouncedName)
{
    const kvt::KvtSystem system = ShortNameSystem();
    for (const DosNameCase& testCase : kDosNameCases) {
        fake = Fake{};
        fake.keys = " ";
        fake.files["A:\\VARNO.$$$"].bytes = Record(testCase.recordName, 1, true, kPieceLength);
        fake.files["A:\\KVT.EXE"].bytes = "MZ";
        const std::string piecePath = std::string("A:\\") + testCase.alias;
        fake.files[piecePath].bytes = kPiece;
        const char* argv[] = {"KVT", "D:\\"};

        EXPECT_EQ(kvt::RunKvt(system, 2, argv), 0) << testCase.recordName;

        const std::string notice = testCase.announced ? DosNameNotice(testCase.recordName, testCase.outputName) : "";
        EXPECT_EQ(fake.console, Banner() + kDiskOne + notice + Restoring(piecePath) + std::string(kSuccessEnd))
            << testCase.recordName;
        EXPECT_EQ(fake.files[std::string("D:\\") + testCase.outputName].bytes, kPiece) << testCase.recordName;
    }
}

// A Japanese DOS name that an image holds only as a long name beside a generated alias, as mtools
// write it: disk 1's piece is that alias, and the output keeps the record's name. Another file is
// never the piece, and an ASCII 8.3 name, which every writer keeps as it is, is never looked for by
// an alias: message 4 names the path as ever.
TEST(KvtCoreDosNames, FindsADosNameByItsAliasOnlyWhereAWriterMadeOne)
{
    const kvt::KvtSystem system = ShortNameSystem();
    const char* argv[] = {"KVT", "D:\\"};
    fake = Fake{};
    fake.keys = " ";
    fake.files["A:\\VARNO.$$$"].bytes = Record("データ.TXT", 1, true, kPieceLength);
    fake.files["A:\\OTHER.TXT"].bytes = "x";
    fake.files["A:\\___.TXT"].bytes = kPiece;
    EXPECT_EQ(kvt::RunKvt(system, 2, argv), 0);
    EXPECT_EQ(fake.console, Banner() + kDiskOne + Restoring("A:\\___.TXT") + std::string(kSuccessEnd));
    EXPECT_EQ(fake.files["D:\\データ.TXT"].bytes, kPiece);

    struct Missing {
        const char* recordName;
        const char* otherFile;
    };
    for (const Missing missing : {Missing{"データ.TXT", "A:\\OTHER.TXT"}, Missing{"DATA.BIN", "A:\\OTHER.BIN"},
                                  Missing{"DATA.BIN", "A:\\DATA~1.BIN"}}) {
        fake = Fake{};
        fake.keys = " ";
        fake.files["A:\\VARNO.$$$"].bytes = Record(missing.recordName, 1, true, kPieceLength);
        fake.files[missing.otherFile].bytes = kPiece;
        EXPECT_EQ(kvt::RunKvt(system, 2, argv), 1) << missing.otherFile;
        EXPECT_EQ(fake.console, Banner() + kDiskOne +
                                    MessageWithPath(kMessage4, std::string("A:\\") + missing.recordName) +
                                    DiskPrompt('A', 1) + Message(kEndOfInput) + std::string(kFailureEnd))
            << missing.otherFile;
        EXPECT_EQ(fake.files.size(), 2u) << "an output was created from " << missing.otherFile;
    }
}

// Only a short form of the record's name beside the record and the tool, whose size fits in the
// file's length, is the piece; none brings the disk up again, more than one ends the run.
TEST(KvtCoreDosNames, TakesTheOneFileThatCanBeThePiece)
{
    const kvt::KvtSystem system = ShortNameSystem();
    const std::string name = "long name.dat";
    const std::string record = Record(name, 1, true, kPieceLength);

    fake = Fake{};
    fake.keys = " ";
    fake.files["A:\\VARNO.$$$"].bytes = record;
    fake.files["A:\\LONGNA~1.DAT"].bytes = kPiece;
    fake.files["A:\\LONGNA~2.DAT"].bytes = kPiece + "x";
    fake.files["A:\\OTHER.DAT"].bytes = "other";
    fake.files["A:\\L.DAT"].bytes = "short";
    const char* argv[] = {"KVT", "D:\\"};
    EXPECT_EQ(kvt::RunKvt(system, 2, argv), 0) << fake.console;
    EXPECT_EQ(fake.files["D:\\LONG_NAM.DAT"].bytes, kPiece);

    fake = Fake{};
    fake.keys = "  ";
    fake.files["A:\\VARNO.$$$"].bytes = record;
    fake.files["A:\\OTHER.DAT"].bytes = "other";
    EXPECT_EQ(kvt::RunKvt(system, 2, argv), 1);
    EXPECT_EQ(fake.console, Banner() + kDiskOne + DosNameNotice(name, "LONG_NAM.DAT") +
                                MessageWithPath(kMessage4, name) + kDiskOne + MessageWithPath(kMessage4, name) +
                                DiskPrompt('A', 1) + Message(kEndOfInput) + std::string(kFailureEnd));

    fake = Fake{};
    fake.keys = " ";
    fake.files["A:\\VARNO.$$$"].bytes = record;
    fake.files["A:\\LONGNA~1.DAT"].bytes = kPiece;
    fake.files["A:\\LONGNA~2.DAT"].bytes = "another long name's piece";
    EXPECT_EQ(kvt::RunKvt(system, 2, argv), 1);
    EXPECT_EQ(fake.console, Banner() + kDiskOne + DosNameNotice(name, "LONG_NAM.DAT") +
                                MessageWithPath(kSeveralAliases, name) + std::string(kFailureEnd));
    EXPECT_EQ(fake.files.count("D:\\LONG_NAM.DAT"), 0u);
}

// A drive that exchanges its own media is asked for every disk at its prompt, on the drive the prompt
// names; one that cannot put the disk in ends the run.
std::vector<std::pair<char, int>> insertions;

TEST(KvtCoreMedia, EveryPromptAsksTheDriveForItsDisk)
{
    kvt::KvtSystem system = kFakeSystem;
    system.insertMedium = [](char drive, int number) {
        insertions.emplace_back(drive, number);
        return true;
    };
    fake = Fake{};
    insertions.clear();
    fake.keys = " b ";
    fake.files["A:\\VARNO.$$$"].bytes = Record("DATA.BIN", 1, false, kPieceLength + 3);
    fake.files["A:\\DATA.BIN"].bytes = kPiece;
    fake.files["b:\\VARNO.$$$"].bytes = Record("DATA.BIN", 2, true, kPieceLength + 3);
    fake.files["b:\\DATA.BIN"].bytes = "end";
    const char* argv[] = {"KVT", "D:\\"};

    EXPECT_EQ(kvt::RunKvt(system, 2, argv), 0) << fake.console;
    EXPECT_EQ(insertions, (std::vector<std::pair<char, int>>{{'A', 1}, {'A', 2}, {'b', 2}}));
    EXPECT_EQ(fake.files["D:\\DATA.BIN"].bytes, kPiece + "end");

    system.insertMedium = [](char, int) { return false; };
    fake = Fake{};
    fake.keys = " ";
    EXPECT_EQ(kvt::RunKvt(system, 2, argv), 1);
    EXPECT_EQ(fake.console,
              Banner() + Message("A:ドライブに 1 枚目のディスクを用意できません。") + std::string(kFailureEnd));
}

} // namespace
