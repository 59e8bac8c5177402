#include "dostool/kvt_core.h"

// Made at build time from po/en.po: kEnglishTexts, the English forms of the tool's texts.
#include "kvt_english_texts.h"

#include <stdarg.h>

#include "format/crc32.h"
#include "format/recovery_record.h"
#include "format/set_check_texts.h"
#include "format/set_checks.h"
#include "format/varno_record.h"
#include "platform/dos/short_name.h"
#include "platform/dos/sjis.h"
#include "platform/dos/terminal_text.h"

// Choices this tool makes where its rules leave room:
// - The name in disk 1's record is outside input: only its 60 bytes are read, and a name that is
//   empty, "." or "..", or holds "\", "/" or ":" is refused, so a crafted medium cannot lead the
//   tool outside the directories it was given. Every name the tool shows has its control bytes
//   shown as "?", so that a crafted one cannot clear or retitle the terminal.
// - A path that does not fit its area (the argument, the current directory, a joined path) is
//   refused with a message, never cut.
// - A record shorter than 80 bytes brings the same disk up again, as a disk out of order does.
// - A piece that cannot be read writes nothing more; the run ends with a message and status 1.
// - An output inside the directory where the source drive keeps its own media (a stack's or an
//   images drive's) is refused as one on a disk of the set: the medium asked for next may be the
//   output's very file.
// - An output that would be disk 1's piece itself (KVT A:\ started in A:\) is refused before the
//   overwrite question, since deleting it to make the output would lose the piece's data. Where the
//   system names paths canonically (DOS function 60h), the canonical names are compared, so an
//   alias of the source drive or a path through "." and ".." is seen; otherwise the path texts.
//   Neither shows two drives that name one directory (emulators mount host directories so), so
//   after the overwrite question the existing output is first renamed: when disk 1's piece then
//   cannot be opened any more, the two are one file, which gets its name back, and the run ends.
// - Where the file system keeps 8.3 names only and the record's name is not one, DOS sees each
//   piece only under its short alias: the piece is the one file beside VARNO.$$$ and KVT.EXE whose
//   8.3 name is a short form of the record's name (its leading characters, or those and "~N") and
//   whose size fits in what is left of the file (more than one such file is refused, as the tool
//   cannot tell which is the piece), and the output is created under an 8.3 name made from the
//   record's, which the tool announces before disk 1's piece is opened. A Japanese 8.3 name, which
//   a writer of another code page keeps as a long name beside an alias, is looked for the same way
//   when a disk does not hold it under its name, and the output keeps the name. An 8.3 name of
//   ASCII characters is kept as it is by every writer: its piece is only ever that name.
// - The end of redirected input ends the run with a message and status 1, as no key can come.
// - A set whose records carry an identity is checked as it is joined: a later disk of another
//   identity is asked for again as a disk out of order is; a piece whose CRC is not its record's,
//   and a whole that is not the record's 48-bit length, end the run as a failed piece read does,
//   the output kept without the set's date. Records without identity are read as ever.

