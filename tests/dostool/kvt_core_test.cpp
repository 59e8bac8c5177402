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
    []() -> std::uint8_t {
        if (fake.keys.empty()) {
            ADD_FAILURE() << "the tool asked for more keys than the test gives; console:\n" << fake.console;
            std::abort();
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
        const std::size_t taken = file.bytes.copy(static_cast<char*>(buffer), static_cast<std::size_t>(count), open.position);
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
};

const std::string kPiece = TestBytes(20000, 7);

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
     kDiskOne + kRestoringOne + Message(kPieceReadError) + std::string(kFailureEnd), 1,
     kPiece.substr(0, 8192)},
    {"InformationFileCloseFails", [](Fake& f) { f.closeFails.insert("A:\\VARNO.$$$"); }, "D:\\",
     kDiskOne + Message("ﾌｧｲﾙ情報ﾌｧｲﾙｸﾛｰｽﾞｴﾗｰ") + std::string(kFailureEnd), 1, std::nullopt},
    {"PieceCloseFails", [](Fake& f) { f.closeFails.insert("A:\\DATA.BIN"); }, "D:\\",
     kDiskOne + kRestoringOne + Message("読み込みﾌｧｲﾙｸﾛｰｽﾞｴﾗｰ") + std::string(kFailureEnd), 1, kPiece,
     true},
    {"OutputCloseFailsAfterTheLastDisk",
     [](Fake& f) { f.closeFails.insert("D:\\DATA.BIN"); }, "D:\\",
     kDiskOne + kRestoringOne + Message("書き込みﾌｧｲﾙｸﾛｰｽﾞｴﾗｰ") +
         std::string(kSuccessEnd),
     0, kPiece},
    {"OutputCloseFailsAfterAFullDisk",
     [](Fake& f) {
         f.closeFails.insert("D:\\DATA.BIN");
         f.destinationRoom = 10000;
     },
     "D:\\", kDiskOne + kRestoringOne + Message(kMessage18) +
         Message("書き込みﾌｧｲﾙｸﾛｰｽﾞｴﾗｰ") + std::string(kFailureEnd),
     1, kPiece.substr(0, 10000)},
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
    {"InformationFilePathTooLong", [](Fake& f) { f.currentDirectory = "A:\\" + std::string(68, 'W'); },
     "D:\\", Message(kPathTooLong) + std::string(kFailureEnd), 1, std::nullopt},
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
    fake.files["A:\\VARNO.$$$"].bytes = Record("DATA.BIN", 1, true);
    fake.files["A:\\DATA.BIN"].bytes = kPiece;
    testCase.prepare(fake);

    const char* argv[] = {"KVT", testCase.argument.c_str()};
    const int status = kvt::RunKvt(kFakeSystem, 2, argv);

    EXPECT_EQ(fake.console, Banner() + testCase.dialogue);
    EXPECT_EQ(status, testCase.status);
    const std::string outputPath =
        testCase.argument + (testCase.argument.back() == '\\' ? "" : "\\") + "DATA.BIN";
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

TEST(KvtCoreDate, TheOutputGetsDiskOnesDateOrZeroWhenItCouldNotBeRead)
{
    for (const bool getTimeFails : {false, true}) {
        fake = Fake{};
        fake.keys = " ";
        fake.date = 0x4EB1;
        fake.time = 0x528F;
        fake.getTimeFails = getTimeFails;
        fake.files["A:\\VARNO.$$$"].bytes = Record("DATA.BIN", 1, true);
        fake.files["A:\\DATA.BIN"].bytes = kPiece;
        const char* argv[] = {"KVT", "D:\\"};
        EXPECT_EQ(kvt::RunKvt(kFakeSystem, 2, argv), 0);
        EXPECT_EQ(fake.outputDate, getTimeFails ? 0 : 0x4EB1);
        EXPECT_EQ(fake.outputTime, getTimeFails ? 0 : 0x528F);
    }
}

} // namespace
