#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "format/varno_record.h"

// What the restore tool's tests share: the tool's texts as the console must show them (code page
// 932 bytes, written here independently of the tool), media holding a set, and running a command.

namespace kvt_test {

// Texts of the console dialogue.
std::string Banner();
std::string DiskPrompt(char drive, int disk); // with its beep, ready for a key
std::string Restoring(std::string_view piecePath);
std::string Message(std::string_view text);                                  // "\n%s\n\n" and two beeps
std::string MessageWithPath(std::string_view format, std::string_view path); // format holds %s
std::string VersionQuestion();                                               // message 20 and the three lines
std::string OverwriteQuestion(std::string_view outputPath);                  // message 5 and the question
// The DOS build's word on the 8.3 name it restores a name DOS cannot open as.
std::string DosNameNotice(std::string_view recordName, std::string_view dosName);
inline constexpr std::string_view kSuccessEnd = "\n\a";
inline constexpr std::string_view kFailureEnd = "\a";

// The numbered messages the tests meet, and those of the tool's own.
inline constexpr std::string_view kMessage1 = "復元先はドライブ名から指定してください。";
inline constexpr std::string_view kMessage2 = "ﾊﾟﾗﾒｰﾀの数が違います。";
inline constexpr std::string_view kMessage4 = "ファイル [%s] がありません。";
inline constexpr std::string_view kMessage13 = "書き込みファイルがつくれません";
inline constexpr std::string_view kMessage15 = "ﾌｧｲﾙ情報ﾌｧｲﾙ [VARNO.$$$] がありません。";
inline constexpr std::string_view kMessage16 = "ディスクの順番が違います。";
inline constexpr std::string_view kMessage17 = "ﾌｧｲﾙ情報ﾌｧｲﾙ読み込みｴﾗｰ";
inline constexpr std::string_view kMessage18 = "ディスクがいっぱいです。";
inline constexpr std::string_view kBadFileName = "ﾌｧｲﾙ情報ﾌｧｲﾙのﾌｧｲﾙ名が正しくありません。";
inline constexpr std::string_view kPathTooLong = "パス名が長すぎます。";
inline constexpr std::string_view kOutputIsPiece = "復元先が復元もとのファイルと同じです。";
inline constexpr std::string_view kOutputOnSet = "復元先は復元するセットのディスクの上にあります。";
inline constexpr std::string_view kPieceReadError = "読み込みﾌｧｲﾙﾘｰﾄﾞｴﾗｰ";
inline constexpr std::string_view kEndOfInput = "入力が終わったため復元を中止します。";
inline constexpr std::string_view kSeveralAliases = "ファイル [%s] にあたるファイルが複数あります。";
inline constexpr std::string_view kRecoveryRecordDamaged = "回復用ディスクの情報ファイルが壊れています。";
inline constexpr std::string_view kRecoveryDisk =
    "このディスクは回復用ディスクです。なくしたディスクの修復はパソコンの Parvolin で行ってください。";

// The 80-byte copy-information record of a set written without identity, of a whole file of
// wholeLength bytes (what its pieces hold together: the restorers check it).
std::string Record(std::string_view name, std::int16_t diskNo, bool last, std::uint32_t wholeLength,
                   std::int16_t version = varno::kFormatVersion);

// Writes VARNO.$$$ and, unless pieceName is empty, the piece under that host name.
void WriteDisk(const std::filesystem::path& root, const std::string& record, const std::string& pieceName,
               const std::string& piece);

// Bytes that differ from block to block, so a lost, doubled or misplaced block shows.
std::string TestBytes(std::size_t count, unsigned seed);

std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// A fresh directory under the system's temporary directory, removed with the object.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs a program with arguments (no shell), in a working directory, with extra environment
// entries, standard input from a file (or /dev/null) and standard output into a file. Returns the
// exit status, or -1 when it did not exit normally.
int RunProgram(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory,
               const std::vector<std::string>& environment, const std::filesystem::path& input,
               const std::filesystem::path& output);

// The full path of a program found on PATH, or empty.
std::filesystem::path FindOnPath(const std::string& program);

} // namespace kvt_test