namespace kvt {
namespace {

constexpr int kBlockSize = 8192;
constexpr const char* kToolFileName = "KVT.EXE";
constexpr const char* kAllFiles = "*.*";
// The existing output's name for the moment of the own-piece test.
constexpr const char* kAsideName = "KVT$$$$$.$$$";

constexpr const char* kBanner = "\nKVT  マルチボリュームコピー復元専用モジュール Ver1.0  \n";

constexpr const char* kUsage[] = {
    "\n\n使用法：　KVT 書き込み先パス",
    "\n               ［例］ KVT B:\\TEST",
    "\n",
};

constexpr const char* kHelp[] = {
    "\n\n      待避されたファイルはバックアップコマンドと違い、ファイル自体に付加情",
    "\n    報は書き込まれていません。したがってファイル内容は途中で切られているだ",
    "\n    けです。",
    "\n    　このためテキストファイルの場合はエディタなどで、バイナリファイルはコ",
    "\n    ピーコマンドなどでも連結する事ができます。",
    "\n    　VARNO.$$$は削除しないで下さい。プログラムはこのファイルの内容をもとに",
    "\n    ファイルを復元します。",
    "\n    　新しい形式のセットでは別セットのディスクとデータの破損を検出します。",
    "\n    　復元時にドライブを１枚ごとに変更することができます。",
    "\n    ２～３ドライブなどであらかじめディスクをセットしておいて順番に処理する、",
    "\n    といった使い方ができます。\n",
    "\n\n使用法：　KVT 復元先書き込みパス",
    "\n               ［例］ KVT B:\\TEST",
    "\n              復元もとはカレントドライブを対象にしますので指定できません。",
    "\n",
};

constexpr const char* kDiskPrompt = "\n\n %c:ドライブに %d 枚目のディスクを入れてください。";
constexpr const char* kDiskPromptReady = "\n\n準備ができたらリターンキーかスペースを押して下さい。 ";
constexpr const char* kDiskPromptDrive = "\nA～Zキーを押した場合はコピー元ドライブを変更できます。 ";
constexpr const char* kNewerVersionWarning[] = {
    "ｺﾋﾟｰされたﾌｧｲﾙは現在のものより新しいﾊﾞｰｼﾞｮﾝで作成されています。",
    "\nこのまま続行すると正しく復元できない可能性があります。",
    "\n処理を続けますか？ (Y/N) :",
};
constexpr const char* kOverwriteQuestion = "上書きしますか？ (Y/N) :";
constexpr const char* kRestoring = "\n\nファイル [%s] を復元しています。\n";

// The numbered messages.
constexpr const char* kMessage1NoDriveName = "復元先はドライブ名から指定してください。";
constexpr const char* kMessage2ArgumentCount = "ﾊﾟﾗﾒｰﾀの数が違います。";
constexpr const char* kMessage4PieceMissing = "ファイル [%s] がありません。";
constexpr const char* kMessage5OutputExists = "ファイル [%s] はすでに存在しています。";
constexpr const char* kMessage9InfoCloseError = "ﾌｧｲﾙ情報ﾌｧｲﾙｸﾛｰｽﾞｴﾗｰ";
constexpr const char* kMessage10PieceCloseError = "読み込みﾌｧｲﾙｸﾛｰｽﾞｴﾗｰ";
constexpr const char* kMessage11OutputCloseError = "書き込みﾌｧｲﾙｸﾛｰｽﾞｴﾗｰ";
constexpr const char* kMessage13OutputNotCreated = "書き込みファイルがつくれません";
constexpr const char* kMessage15InfoMissing = "ﾌｧｲﾙ情報ﾌｧｲﾙ [VARNO.$$$] がありません。";
constexpr const char* kMessage16WrongOrder = "ディスクの順番が違います。";
constexpr const char* kMessage17InfoReadError = "ﾌｧｲﾙ情報ﾌｧｲﾙ読み込みｴﾗｰ";
constexpr const char* kMessage18DiskFull = "ディスクがいっぱいです。";
constexpr const char* kMessage20NewerVersion = "VARNO の ﾊﾞｰｼﾞｮﾝ が違います。";
constexpr const char* kMessage21GetTimeError = "ﾌｧｲﾙ作成日時取得ｴﾗｰ";
constexpr const char* kMessage22SetTimeError = "ﾌｧｲﾙ作成日時ｾｯﾄｴﾗｰ";

// Messages of this tool's own, for faults its numbered messages do not cover.
constexpr const char* kMessagePathTooLong = "パス名が長すぎます。";
constexpr const char* kMessageNoCurrentDirectory = "カレントディレクトリを復元元にできません。";
constexpr const char* kMessageBadFileName = "ﾌｧｲﾙ情報ﾌｧｲﾙのﾌｧｲﾙ名が正しくありません。";
constexpr const char* kMessagePieceReadError = "読み込みﾌｧｲﾙﾘｰﾄﾞｴﾗｰ";
constexpr const char* kMessageOutputIsPiece = "復元先が復元もとのファイルと同じです。";
constexpr const char* kMessageOutputOnSet = "復元先は復元するセットのディスクの上にあります。";
constexpr const char* kMessageNoMedium = "%c:ドライブに %d 枚目のディスクを用意できません。";
constexpr const char* kMessageEndOfInput = "入力が終わったため復元を中止します。";
// A recovery disk holds no VARNO.$$$: the tool joins data disks only and leaves the rebuild of a
// lost disk to the desktop program.
constexpr const char* kMessageRecoveryDisk =
    "このディスクは回復用ディスクです。なくしたディスクの修復はパソコンの Parvolin で行ってください。";
// A damaged piece in a set with recovery disks, where the tool does not rebuild.
constexpr const char* kMessageRebuildElsewhere =
    "このセットには回復用ディスクがあります。パソコンの Parvolin で作り直せます。";
// Where the system rebuilds lost disks from the set's recovery disks.
constexpr const char* kDiskPromptMissing = "\nこのディスクがない場合は * キーを押して下さい。 ";
constexpr const char* kRecoveryPrompt = "\n\n %c:ドライブに回復用ディスクを入れてください。（あと %d 枚）";
constexpr const char* kRecoveryPromptNoMore = "\n回復用ディスクがもうない場合は * キーを押して下さい。 ";
constexpr const char* kMessageRecoveryRead = "回復用ディスクを読みました。";
constexpr const char* kMessageRecoveryRecordDamaged = "回復用ディスクの情報ファイルが壊れています。";
constexpr const char* kMessageDiskLost = "%d 枚目のディスクが読めません。あとで回復用ディスクから作り直します。";
constexpr const char* kMessageTooManyLost = "回復用ディスクで作り直せる枚数より多くのディスクがありません。";
constexpr const char* kMessageMoreRecovery = "回復用ディスクがあと %d 枚必要です。";
constexpr const char* kMessageNotRecovery = "このディスクは回復用ディスクではありません。";
constexpr const char* kMessageOtherGroup = "この回復用ディスクは別のグループのものです。";
constexpr const char* kMessageRecoveryAgain = "この回復用ディスクはもう読みました。";
constexpr const char* kMessageRecoveryPieceDamaged = "この回復用ディスクのデータが壊れています。";
constexpr const char* kMessageRebuiltDamaged = "作り直したデータがファイル情報と違います。";
constexpr int kMissingKey = '*';
constexpr const char* kMessageSeveralAliases = "ファイル [%s] にあたるファイルが複数あります。";
constexpr const char* kDosNameNotice = "\nファイル名 [%s] は DOS で使えないため [%s] として復元します。\n";

// Where the disk loop goes after a step.
enum class Next { Proceed, AskAgain, Fail };

// State of one run; zeroed at the start of every run.
struct RunState {
    const KvtSystem* system;
    char sourcePath[kPathArea];
    // The source directory without the piece's name, with the drive letter the user gave last.
    char sourceDirectory[kPathArea];
    // The current directory of the current drive at the start, with its drive letter as found.
    char startDirectory[kPathArea];
    char outputPath[kPathArea];
    // Where the output's name begins in its path, once the paths are built.
    int outputNameStart;
    char infoPath[kPathArea];
    int16_t diskCounter;
    uint16_t savedDate;
    uint16_t savedTime;
    int infoFile;
    int pieceFile;
    int outputFile;
    bool pathsBuilt;
    // Pieces are found by their short alias: the record's name is no DOS name (the output then has
    // the 8.3 name made from it), or a disk does not hold the piece under it (a floppy image written
    // with a long name for a Japanese name, which DOS would take as it is).
    bool byShortAlias;
    // Disk 1's record name, ended by a zero byte.
    char recordName[varno::kFileName.size + 1];
    char dosName[dos::kShortNameArea];
    // Bytes of the file not yet restored; a piece is never longer.
    uint32_t bytesLeft;
    // Disk 1's set identity (0: a set without one) and whole length; the piece's CRC so far and
    // the bytes restored.
    uint32_t setIdentity;
    uint64_t wholeLength;
    uint32_t pieceCrc;
    uint64_t bytesRestored;
    unsigned char record[varno::kRecordBytes];
    // The console's code page is not 932: the tool speaks English, in plain ASCII.
    bool english;
    // Where the system rebuilds lost disks: the user said at the prompt that the disk (or any more
    // recovery disk) is missing; where the current piece starts; the output's date is taken.
    bool diskMissing;
    bool diskLost;
    uint64_t pieceStart;
    bool dateTaken;
    // R as the data disks' records give it: 0 until one that counts recovery disks is read.
    int recoveryCount;
};

RunState state;
unsigned char copyBuffer[kBlockSize];

int TextLength(const char* text)
{
    int length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

bool TextEquals(const char* a, const char* b)
{
    int i = 0;
    while (a[i] != 0 && a[i] == b[i]) {
        ++i;
    }
    return a[i] == b[i];
}

// Copies text into an area of kPathArea bytes; false, with the area untouched, when it does not fit.
bool CopyPath(char* area, const char* text)
{
    const int length = TextLength(text);
    if (length >= kPathArea) {
        return false;
    }
    for (int i = 0; i <= length; ++i) {
        area[i] = text[i];
    }
    return true;
}

// Appends name to the path in area, with a "\" between unless the path ends in ":" or "\"; false,
// with the area untouched, when the result does not fit.
bool JoinPath(char* area, const char* name, int nameLength)
{
    int length = TextLength(area);
    const bool needsSeparator =
        !dos::EndsWithCharacter(area, length, ':') && !dos::EndsWithCharacter(area, length, '\\');
    if (length + (needsSeparator ? 1 : 0) + nameLength >= kPathArea) {
        return false;
    }
    if (needsSeparator) {
        area[length++] = '\\';
    }
    for (int i = 0; i < nameLength; ++i) {
        area[length++] = name[i];
    }
    area[length] = 0;
    return true;
}

void Write(const char* text, int length)
{
    state.system->writeOutput(text, length);
}

void Print(const char* text)
{
    Write(text, TextLength(text));
}

// A text of the tool as the user reads it: the Japanese text itself, or its English form from the
// table made from the program's catalogue (the Japanese one where the table has none).
const char* InUserLanguage(const char* japanese)
{
    if (state.english) {
        for (const EnglishText& text : kEnglishTexts) {
            if (TextEquals(text.japanese, japanese)) {
                return text.english;
            }
        }
    }
    return japanese;
}

// Prints one of the tool's own texts in the user's language.
void Say(const char* japanese)
{
    Print(InUserLanguage(japanese));
}

void PrintNumber(int value)
{
    char digits[12];
    int count = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[sizeof digits - 1 - count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        digits[sizeof digits - 1 - count++] = '-';
    }
    Write(digits + sizeof digits - count, count);
}

// Prints a name or path from a medium or the command line, every control byte shown as "?", so that
// a crafted name cannot drive the terminal.
void PrintName(const char* name)
{
    const char* run = name;
    for (const char* at = name; *at != 0; ++at) {
        if (dos::IsTerminalControl(static_cast<unsigned char>(*at))) {
            Write(run, static_cast<int>(at - run));
            Write(&dos::kShownForControl, 1);
            run = at + 1;
        }
    }
    Print(run);
}

// Prints format with its %s (a name), %c and %d filled in from the arguments. The text is written
// in runs, so a path of any length is printed whole.
void PrintFormatted(const char* japaneseFormat, ...)
{
    va_list arguments;
    va_start(arguments, japaneseFormat);
    const char* const format = InUserLanguage(japaneseFormat);
    const char* run = format;
    for (const char* at = format; *at != 0; ++at) {
        if (*at != '%' || at[1] == 0) {
            continue;
        }
        Write(run, static_cast<int>(at - run));
        ++at;
        if (*at == 's') {
            PrintName(va_arg(arguments, const char*));
        } else if (*at == 'c') {
            const char character = static_cast<char>(va_arg(arguments, int));
            Write(&character, 1);
        } else if (*at == 'd') {
            PrintNumber(va_arg(arguments, int));
        } else {
            Write(at, 1);
        }
        run = at + 1;
    }
    Print(run);
    va_end(arguments);
}

void Beep()
{
    Print("\a");
}

// A numbered message (or one of our own) as the tool shows it: on a line of its own, two beeps.
void ShowMessage(const char* text)
{
    Print("\n");
    Say(text);
    Print("\n\n");
    Beep();
    Beep();
}

void ShowMessageWithNumber(const char* format, int number)
{
    Print("\n");
    PrintFormatted(format, number);
    Print("\n\n");
    Beep();
    Beep();
}

void ShowMessageWithPath(const char* format, const char* path)
{
    Print("\n");
    PrintFormatted(format, path);
    Print("\n\n");
    Beep();
    Beep();
}

// A key, or kEndOfInput after its message: the run then ends with failure.
int ReadKey()
{
    state.system->discardTypedAhead();
    const int key = state.system->readKeyWithEcho();
    if (key == kEndOfInput) {
        ShowMessage(kMessageEndOfInput);
    }
    return key;
}

bool IsDriveLetterKey(int key)
{
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

// 0xDD is the half-width katakana "ﾝ", the Japanese keyboard's yes at the version question; it is
// a key only where the console shows code page 932.
bool IsVersionYes(int key)
{
    return key == 'Y' || key == 'y' || (key == 0xDD && !state.english);
}

bool IsOverwriteYes(int key)
{
    return key == 'Y' || key == 'y';
}

int16_t RecordWord(varno::Field field)
{
    return static_cast<int16_t>(varno::ReadWord(state.record, field));
}

uint16_t RecordFileSizeHigh()
{
    return varno::ReadWord(state.record, varno::kFileSizeHigh);
}

// The file's length from the record; a file of 4 GiB or more counts as the largest 32-bit length,
// as no DOS file is longer.
uint32_t RecordFileLength()
{
    if ((RecordFileSizeHigh() & varno::kFileSizeHighBits) != 0) {
        return 0xFFFFFFFFu;
    }
    return varno::ReadLong(state.record, varno::kFileSize);
}

uint32_t RecordLong(varno::Field field)
{
    return varno::ReadLong(state.record, field);
}

uint32_t UpdateCrc(uint32_t crc, const unsigned char* data, int32_t count)
{
    if (state.system->updateCrc != nullptr) {
        return state.system->updateCrc(crc, data, count);
    }
    return varno::UpdateCrc32(crc, data, count);
}

// True when the two paths name one file: by their canonical names where the system gives them,
// otherwise by their texts without case.
bool SameFile(const char* a, const char* b)
{
    const KvtSystem& system = *state.system;
    if (system.canonicalName != nullptr) {
        char canonicalA[kPathArea];
        char canonicalB[kPathArea];
        if (system.canonicalName(a, canonicalA, kPathArea) && system.canonicalName(b, canonicalB, kPathArea)) {
            return TextEquals(canonicalA, canonicalB);
        }
    }
    return dos::EqualsIgnoringCase(a, TextLength(a), b, TextLength(b));
}

// True when the output path names disk 1's piece: the same path, or the piece's name given relative
// to the current directory of the drive the tool was started on ("A:NAME" from "A:\WORK").
bool OutputIsSourcePiece()
{
    char resolved[kPathArea];
    const char* output = state.outputPath;
    const bool relative = output[0] != 0 && output[1] == ':' && output[2] != '\\';
    if (relative && dos::ToUpperAscii(output[0]) == dos::ToUpperAscii(state.startDirectory[0])) {
        CopyPath(resolved, state.startDirectory);
        if (!JoinPath(resolved, output + 2, TextLength(output + 2))) {
            return false;
        }
        output = resolved;
    }
    return SameFile(output, state.sourcePath);
}

// True when the output lies beside an information file whose record names it (by its own name or,
// where names are 8.3, by the short name made from it): that directory is a disk of a set, maybe
// a later disk of this very one, whose piece the output would replace.
bool OutputBesideARecord()
{
    const KvtSystem& system = *state.system;
    char path[kPathArea];
    CopyPath(path, state.outputPath);
    path[state.outputNameStart] = 0;
    if (!JoinPath(path, varno::kInfoFileName, TextLength(varno::kInfoFileName))) {
        return false;
    }
    const int info = system.openForReading(path);
    if (info == kNoHandle) {
        return false;
    }
    unsigned char record[varno::kRecordBytes];
    const bool read = system.readFile(info, record, varno::kRecordBytes) == varno::kRecordBytes;
    system.closeFile(info);
    if (!read) {
        return false;
    }
    const char* name = reinterpret_cast<const char*>(record + varno::kFileName.offset);
    int nameLength = varno::NameLength(name);
    char shortName[dos::kShortNameArea];
    if (system.findFirstFile != nullptr && !dos::IsShortName(name, nameLength)) {
        dos::MakeShortName(name, nameLength, shortName);
        name = shortName;
        nameLength = TextLength(shortName);
    }
    path[state.outputNameStart] = 0;
    return JoinPath(path, name, nameLength) && SameFile(path, state.outputPath);
}

// True when the output lies inside the directory where the source drive keeps its own media (a
// stack's folders, an images drive's images): the medium asked for next may be that very file.
bool OutputInsideMediaDirectory()
{
    const KvtSystem& system = *state.system;
    return system.insideMediaDirectory != nullptr && system.insideMediaDirectory(state.sourcePath[0], state.outputPath);
}

// After the user agreed to overwrite the output: deletes it, unless it turns out to be disk 1's piece
// under another drive's letter (false). The output is renamed in its directory first; when the
// piece still opens, the two are different files and the renamed output is deleted. When the
// rename fails (a file of that name exists, the system refuses it), the output is deleted as it is.
bool DeleteExistingOutput()
{
    const KvtSystem& system = *state.system;
    char aside[kPathArea];
    CopyPath(aside, state.outputPath);
    aside[state.outputNameStart] = 0;
    if (system.renameFile == nullptr || !JoinPath(aside, kAsideName, TextLength(kAsideName)) ||
        !system.renameFile(state.outputPath, aside)) {
        system.deleteFile(state.outputPath);
        return true;
    }
    const int piece = system.openForReading(state.sourcePath);
    if (piece == kNoHandle) {
        system.renameFile(aside, state.outputPath);
        ShowMessage(kMessageOutputIsPiece);
        return false;
    }
    system.closeFile(piece);
    system.deleteFile(aside);
    return true;
}

// Sets the source path to the disk's piece found by its short alias: the one ordinary file beside
// the information file and the tool that is a short form of the record's name and whose size fits in
// what is left of the file. When there is none, message 4 names the piece as missingName.
Next FindPieceByAlias(const char* missingName)
{
    const KvtSystem& system = *state.system;
    char pattern[kPathArea];
    CopyPath(pattern, state.sourceDirectory);
    if (!JoinPath(pattern, kAllFiles, TextLength(kAllFiles))) {
        ShowMessage(kMessagePathTooLong);
        return Next::Fail;
    }
    FoundFile found{};
    char alias[sizeof found.name] = {};
    int candidates = 0;
    for (bool more = system.findFirstFile(pattern, &found); more; more = system.findNextFile(&found)) {
        const int length = TextLength(found.name);
        if (dos::EqualsIgnoringCase(found.name, length, varno::kInfoFileName, TextLength(varno::kInfoFileName)) ||
            dos::EqualsIgnoringCase(found.name, length, kToolFileName, TextLength(kToolFileName)) ||
            !dos::IsShortFormOf(found.name, length, state.recordName, TextLength(state.recordName)) ||
            found.size > state.bytesLeft) {
            continue;
        }
        if (candidates++ == 0) {
            CopyPath(alias, found.name);
        }
    }
    if (candidates > 1) {
        ShowMessageWithPath(kMessageSeveralAliases, state.recordName);
        return Next::Fail;
    }
    if (candidates == 0) {
        ShowMessageWithPath(kMessage4PieceMissing, missingName);
        return Next::AskAgain;
    }
    CopyPath(state.sourcePath, state.sourceDirectory);
    if (!JoinPath(state.sourcePath, alias, TextLength(alias))) {
        ShowMessage(kMessagePathTooLong);
        return Next::Fail;
    }
    return Next::Proceed;
}

// Closes the information file; message 9 when that fails.
bool CloseInfoFile()
{
    if (!state.system->closeFile(state.infoFile)) {
        ShowMessage(kMessage9InfoCloseError);
        return false;
    }
    return true;
}

// Asks for the disk of the counter until a key other than a drive letter is pressed; false at the
// end of the input or when the drive cannot put the disk in.
bool CanLoseDisk()
{
    return state.system->recovery != nullptr &&
           (state.recoveryCount > 0 || state.system->recovery->canLose(state.diskCounter));
}

// needed above 0: the prompt for a recovery disk, of which needed more are wanted.
bool AskForDisk(int needed = 0)
{
    for (;;) {
        const char drive = state.sourcePath[0];
        if (needed == 0 && state.system->insertMedium != nullptr &&
            !state.system->insertMedium(drive, state.diskCounter)) {
            Print("\n");
            PrintFormatted(kMessageNoMedium, drive, static_cast<int>(state.diskCounter));
            Print("\n\n");
            Beep();
            Beep();
            return false;
        }
        Beep();
        if (needed > 0) {
            PrintFormatted(kRecoveryPrompt, state.sourcePath[0], needed);
        } else {
            PrintFormatted(kDiskPrompt, state.sourcePath[0], static_cast<int>(state.diskCounter));
        }
        Say(kDiskPromptReady);
        Say(kDiskPromptDrive);
        const bool canMiss = needed > 0 || CanLoseDisk();
        if (canMiss) {
            Say(needed > 0 ? kRecoveryPromptNoMore : kDiskPromptMissing);
        }
        const int key = ReadKey();
        if (key == kEndOfInput) {
            return false;
        }
        if (canMiss && key == kMissingKey) {
            state.diskMissing = true;
            return true;
        }
        if (!IsDriveLetterKey(key)) {
            return true;
        }
        state.sourcePath[0] = static_cast<char>(key);
        state.sourceDirectory[0] = static_cast<char>(key);
        state.infoPath[0] = static_cast<char>(key);
    }
}

// True when the disk in the source drive holds a recovery record beside where VARNO.$$$ would be.
bool IsRecoveryDisk()
{
    char path[kPathArea];
    CopyPath(path, state.sourceDirectory);
    if (!JoinPath(path, recovery::kRecordFileName, TextLength(recovery::kRecordFileName))) {
        return false;
    }
    const int record = state.system->openForReading(path);
    if (record == kNoHandle) {
        return false;
    }
    state.system->closeFile(record);
    return true;
}

// Reads and checks the disk's record; on disk 1 completes the paths with the record's name.
Next CheckDisk()
{
    const KvtSystem& system = *state.system;
    state.infoFile = system.openForReading(state.infoPath);
    if (state.infoFile == kNoHandle) {
        if (system.recovery != nullptr) {
            const bool identityKnown = state.diskCounter > 1 || state.setIdentity != 0;
            switch (system.recovery->readRecoveryDisk(state.sourceDirectory, state.setIdentity, identityKnown)) {
            case KvtRecovery::kLearned:
                ShowMessage(kMessageRecoveryRead);
                return Next::AskAgain;
            case KvtRecovery::kDamaged:
                ShowMessage(kMessageRecoveryRecordDamaged);
                return Next::AskAgain;
            case KvtRecovery::kForeign:
                ShowMessage(varno::kTextForeignSet);
                return Next::AskAgain;
            default:
                break;
            }
        } else if (IsRecoveryDisk()) {
            ShowMessage(kMessageRecoveryDisk);
            return Next::AskAgain;
        }
        ShowMessage(kMessage15InfoMissing);
        return Next::Fail;
    }
    if (system.readFile(state.infoFile, state.record, varno::kRecordBytes) != varno::kRecordBytes) {
        ShowMessage(kMessage17InfoReadError);
        return CloseInfoFile() ? Next::AskAgain : Next::Fail;
    }
    if (RecordWord(varno::kVersion) > varno::kFormatVersion) {
        ShowMessage(kMessage20NewerVersion);
        for (const char* line : kNewerVersionWarning) {
            Say(line);
        }
        if (!IsVersionYes(ReadKey())) {
            CloseInfoFile();
            return Next::Fail;
        }
    }
    const uint32_t identity = RecordLong(varno::kSetIdentity);
    // Before disk 1, a recovery disk read at its prompt gives the set's identity.
    if ((state.diskCounter > 1 || state.setIdentity != 0) && varno::IsForeignMedium(state.setIdentity, identity)) {
        ShowMessage(varno::kTextForeignSet);
        return CloseInfoFile() ? Next::AskAgain : Next::Fail;
    }
    if (RecordWord(varno::kDiskNumber) != state.diskCounter) {
        ShowMessage(kMessage16WrongOrder);
        return CloseInfoFile() ? Next::AskAgain : Next::Fail;
    }
    if (varno::IsUnfinishedMedium(identity, RecordLong(varno::kPieceCrc), RecordFileSizeHigh())) {
        ShowMessage(varno::kTextUnfinished);
        return CloseInfoFile() ? Next::AskAgain : Next::Fail;
    }
    if (state.diskCounter == 1) {
        state.setIdentity = identity;
        state.wholeLength = varno::FileLength(RecordLong(varno::kFileSize), RecordFileSizeHigh());
    }
    if (varno::RecoveryCountOf(RecordFileSizeHigh()) > 0) {
        state.recoveryCount = varno::RecoveryCountOf(RecordFileSizeHigh());
    }
    if (!CloseInfoFile()) {
        return Next::Fail;
    }
    if (state.diskCounter == 1 && !state.pathsBuilt) {
        const char* name = reinterpret_cast<const char*>(state.record + varno::kFileName.offset);
        const int nameLength = varno::NameLength(name);
        if (!varno::IsBareFileName(name, nameLength)) {
            ShowMessage(kMessageBadFileName);
            return Next::Fail;
        }
        for (int i = 0; i < nameLength; ++i) {
            state.recordName[i] = name[i];
        }
        state.bytesLeft = RecordFileLength();
        state.byShortAlias = system.findFirstFile != nullptr && !dos::IsShortName(name, nameLength);
        const char* outputName = name;
        int outputNameLength = nameLength;
        if (state.byShortAlias) {
            dos::MakeShortName(name, nameLength, state.dosName);
            outputName = state.dosName;
            outputNameLength = TextLength(state.dosName);
        }
        if ((!state.byShortAlias && !JoinPath(state.sourcePath, name, nameLength)) ||
            !JoinPath(state.outputPath, outputName, outputNameLength)) {
            ShowMessage(kMessagePathTooLong);
            return Next::Fail;
        }
        state.outputNameStart = TextLength(state.outputPath) - outputNameLength;
        if (state.byShortAlias) {
            PrintFormatted(kDosNameNotice, state.recordName, state.dosName);
        }
        state.pathsBuilt = true;
    }
    if (state.byShortAlias) {
        const Next found = FindPieceByAlias(state.recordName);
        if (found != Next::Proceed) {
            return found;
        }
    }
    if (state.diskCounter == 1 && OutputIsSourcePiece()) {
        ShowMessage(kMessageOutputIsPiece);
        return Next::Fail;
    }
    // Before the output is created or replaced, and again for every later disk: the output must not
    // be a piece of the set, nor lie where the drive keeps its media. A later disk that holds it is
    // refused and asked for again.
    if (OutputBesideARecord() || OutputInsideMediaDirectory() ||
        (state.diskCounter > 1 && SameFile(state.outputPath, state.sourcePath))) {
        ShowMessage(kMessageOutputOnSet);
        return state.diskCounter == 1 ? Next::Fail : Next::AskAgain;
    }
    return Next::Proceed;
}

bool CreateOutput();

// Opens the disk's piece; on disk 1 also takes its date and time and creates the output.
Next OpenPiece()
{
    const KvtSystem& system = *state.system;
    state.pieceFile = system.openForReading(state.sourcePath);
    if (state.pieceFile == kNoHandle && !state.byShortAlias && system.findFirstFile != nullptr &&
        !dos::IsPortableShortName(state.recordName, TextLength(state.recordName))) {
        state.byShortAlias = true;
        const Next found = FindPieceByAlias(state.sourcePath);
        if (found != Next::Proceed) {
            state.byShortAlias = false;
            return found;
        }
        state.pieceFile = system.openForReading(state.sourcePath);
    }
    if (state.pieceFile == kNoHandle) {
        ShowMessageWithPath(kMessage4PieceMissing, state.sourcePath);
        return Next::AskAgain;
    }
    if (!state.dateTaken) {
        // Disk 1's date, or after a lost disk 1 the first piece's read.
        state.dateTaken = true;
        uint16_t date = 0;
        uint16_t time = 0;
        if (system.getFileTime(state.pieceFile, &date, &time)) {
            state.savedDate = date;
            state.savedTime = time;
        } else {
            ShowMessage(kMessage21GetTimeError);
        }
    }
    if (state.diskCounter != 1) {
        return Next::Proceed;
    }
    return CreateOutput() ? Next::Proceed : Next::Fail;
}

// Creates the output, after asking whether to replace a file of its name.
bool CreateOutput()
{
    const KvtSystem& system = *state.system;
    const int existing = system.openForReading(state.outputPath);
    if (existing != kNoHandle) {
        system.closeFile(existing);
        ShowMessageWithPath(kMessage5OutputExists, state.outputPath);
        Say(kOverwriteQuestion);
        if (!IsOverwriteYes(ReadKey()) || !DeleteExistingOutput()) {
            return false;
        }
    }
    state.outputFile = system.createFile(state.outputPath);
    if (state.outputFile == kNoHandle) {
        ShowMessage(kMessage13OutputNotCreated);
        return false;
    }
    return true;
}

// Closes the output after a failure; message 11 when that fails too.
void CloseOutputAfterFailure()
{
    if (!state.system->closeFile(state.outputFile)) {
        ShowMessage(kMessage11OutputCloseError);
    }
}

// The piece failed a read, its length or its CRC, in a set whose recovery disks can rebuild it:
// the user is told, and the disk counts as lost.
bool LosePiece()
{
    ShowMessageWithNumber(kMessageDiskLost, state.diskCounter);
    state.system->closeFile(state.pieceFile);
    state.diskLost = true;
    return true;
}

// Appends the whole piece to the output, one block at a time, and closes the piece. Where the
// system rebuilds lost disks, a piece that fails is marked lost instead (state.diskLost).
bool CopyPiece()
{
    const KvtSystem& system = *state.system;
    PrintFormatted(kRestoring, state.sourcePath);
    state.pieceCrc = 0;
    for (;;) {
        int32_t count = system.readFile(state.pieceFile, copyBuffer, kBlockSize);
        if (count == 0) {
            break;
        }
        if (count < 0 && CanLoseDisk()) {
            return LosePiece();
        }
        if (count < 0) {
            ShowMessage(kMessagePieceReadError);
            system.closeFile(state.pieceFile);
            CloseOutputAfterFailure();
            return false;
        }
        const uint64_t left = varno::BytesLeftToJoin(state.wholeLength, state.bytesRestored);
        const bool beyondLength = static_cast<uint64_t>(count) > left;
        if (beyondLength) {
            count = static_cast<int32_t>(left);
        }
        if (system.writeFile(state.outputFile, copyBuffer, count) != count) {
            ShowMessage(kMessage18DiskFull);
            CloseOutputAfterFailure();
            return false;
        }
        const uint32_t written = static_cast<uint32_t>(count);
        state.bytesLeft = written < state.bytesLeft ? state.bytesLeft - written : 0;
        state.pieceCrc = UpdateCrc(state.pieceCrc, copyBuffer, count);
        state.bytesRestored += written;
        if (beyondLength && CanLoseDisk()) {
            return LosePiece();
        }
        if (beyondLength) {
            ShowMessage(varno::kTextWrongLength);
            system.closeFile(state.pieceFile);
            CloseOutputAfterFailure();
            return false;
        }
    }
    const uint32_t recordedCrc = RecordLong(varno::kPieceCrc);
    if (varno::IsPieceDamaged(recordedCrc, RecordFileSizeHigh(), state.pieceCrc) && CanLoseDisk()) {
        return LosePiece();
    }
    if (varno::IsPieceDamaged(recordedCrc, RecordFileSizeHigh(), state.pieceCrc)) {
        ShowMessageWithNumber(varno::kTextPieceDamaged, state.diskCounter);
        if (state.recoveryCount > 0) {
            ShowMessage(kMessageRebuildElsewhere);
        }
        system.closeFile(state.pieceFile);
        CloseOutputAfterFailure();
        return false;
    }
    if (!system.closeFile(state.pieceFile)) {
        ShowMessage(kMessage10PieceCloseError);
        return false;
    }
    return true;
}

// Until a recovery record of the lost disk's group is known, asks for a recovery disk: its record
// gives the lost piece's length, where the next piece starts. The missing key ends the run. The disk
// is read for its record only; the rebuild asks for recovery disks again.
bool LearnGroupOfDisk()
{
    const KvtRecovery& recovery = *state.system->recovery;
    while (!recovery.canLose(state.diskCounter)) {
        state.diskMissing = false;
        if (!AskForDisk(1)) {
            return false;
        }
        Print("\n");
        if (state.diskMissing) {
            ShowMessageWithNumber(kMessageMoreRecovery, 1);
            CloseOutputAfterFailure();
            return false;
        }
        switch (recovery.readRecoveryDisk(state.sourceDirectory, state.setIdentity, true)) {
        case KvtRecovery::kLearned:
            ShowMessage(recovery.canLose(state.diskCounter) ? kMessageRecoveryRead : kMessageOtherGroup);
            break;
        case KvtRecovery::kDamaged:
            ShowMessage(kMessageRecoveryRecordDamaged);
            break;
        case KvtRecovery::kForeign:
            ShowMessage(varno::kTextForeignSet);
            break;
        default:
            ShowMessage(kMessageNotRecovery);
            break;
        }
    }
    return true;
}

// The disk in hand is lost: its range of the output is left to the rebuild. A lost disk 1 takes the
// set's facts and the output's name from a recovery record.
bool GiveUpDisk()
{
    const KvtRecovery& recovery = *state.system->recovery;
    if (!LearnGroupOfDisk()) {
        return false;
    }
    if (state.diskCounter == 1 && !state.pathsBuilt) {
        char name[varno::kFileName.size + 1];
        recovery.setFacts(name, static_cast<int>(sizeof name), &state.wholeLength, &state.setIdentity);
        CopyPath(state.recordName, name);
        state.bytesLeft = state.wholeLength > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(state.wholeLength);
        const int nameLength = TextLength(name);
        if (!JoinPath(state.sourcePath, name, nameLength) || !JoinPath(state.outputPath, name, nameLength)) {
            ShowMessage(kMessagePathTooLong);
            return false;
        }
        state.outputNameStart = TextLength(state.outputPath) - nameLength;
        state.pathsBuilt = true;
        if (OutputBesideARecord() || !CreateOutput()) {
            return false;
        }
    }
    recovery.notePiece(state.diskCounter, state.pieceStart, true);
    state.bytesRestored = state.pieceStart + recovery.pieceLength(state.diskCounter);
    if (recovery.tooManyLost(state.diskCounter)) {
        ShowMessage(kMessageTooManyLost);
        CloseOutputAfterFailure();
        return false;
    }
    if (!recovery.seekFile(state.outputFile, state.bytesRestored)) {
        ShowMessage(kMessage18DiskFull);
        CloseOutputAfterFailure();
        return false;
    }
    return true;
}

// After the last data disk: asks for the recovery disks of each damaged group until it is rebuilt.
// The missing key at that prompt ends the run, saying how many are still needed.
bool RebuildLost()
{
    const KvtRecovery& recovery = *state.system->recovery;
    int first = 0;
    int last = 0;
    int needed = 0;
    while (recovery.nextNeed(&first, &last, &needed)) {
        state.diskMissing = false;
        if (!AskForDisk(needed)) {
            return false;
        }
        Print("\n");
        if (state.diskMissing) {
            ShowMessageWithNumber(kMessageMoreRecovery, needed);
            CloseOutputAfterFailure();
            return false;
        }
        const char* const refusals[] = {nullptr,
                                        kMessageNotRecovery,
                                        kMessageRecoveryRecordDamaged,
                                        varno::kTextForeignSet,
                                        kMessageOtherGroup,
                                        kMessageRecoveryAgain,
                                        kMessageRecoveryPieceDamaged,
                                        kMessage18DiskFull,
                                        kMessageRebuiltDamaged};
        const int kept = recovery.keepRecoveryDisk(state.sourceDirectory, state.outputFile);
        if (kept == KvtRecovery::kKept) {
            continue;
        }
        ShowMessage(refusals[kept]);
        if (kept == KvtRecovery::kWriteFailed || kept == KvtRecovery::kRebuiltDamaged) {
            CloseOutputAfterFailure();
            return false;
        }
    }
    return true;
}

// The disk loop, from disk 1 to the disk whose record says it is the last.
bool Restore()
{
    const KvtSystem& system = *state.system;
    if (!system.getCurrentDirectory(state.sourcePath, kPathArea)) {
        ShowMessage(kMessageNoCurrentDirectory);
        return false;
    }
    // The areas are the same size, so the copies always fit.
    CopyPath(state.startDirectory, state.sourcePath);
    CopyPath(state.sourceDirectory, state.sourcePath);
    CopyPath(state.infoPath, state.sourcePath);
    if (!JoinPath(state.infoPath, varno::kInfoFileName, TextLength(varno::kInfoFileName))) {
        ShowMessage(kMessagePathTooLong);
        return false;
    }
    state.diskCounter = 1;
    bool anyLost = false;
    for (;;) {
        state.diskMissing = false;
        state.diskLost = false;
        state.pieceStart = state.bytesRestored;
        if (!AskForDisk()) {
            return false;
        }
        Print("\n");
        if (!state.diskMissing) {
            Next next = CheckDisk();
            if (next == Next::Proceed) {
                next = OpenPiece();
            }
            if (next == Next::Fail) {
                return false;
            }
            if (next == Next::AskAgain) {
                continue;
            }
            if (!CopyPiece()) {
                return false;
            }
        }
        const bool lost = state.diskMissing || state.diskLost;
        if (lost && !GiveUpDisk()) {
            return false;
        }
        if (!lost && system.recovery != nullptr) {
            system.recovery->notePiece(state.diskCounter, state.pieceStart, false);
        }
        anyLost = anyLost || lost;
        const bool last = lost ? state.diskCounter == system.recovery->dataDisks() : RecordWord(varno::kLastDisk) != 0;
        if (!last) {
            ++state.diskCounter;
            continue;
        }
        if (anyLost && !RebuildLost()) {
            return false;
        }
        if (varno::IsWrongLength(state.setIdentity, state.wholeLength, state.bytesRestored)) {
            ShowMessage(varno::kTextWrongLength);
            CloseOutputAfterFailure();
            return false;
        }
        if (system.recovery != nullptr) {
            system.recovery->restored(state.outputFile, state.sourcePath[0]);
        }
        if (!system.setFileTime(state.outputFile, state.savedDate, state.savedTime)) {
            ShowMessage(kMessage22SetTimeError);
        }
        if (!system.closeFile(state.outputFile)) {
            ShowMessage(kMessage11OutputCloseError);
        }
        return true;
    }
}

// A refusal of the command line: the message, two more beeps, status 1.
int RefuseCommandLine(const char* message)
{
    ShowMessage(message);
    Beep();
    Beep();
    return 1;
}

} // namespace

int RunKvt(const KvtSystem& system, int argc, const char* const* argv)
{
    state = RunState{};
    state.system = &system;
    state.infoFile = kNoHandle;
    state.pieceFile = kNoHandle;
    state.outputFile = kNoHandle;
    state.english = system.activeCodePage != nullptr && system.activeCodePage() != kJapaneseCodePage;

    Say(kBanner);
    if (argc < 2) {
        for (const char* line : kUsage) {
            Say(line);
        }
        return 0;
    }
    const char* argument = argv[1];
    if (TextEquals(argument, "/?")) {
        for (const char* line : kHelp) {
            Say(line);
        }
        return 0;
    }
    if (argc > 2) {
        return RefuseCommandLine(kMessage2ArgumentCount);
    }
    if (argument[0] == 0 || argument[1] != ':') {
        return RefuseCommandLine(kMessage1NoDriveName);
    }
    if (!CopyPath(state.outputPath, argument)) {
        return RefuseCommandLine(kMessagePathTooLong);
    }
    if (Restore()) {
        Print("\n");
        Beep();
        return 0;
    }
    Beep();
    return 1;
}

} // namespace kvt
