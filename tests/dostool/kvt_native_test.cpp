/*
 * Runs the KVT executable as a child process and checks three things: the text it shows, its exit
 * status and the files it leaves behind. Most checks are rows of one table. For each row a
 * callback fills temporary directories that stand for the drives, the tool runs with its keys fed
 * from a file, and the whole console is compared before a second callback looks at the files.
 * Other tests reuse that fixture for record names that must be refused, and for a session on a
 * pseudo-terminal where each key waits for its prompt. A last test, outside the fixture, checks
 * which language each locale gets.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/code_page.h"
#include "tests/dostool/kvt_test_support.h"

// The native build KVT run through its standard input and output. Drives A: and B: hold the disks,
// D: is the destination; the tool starts in the root of A:. The console comes back in UTF-8 and is
// compared, as code page 932, with the dialogue the tool must show.

namespace {

using namespace kvt_test;
namespace fs = std::filesystem;

// The key ﾝ (0xDD in code page 932) as a pipe in the tests' UTF-8 locale carries it: keys are read in
// the locale's character set, on a pipe as on a terminal.
const std::string kYesKana = "\xEF\xBE\x9D";

// The literals here are compared with console text already converted to code page 932, so they
// must compile to code page 932 bytes. That is also why kYesKana, which is sent as UTF-8, is
// spelled out in hex.
std::string Usage()
{
    return "\n\n使用法：　KVT 書き込み先パス"
           "\n               ［例］ KVT B:\\TEST"
           "\n";
}

// The usage part at the end is worded differently from Usage() and has a line more, so the two
// texts cannot share one string.
std::string Help()
{
    return "\n\n      待避されたファイルはバックアップコマンドと違い、ファイル自体に付加情"
           "\n    報は書き込まれていません。したがってファイル内容は途中で切られているだ"
           "\n    けです。"
           "\n    　このためテキストファイルの場合はエディタなどで、バイナリファイルはコ"
           "\n    ピーコマンドなどでも連結する事ができます。"
           "\n    　VARNO.$$$は削除しないで下さい。プログラムはこのファイルの内容をもとに"
           "\n    ファイルを復元します。"
           "\n    　新しい形式のセットでは別セットのディスクとデータの破損を検出します。"
           "\n    　復元時にドライブを１枚ごとに変更することができます。"
           "\n    ２～３ドライブなどであらかじめディスクをセットしておいて順番に処理する、"
           "\n    といった使い方ができます。\n"
           "\n\n使用法：　KVT 復元先書き込みパス"
           "\n               ［例］ KVT B:\\TEST"
           "\n              復元もとはカレントドライブを対象にしますので指定できません。"
           "\n";
}

// The pieces of the sets below; disk 1's piece carries a date and time the output must receive.
const std::string kFirst = TestBytes(20000, 1);
// Neither 20000 nor 9000 is a multiple of 8192, so both pieces end inside a block: 20000 is two
// blocks and 3616 bytes.
const std::string kSecond = TestBytes(9000, 2);
// Exactly 16384 bytes, for a piece whose end falls on a block boundary with no remainder.
const std::string kBlocks = TestBytes(2 * 8192, 3);
// The length of the whole restored file, 20000 + 9000 = 29000, which goes into the record of both
// disks. These constants are initialised in the order they stand in, so the pieces must stay above
// their lengths, and all of them above kCases.
const auto kTwoDiskLength = static_cast<std::uint32_t>(kFirst.size() + kSecond.size());
const auto kFirstLength = static_cast<std::uint32_t>(kFirst.size());
const auto kSecondLength = static_cast<std::uint32_t>(kSecond.size());
// Built as local time and kept as seconds since the epoch, so it compares directly with st_mtime.
const std::time_t kFirstTime = [] {
    std::tm local{};
    local.tm_year = 2019 - 1900;
    // Months count from 0, so 4 is May.
    local.tm_mon = 4;
    local.tm_mday = 17;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = 30;
    // A negative value lets mktime work out whether daylight saving time applies; 0 would shift
    // the result by an hour in zones where it does.
    local.tm_isdst = -1;
    return std::mktime(&local);
}();

// Turns a name as the tool knows it into the name of the host file. For example ソ is the bytes 83
// 5C in code page 932, the second being the code of a backslash, and becomes E3 82 BD on the host.
// The name must be valid code page 932, since value() expects a result.
std::string HostName(const std::string& name)
{
    return dos::Cp932ToUtf8(name).value();
}

// Host directories that stand for the drives. It holds paths only; the directories belong to the
// fixture's temporary directory.
struct Media {
    fs::path a;
    fs::path b;
    fs::path d;

    // A disk in a drive's root (or a directory below it): its record and its piece, whose code
    // page 932 name is stored on the host in UTF-8.
    void Put(const fs::path& root, const std::string& record, const std::string& piece,
             const std::string& pieceName = "DATA.BIN") const
    {
        // Only the host file name is converted. The record goes in as it is, with its name field
        // still in code page 932.
        WriteDisk(root, record, HostName(pieceName), piece);
    }
};

// The first entry is the access time and the second the modification time. The assertion leaves
// only this helper when it fails: the test is marked as failed, but the caller runs on.
void SetModified(const fs::path& path, std::time_t when)
{
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A file that cannot be examined gives 0, which differs from kFirstTime, so a missing output fails
// the comparison.
std::time_t Modified(const fs::path& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mtime : 0;
}

// A name with terminal control bytes: clear the screen, set the window's title, and DEL.
const std::string kEscapeName = "\x1B[2J\x1B]2;x\x07\x7F.BIN";

// Disk 1 of DATA.BIN in A:, disk 2 in B:.
void TwoDiskSet(const Media& media)
{
    // Both records carry the total of 29000, not the length of their own piece. The third argument
    // is true only on the last disk of a set.
    media.Put(media.a, Record("DATA.BIN", 1, false, kTwoDiskLength), kFirst);
    media.Put(media.b, Record("DATA.BIN", 2, true, kTwoDiskLength), kSecond);
    // This must follow Put, because writing the piece sets its modification time to the present.
    SetModified(media.a / "DATA.BIN", kFirstTime);
}

// What the keys " b " produce: the space accepts A: for disk 1, "b" at the prompt for disk 2
// switches the drive and brings the prompt again, and the last space accepts it. The drive letter
// is shown as typed, so it is a capital A at the start but a small b afterwards.
std::string TwoDiskDialogue()
{
    return DiskPrompt('A', 1) + "\n" + Restoring("A:\\DATA.BIN") + DiskPrompt('A', 2) + DiskPrompt('b', 2) + "\n" +
           Restoring("b:\\DATA.BIN");
}

// The name is given in code page 932. The existence check is an assertion so that a missing file
// is reported as such and never read.
void ExpectOutput(const Media& media, const std::string& bytes, const std::string& name = "DATA.BIN")
{
    ASSERT_TRUE(fs::exists(media.d / HostName(name)));
    EXPECT_EQ(ReadWholeFile(media.d / HostName(name)), bytes);
}

// Looks for any entry at all, so even an output that was created and left empty fails.
void ExpectNoOutput(const Media& media)
{
    EXPECT_TRUE(fs::is_empty(media.d));
}

// One row of the table, filled by position. The last three members have defaults and may be left
// out, but a row that sets startIn must also write out the two before it.
struct Case {
    const char* name;
    std::function<void(const Media&)> prepare;
    std::vector<std::string> arguments; // "{D}" stands for D:'s host directory
    std::string keys;
    std::string dialogue; // after the banner
    int status;
    std::function<void(const Media&)> verify;
    // Appended to D:'s line in the drive map. With "16384" the 20000 bytes of the first piece do
    // not fit: the tool must end with the failure text and leave the first 16384 bytes in place.
    std::string destinationOptions = ""; // capacity and write-protect tab of D:
    std::string locale = "C.UTF-8";
    std::string startIn = ""; // below A:'s root
};

// Serves as the preparation for rows that need no disks, and as the check where the test does its
// own.
void Nothing(const Media&) {}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would print the object's raw bytes.
void PrintTo(const Case& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// Exit status 0 means success, 2 a call without an argument and 1 every other failure here. Two
// rows mark the path limit at different stages. "D:\" with 253 letters is 256 characters and is
// refused before any prompt. With 245 letters it is 248 and gets as far as disk 1, where adding
// "\DATA.BIN" makes 257 and the joined path is refused.
const Case kCases[] = {
    {"NoArgument", Nothing, {}, "", Usage(), 2, ExpectNoOutput},
    {"Help", Nothing, {"/?"}, "", Help(), 0, ExpectNoOutput},
    {"HelpBeforeTheArgumentCount", Nothing, {"/?", "D:\\"}, "", Help(), 0, ExpectNoOutput},
    {"TwoArguments", Nothing, {"D:\\", "E:\\"}, "", Message(kMessage2) + "\a\a", 1, ExpectNoOutput},
    {"SlashH", Nothing, {"/h"}, "", Message(kMessage1) + "\a\a", 1, ExpectNoOutput},
    {"DashQuestionMark", Nothing, {"-?"}, "", Message(kMessage1) + "\a\a", 1, ExpectNoOutput},
    {"ArgumentLongerThanAPath",
     Nothing,
     {"D:\\" + std::string(253, 'X')},
     "",
     Message(kPathTooLong) + "\a\a",
     1,
     ExpectNoOutput},
    {"TwoDisks",
     TwoDiskSet,
     {"D:\\"},
     " b ",
     TwoDiskDialogue() + std::string(kSuccessEnd),
     0,
     [](const Media& media) {
         ExpectOutput(media, kFirst + kSecond);
         // Disk 2's piece keeps the time at which it was written, so this holds only if the output
         // takes its time from disk 1.
         EXPECT_EQ(Modified(media.d / "DATA.BIN"), kFirstTime);
     }},
    {"TwoDisksInPlainCLocale",
     TwoDiskSet,
     {"D:\\"},
     " b ",
     TwoDiskDialogue() + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst + kSecond); },
     "",
     "C"},
    {"DestinationAsHostPath",
     TwoDiskSet,
     {"{D}"},
     " b ",
     TwoDiskDialogue() + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst + kSecond); }},
    {"DestinationCurrentDirectoryOfItsDrive",
     TwoDiskSet,
     {"d:"},
     " b ",
     TwoDiskDialogue() + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst + kSecond); }},
    {"StartedInASubdirectory",
     [](const Media& media) {
         // Both disks lie in WORK and neither root has a record, so after the switch to B: the
         // tool must look in the same directory there.
         media.Put(media.a / "WORK", Record("DATA.BIN", 1, false, kTwoDiskLength), kFirst);
         media.Put(media.b / "WORK", Record("DATA.BIN", 2, true, kTwoDiskLength), kSecond);
     },
     {"D:\\"},
     " b ",
     DiskPrompt('A', 1) + "\n" + Restoring("A:\\WORK\\DATA.BIN") + DiskPrompt('A', 2) + DiskPrompt('b', 2) + "\n" +
         Restoring("b:\\WORK\\DATA.BIN") + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst + kSecond); },
     "",
     "C.UTF-8",
     "WORK"},
    {"DiskTwoWhenDiskOneIsAskedFor",
     [](const Media& media) {
         // The disks are swapped. The first space finds disk 2 in A:, which brings the wrong-disk
         // message and the prompt for disk 1 again. "b" and a space then restore disk 1, and "a"
         // and a space disk 2.
         media.Put(media.a, Record("DATA.BIN", 2, true, kTwoDiskLength), kSecond);
         media.Put(media.b, Record("DATA.BIN", 1, false, kTwoDiskLength), kFirst);
     },
     {"D:\\"},
     " b a ",
     DiskPrompt('A', 1) + "\n" + Message(kMessage16) + DiskPrompt('A', 1) + DiskPrompt('b', 1) + "\n" +
         Restoring("b:\\DATA.BIN") + DiskPrompt('b', 2) + DiskPrompt('a', 2) + "\n" + Restoring("a:\\DATA.BIN") +
         std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst + kSecond); }},
    {"InputEndsAtAPrompt",
     TwoDiskSet,
     {"D:\\"},
     "",
     DiskPrompt('A', 1) + Message(kEndOfInput) + std::string(kFailureEnd),
     1,
     ExpectNoOutput},
    {"NoInformationFile",
     Nothing,
     {"D:\\"},
     " ",
     DiskPrompt('A', 1) + "\n" + Message(kMessage15) + std::string(kFailureEnd),
     1,
     ExpectNoOutput},
    // A recovery disk whose record is damaged is refused and the same disk asked for again.
    {"ADamagedRecoveryDiskIsRefused",
     [](const Media& media) {
         // The record stops after four bytes. The data beside it is kSecond, so if the tool used
         // it after all, the output would not equal kFirst.
         WriteWholeFile(media.a / "VARNO.REC", "PRCV");
         WriteWholeFile(media.a / "RECOVERY.DAT", kSecond);
         media.Put(media.b, Record("DATA.BIN", 1, true, kFirstLength), kFirst);
     },
     {"D:\\"},
     " b ",
     DiskPrompt('A', 1) + "\n" + Message(kRecoveryRecordDamaged) + DiskPrompt('A', 1) + DiskPrompt('b', 1) + "\n" +
         Restoring("b:\\DATA.BIN") + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst); }},
    {"InformationFileMissingAfterDiskOne",
     [](const Media& media) { media.Put(media.a, Record("DATA.BIN", 1, false, kTwoDiskLength), kFirst); },
     {"D:\\"},
     " b ",
     DiskPrompt('A', 1) + "\n" + Restoring("A:\\DATA.BIN") + DiskPrompt('A', 2) + DiskPrompt('b', 2) + "\n" +
         Message(kMessage15) + std::string(kFailureEnd),
     1,
     [](const Media& media) { ExpectOutput(media, kFirst); }},
    {"ShortInformationFileAsksForTheSameDisk",
     [](const Media& media) {
         // Only the first 79 bytes of the record are written. The tool must ask for disk 1 again,
         // and B: then supplies a complete set of one disk.
         WriteDisk(media.a, Record("DATA.BIN", 1, true, kFirstLength).substr(0, 79), "", "");
         media.Put(media.b, Record("DATA.BIN", 1, true, kFirstLength), kFirst);
     },
     {"D:\\"},
     " b ",
     DiskPrompt('A', 1) + "\n" + Message(kMessage17) + DiskPrompt('A', 1) + DiskPrompt('b', 1) + "\n" +
         Restoring("b:\\DATA.BIN") + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst); }},
    {"PieceMissingAsksForTheSameDisk",
     [](const Media& media) {
         // The record is whole, but there is no DATA.BIN beside it. The message names the path
         // that was tried, and the same disk is asked for again.
         WriteDisk(media.a, Record("DATA.BIN", 1, true, kFirstLength), "", "");
         media.Put(media.b, Record("DATA.BIN", 1, true, kFirstLength), kFirst);
     },
     {"D:\\"},
     " b ",
     DiskPrompt('A', 1) + "\n" + MessageWithPath(kMessage4, "A:\\DATA.BIN") + DiskPrompt('A', 1) + DiskPrompt('b', 1) +
         "\n" + Restoring("b:\\DATA.BIN") + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst); }},
    {"NewerVersionOnEveryDiskAnsweredWithKana",
     [](const Media& media) {
         // Version 112 brings a question on each disk, so each needs its own answer: space, kana,
         // "b", space, kana. Version 100 in a later row brings none.
         media.Put(media.a, Record("DATA.BIN", 1, false, kTwoDiskLength, 112), kFirst);
         media.Put(media.b, Record("DATA.BIN", 2, true, kTwoDiskLength, 112), kSecond);
     },
     {"D:\\"},
     " " + kYesKana + "b " + kYesKana,
     DiskPrompt('A', 1) + "\n" + VersionQuestion() + Restoring("A:\\DATA.BIN") + DiskPrompt('A', 2) +
         DiskPrompt('b', 2) + "\n" + VersionQuestion() + Restoring("b:\\DATA.BIN") + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst + kSecond); }},
    {"NewerVersionRefused",
     [](const Media& media) { media.Put(media.a, Record("DATA.BIN", 1, true, kFirstLength, 112), kFirst); },
     {"D:\\"},
     " n",
     DiskPrompt('A', 1) + "\n" + VersionQuestion() + std::string(kFailureEnd),
     1,
     ExpectNoOutput},
    {"OlderVersionWithoutQuestion",
     [](const Media& media) { media.Put(media.a, Record("DATA.BIN", 1, true, kFirstLength, 100), kFirst); },
     {"D:\\"},
     " ",
     DiskPrompt('A', 1) + "\n" + Restoring("A:\\DATA.BIN") + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst); }},
    {"OutputExistsAnsweredNo",
     [](const Media& media) {
         // The answer "n" must leave the existing three bytes as they were.
         media.Put(media.a, Record("DATA.BIN", 1, true, kFirstLength), kFirst);
         WriteWholeFile(media.d / "DATA.BIN", "old");
     },
     {"D:\\"},
     " n",
     DiskPrompt('A', 1) + "\n" + OverwriteQuestion("D:\\DATA.BIN") + std::string(kFailureEnd),
     1,
     [](const Media& media) { ExpectOutput(media, "old"); }},
    {"OutputExistsKanaIsNo",
     [](const Media& media) {
         // The kana that means yes to the version question counts as no here, so the old file must
         // survive.
         media.Put(media.a, Record("DATA.BIN", 1, true, kFirstLength), kFirst);
         WriteWholeFile(media.d / "DATA.BIN", "old");
     },
     {"D:\\"},
     " " + kYesKana,
     DiskPrompt('A', 1) + "\n" + OverwriteQuestion("D:\\DATA.BIN") + std::string(kFailureEnd),
     1,
     [](const Media& media) { ExpectOutput(media, "old"); }},
    {"OutputExistsAnsweredYes",
     [](const Media& media) {
         media.Put(media.a, Record("DATA.BIN", 1, true, kFirstLength), kFirst);
         // Longer than the 20000 bytes that replace it. If the file were overwritten without being
         // cut, 10000 old bytes would remain at its end and the comparison would fail.
         WriteWholeFile(media.d / "DATA.BIN", std::string(30000, 'o'));
     },
     {"D:\\"},
     " y",
     DiskPrompt('A', 1) + "\n" + OverwriteQuestion("D:\\DATA.BIN") + Restoring("A:\\DATA.BIN") +
         std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst); }},
    {"DestinationFull",
     TwoDiskSet,
     {"D:\\"},
     " ",
     DiskPrompt('A', 1) + "\n" + Restoring("A:\\DATA.BIN") + Message(kMessage18) + std::string(kFailureEnd),
     1,
     [](const Media& media) { ExpectOutput(media, kFirst.substr(0, 16384)); },
     "16384"},
    {"DestinationWriteProtected",
     TwoDiskSet,
     {"D:\\"},
     " ",
     DiskPrompt('A', 1) + "\n" + Message(kMessage13) + std::string(kFailureEnd),
     1,
     ExpectNoOutput,
     "readonly"},
    {"EmptyPiece",
     [](const Media& media) {
         // Disk 1 adds no bytes, so the total is disk 2's 9000 alone. The tool must still announce
         // the empty piece and go on to ask for disk 2.
         media.Put(media.a, Record("DATA.BIN", 1, false, kSecondLength), "");
         media.Put(media.b, Record("DATA.BIN", 2, true, kSecondLength), kSecond);
     },
     {"D:\\"},
     " b ",
     DiskPrompt('A', 1) + "\n" + Restoring("A:\\DATA.BIN") + DiskPrompt('A', 2) + DiskPrompt('b', 2) + "\n" +
         Restoring("b:\\DATA.BIN") + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kSecond); }},
    {"PieceOfWholeBlocks",
     [](const Media& media) {
         // An end on a block boundary must neither lose the last block nor add anything after it.
         media.Put(media.a, Record("DATA.BIN", 1, true, static_cast<std::uint32_t>(kBlocks.size())), kBlocks);
     },
     {"D:\\"},
     " ",
     DiskPrompt('A', 1) + "\n" + Restoring("A:\\DATA.BIN") + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kBlocks); }},
    {"NameWithTrailByteOfBackslash",
     [](const Media& media) { media.Put(media.a, Record("ソ.TXT", 1, true, kFirstLength), kFirst, "ソ.TXT"); },
     {"D:\\"},
     " ",
     DiskPrompt('A', 1) + "\n" + Restoring("A:\\ソ.TXT") + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst, "ソ.TXT"); }},
    {"NameFillingTheWholeField",
     [](const Media& media) {
         std::string record = Record(std::string(60, 'N'), 1, true, kFirstLength);
         // The byte after the field is the disk number's 1, not a terminator.
         media.Put(media.a, record, kFirst, std::string(60, 'N'));
     },
     {"D:\\"},
     " ",
     DiskPrompt('A', 1) + "\n" + Restoring("A:\\" + std::string(60, 'N')) + std::string(kSuccessEnd),
     0,
     [](const Media& media) { ExpectOutput(media, kFirst, std::string(60, 'N')); }},
    // Restoring onto disk 1's own piece would delete it before reading it.
    {"OutputIsThePieceItself",
     [](const Media& media) { media.Put(media.a, Record("DATA.BIN", 1, true, kFirstLength), kFirst); },
     {"a:\\"},
     " ",
     DiskPrompt('A', 1) + "\n" + Message(kOutputIsPiece) + std::string(kFailureEnd),
     1,
     [](const Media& media) { EXPECT_EQ(ReadWholeFile(media.a / "DATA.BIN"), kFirst); }},
    {"OutputIsThePieceThroughTheCurrentDirectory",
     [](const Media& media) { media.Put(media.a, Record("DATA.BIN", 1, true, kFirstLength), kFirst); },
     {"A:"},
     " ",
     DiskPrompt('A', 1) + "\n" + Message(kOutputIsPiece) + std::string(kFailureEnd),
     1,
     [](const Media& media) { EXPECT_EQ(ReadWholeFile(media.a / "DATA.BIN"), kFirst); }},
    // A crafted record's name that would clear the screen, retitle the window and beep (a name no
    // drive can reach) is shown with its control bytes as "?".
    {"ControlBytesOfTheRecordsNameShowAsQuestionMarks",
     [](const Media& media) { media.Put(media.a, Record(kEscapeName, 1, true, kFirstLength), kFirst, kEscapeName); },
     {"D:\\"},
     " ",
     DiskPrompt('A', 1) + "\n" + MessageWithPath(kMessage4, "A:\\?[2J?]2;x??.BIN") + DiskPrompt('A', 1) +
         Message(kEndOfInput) + std::string(kFailureEnd),
     1,
     ExpectNoOutput},
    // Disk 2 waits in B:, the destination: its piece would be replaced before it is asked for.
    {"OutputOnALaterDiskOfTheSet",
     TwoDiskSet,
     {"B:\\"},
     " y",
     DiskPrompt('A', 1) + "\n" + Message(kOutputOnSet) + std::string(kFailureEnd),
     1,
     [](const Media& media) {
         // The "y" among the keys would agree to an overwrite question, so an intact piece shows
         // that the refusal comes first and no answer gets past it.
         EXPECT_EQ(ReadWholeFile(media.b / "DATA.BIN"), kSecond);
         ExpectNoOutput(media);
     }},
    {"OutputOnALaterDiskThroughAnotherName",
     TwoDiskSet,
     {"b:\\.\\"},
     " y",
     DiskPrompt('A', 1) + "\n" + Message(kOutputOnSet) + std::string(kFailureEnd),
     1,
     [](const Media& media) { EXPECT_EQ(ReadWholeFile(media.b / "DATA.BIN"), kSecond); }},
    {"JoinedPathLongerThanAPath",
     [](const Media& media) { media.Put(media.a, Record("DATA.BIN", 1, true, kFirstLength), kFirst); },
     {"D:\\" + std::string(245, 'X')},
     " ",
     DiskPrompt('A', 1) + "\n" + Message(kPathTooLong) + std::string(kFailureEnd),
     1,
     ExpectNoOutput},
};

// GoogleTest builds a new fixture object for each test, so no test sees the disks or the output of
// another.
class KvtNativeTest : public ::testing::TestWithParam<Case> {
protected:
    // Creates the drive roots even for rows that put nothing in them. The checks on an empty D:
    // need the directory to exist.
    void SetUp() override
    {
        media_ = {work_.path() / "a", work_.path() / "b", work_.path() / "d"};
        for (const fs::path& root : {media_.a, media_.b, media_.d}) {
            fs::create_directories(root);
        }
    }

    // Runs KVT with the case's arguments and keys; returns the console in code page 932.
    std::string Run(const Case& testCase, int& status)
    {
        const fs::path map = work_.path() / "drives.txt";
        // One line per drive: letter, quoted host path, kind and, for D:, the row's options. The
        // tool finds this file through PARVOLIN_DRIVES.
        WriteWholeFile(map, "A \"" + media_.a.string() + "\" removable\n" + "B \"" + media_.b.string() +
                                "\" removable\n" + "D \"" + media_.d.string() + "\" fixed " +
                                testCase.destinationOptions + "\n");
        // The tool's standard input ends after the last key. A prompt beyond that point meets the
        // end of input, which some rows expect.
        WriteWholeFile(work_.path() / "keys", testCase.keys);
        std::vector<std::string> arguments{KVT_NATIVE_EXE};
        for (const std::string& argument : testCase.arguments) {
            // Replaced only when it is the whole argument; the host path is not known when the
            // table is built.
            arguments.push_back(argument == "{D}" ? media_.d.string() : argument);
        }
        // A subdirectory such as WORK exists only once the row's preparation has run, so that must
        // come before this call.
        fs::path start = media_.a / testCase.startIn;
        status = RunProgram(arguments, start, {"PARVOLIN_DRIVES=" + map.string(), "LC_ALL=" + testCase.locale},
                            work_.path() / "keys", work_.path() / "console");
        const std::string console = ReadWholeFile(work_.path() / "console");
        const std::optional<std::string> converted = dos::Utf8ToCp932(console);
        // An ASSERT cannot be used in a function that returns a value. Text that does not convert
        // becomes an empty string, so the dialogue comparison fails as well.
        EXPECT_TRUE(converted.has_value()) << "the console is not UTF-8: " << console;
        return converted.value_or("");
    }

    // Also holds the drive map, the keys and the console text, beside the drive roots and not
    // inside them, so they never count as output on D:.
    TemporaryDirectory work_;
    Media media_;
};

TEST_P(KvtNativeTest, ShowsTheDialogueAndRestores)
{
    const Case& testCase = GetParam();
    testCase.prepare(media_);
    // A value that no row expects, so a status that was never set cannot pass.
    int status = -1;
    const std::string console = Run(testCase, status);
    // The whole text is compared, so a missing, extra or misplaced prompt fails even when the
    // files come out right.
    EXPECT_EQ(console, Banner() + testCase.dialogue);
    EXPECT_EQ(status, testCase.status);
    testCase.verify(media_);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, KvtNativeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// A name in disk 1's record that reaches outside the directories given is refused before anything
// is opened or created with it.
class KvtNativeNameTest : public KvtNativeTest {};

// Covers both separators, a subdirectory, a drive letter, the two dot names and an empty name.
// Although the base class takes parameters, this test has none and must not call GetParam.
TEST_F(KvtNativeNameTest, RefusesNamesThatAreNotBareFileNames)
{
    for (const std::string name : {"..\\OUT.BIN", "../OUT.BIN", "SUB\\OUT.BIN", "C:OUT.BIN", "..", ".", ""}) {
        SCOPED_TRACE(name);
        // Clears the disk of the round before, so that each name is tried with its own record
        // only.
        fs::remove_all(media_.a);
        WriteDisk(media_.a, Record(name, 1, true, kFirstLength), "", "");
        // Pieces where the names would lead, so that only the refusal stops the restore.
        WriteWholeFile(work_.path() / "OUT.BIN", kFirst);
        fs::create_directories(media_.a / "SUB");
        WriteWholeFile(media_.a / "SUB" / "OUT.BIN", kFirst);
        WriteWholeFile(media_.a / "OUT.BIN", kFirst);
        // Made by hand because Run takes a Case. The single space answers the one prompt; the
        // dialogue and status members are not read by Run.
        const Case testCase{"", Nothing, {"D:\\"}, " ", "", 1, Nothing};
        int status = -1;
        const std::string console = Run(testCase, status);
        // The refusal ends the run: no second prompt for the same disk follows, unlike with a
        // short record or a missing piece.
        EXPECT_EQ(console, Banner() + DiskPrompt('A', 1) + "\n" + Message(kBadFileName) + std::string(kFailureEnd));
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(fs::is_empty(media_.d));
    }
}

// On a terminal a key needs no Enter and is echoed as typed.
class KvtNativeTerminalTest : public KvtNativeTest {
protected:
    // Reads what the terminal shows for up to tenths of a second; false when it has closed.
    bool ReadTerminal(int terminal, int tenths)
    {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, tenths * 100) <= 0) {
            // Nothing came in time, but the terminal still counts as open, so the caller can go on
            // waiting.
            return true;
        }
        char bytes[4096];
        const ssize_t got = read(terminal, bytes, sizeof bytes);
        // On Linux, reading the controlling end fails once the other side has been closed
        // everywhere, so an error means the same as end of file here.
        if (got <= 0) {
            return false;
        }
        // Bytes are collected before anything is searched, so a character split between two reads
        // does no harm.
        shown_.append(bytes, static_cast<std::size_t>(got));
        return true;
    }

    // Waits until text (code page 932) has been shown after what was waited for before.
    bool WaitFor(int terminal, const std::string& text)
    {
        const std::string wanted = dos::Cp932ToUtf8(text).value();
        // The search comes before the read, so text that has already arrived is found at once. 600
        // reads of at most a tenth of a second each limit the wait to about a minute.
        for (int waited = 0; shown_.find(wanted, seen_) == std::string::npos; ++waited) {
            if (waited == 600 || !ReadTerminal(terminal, 1)) {
                return false;
            }
        }
        // Moves just past the match, so the next wait cannot find the same prompt again, while
        // anything shown after it stays available.
        seen_ = shown_.find(wanted, seen_) + wanted.size();
        return true;
    }

    // Types a key at the prompt just shown and returns what the terminal showed right after it.
    // A key typed before the tool drops the keys typed ahead is dropped too, so it is typed again
    // until the tool has taken it.
    char Press(int terminal, char key)
    {
        // Expects that nothing has been shown beyond the text last waited for; otherwise no key is
        // typed and an older byte is returned. Each attempt waits up to five seconds (50 tenths),
        // so twelve of them give about a minute.
        for (int attempt = 0; attempt < 12 && shown_.size() == seen_; ++attempt) {
            EXPECT_EQ(write(terminal, &key, 1), 1);
            for (int waited = 0; waited < 50 && shown_.size() == seen_; ++waited) {
                if (!ReadTerminal(terminal, 1)) {
                    return 0;
                }
            }
        }
        // Takes one byte and counts it as seen, so the next wait starts after the echo. The result
        // is 0 if nothing came.
        return shown_.size() > seen_ ? shown_[seen_++] : 0;
    }

    std::string shown_;
    // Index into shown_, which only grows: everything before it has been matched or returned, and
    // it never passes the end.
    std::size_t seen_ = 0;
};

TEST_F(KvtNativeTerminalTest, TakesKeysWithoutEnterAndEchoesThem)
{
    TwoDiskSet(media_);
    const fs::path map = work_.path() / "drives.txt";
    WriteWholeFile(map, "A \"" + media_.a.string() + "\" removable\nB \"" + media_.b.string() + "\" removable\nD \"" +
                            media_.d.string() + "\" fixed\n");
    int terminal = -1;
    int child = -1;
    ASSERT_EQ(openpty(&terminal, &child, nullptr, nullptr, nullptr), 0);
    const pid_t process = fork();
    ASSERT_GE(process, 0);
    if (process == 0) {
        // Gives the child a session of its own, detached from the terminal the tests were started
        // on.
        setsid();
        // All three standard streams must be the pseudo-terminal, so that the tool finds a
        // terminal wherever it looks.
        dup2(child, 0);
        dup2(child, 1);
        dup2(child, 2);
        close(terminal);
        close(child);
        if (chdir(media_.a.c_str()) == 0 && setenv("PARVOLIN_DRIVES", map.c_str(), 1) == 0 &&
            setenv("LC_ALL", "C.UTF-8", 1) == 0) {
            execl(KVT_NATIVE_EXE, "KVT", "D:\\", static_cast<char*>(nullptr));
        }
        // Reached only if the setup or execl fails. _exit skips the exit handlers and buffered
        // output copied from the parent, and 127 fails the status check below.
        _exit(127);
    }
    // While the parent held this side open, reading from the other end would not report that the
    // tool had closed the terminal.
    close(child);

    // The last words of the prompt. Press needs them to have been matched, since any text still to
    // come would be taken for the echo of the key.
    const std::string promptEnd = "コピー元ドライブを変更できます。 ";
    // These are expectations, not assertions, so that after a failure the test still reaches the
    // loop that ends and collects the child.
    EXPECT_TRUE(WaitFor(terminal, " A:ドライブに 1 枚目") && WaitFor(terminal, promptEnd));
    EXPECT_EQ(Press(terminal, ' '), ' ');
    EXPECT_TRUE(WaitFor(terminal, " A:ドライブに 2 枚目") && WaitFor(terminal, promptEnd));
    EXPECT_EQ(Press(terminal, 'b'), 'b');
    EXPECT_TRUE(WaitFor(terminal, " b:ドライブに 2 枚目") && WaitFor(terminal, promptEnd));
    EXPECT_EQ(Press(terminal, ' '), ' ');
    EXPECT_TRUE(WaitFor(terminal, "ファイル [b:\\DATA.BIN] を復元しています。")) << shown_;

    int status = -1;
    // Checks ten times a second without blocking. After about a minute the tool is killed, and the
    // loop goes on until the child is collected; a killed child fails the WIFEXITED check.
    for (int waited = 0; waitpid(process, &status, WNOHANG) == 0; ++waited) {
        if (waited == 600) {
            kill(process, SIGKILL);
        }
        usleep(100000);
    }
    // Closed only after the tool has ended, since its remaining output would fail without this
    // end.
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown_;
    ExpectOutput(media_, kFirst + kSecond);
}

} // namespace

// The native tool speaks the locale's language: Japanese in a Japanese locale, English (plain
// ASCII) in any other, C included.
TEST(KvtNativeLanguage, SpeaksTheLocalesLanguage)
{
    // The text is the beginning of the expected console in code page 932, not all of it.
    struct Row {
        const char* lang;
        std::string said;
    };
    const Row rows[] = {
        {"C", "\nKVT  Restore tool for multi-volume copies  Ver1.0  \n\n\n      Unlike a backup command"},
        {"en_GB.UTF-8", "\nKVT  Restore tool for multi-volume copies  Ver1.0  \n"},
        {"ja_JP.UTF-8", Banner() + "\n\n      待避されたファイルは"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lang);
        TemporaryDirectory work;
        WriteWholeFile(work.path() / "keys", "");
        // LC_ALL and LC_MESSAGES take precedence over LANG, so they are emptied along with the
        // other language variables. Otherwise the settings of the machine running the tests could
        // decide the result.
        const int status =
            RunProgram({KVT_NATIVE_EXE, "/?"}, work.path(),
                       {"PARVOLIN_LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", std::string("LANG=") + row.lang},
                       work.path() / "keys", work.path() / "console");
        EXPECT_EQ(status, 0);
        const std::optional<std::string> console = dos::Utf8ToCp932(ReadWholeFile(work.path() / "console"));
        ASSERT_TRUE(console.has_value());
        // Compares only as many bytes as the row gives, so the rest of the help may change without
        // touching these rows.
        EXPECT_EQ(console->substr(0, row.said.size()), row.said);
    }
}
