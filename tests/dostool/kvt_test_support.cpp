/*
 * Builds the expected console texts, the media contents and the child processes that the tests
 * compare and run. The text functions are plain string building, with the framed messages going
 * through Message. Record makes the bytes that WriteDisk puts beside a piece, and TestBytes makes
 * the data. RunProgram starts its program by path without searching PATH, so a bare name goes
 * through FindOnPath first. Failures to read, write or start throw, while a child's abnormal end
 * is a return value.
 */
#include "tests/dostool/kvt_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/support/host_file.h"
extern char** environ;

namespace kvt_test {

std::string Banner()
{
    return "\nKVT  マルチボリュームコピー復元専用モジュール Ver1.0  \n";
}

std::string DiskPrompt(char drive, int disk)
{
    return std::string("\a\n\n ") + drive + ":ドライブに " + std::to_string(disk) +
           " 枚目のディスクを入れてください。" + "\n\n準備ができたらリターンキーかスペースを押して下さい。 " +
           "\nA～Zキーを押した場合はコピー元ドライブを変更できます。 ";
}

std::string Restoring(std::string_view piecePath)
{
    return "\n\nファイル [" + std::string(piecePath) + "] を復元しています。\n";
}

std::string Message(std::string_view text)
{
    return "\n" + std::string(text) + "\n\n\a\a";
}

// The path goes in as it is, so a percent sign in it stays literal. Only the first %s is replaced,
// and a format without one makes replace throw std::out_of_range.
std::string MessageWithPath(std::string_view format, std::string_view path)
{
    std::string text(format);
    text.replace(text.find("%s"), 2, path);
    return Message(text);
}

std::string VersionQuestion()
{
    return Message("VARNO の ﾊﾞｰｼﾞｮﾝ が違います。") +
           "ｺﾋﾟｰされたﾌｧｲﾙは現在のものより新しいﾊﾞｰｼﾞｮﾝで作成されています。" +
           "\nこのまま続行すると正しく復元できない可能性があります。" + "\n処理を続けますか？ (Y/N) :";
}

std::string DosNameNotice(std::string_view recordName, std::string_view dosName)
{
    return "\nファイル名 [" + std::string(recordName) + "] は DOS で使えないため [" + std::string(dosName) +
           "] として復元します。\n";
}

std::string OverwriteQuestion(std::string_view outputPath)
{
    return MessageWithPath("ファイル [%s] はすでに存在しています。", outputPath) + "上書きしますか？ (Y/N) :";
}

// Fields not set here stay zero. A name of exactly 60 bytes fills its field and leaves no
// terminating zero, and 61 bytes throw.
std::string Record(std::string_view name, std::int16_t diskNo, bool last, std::uint32_t wholeLength,
                   std::int16_t version)
{
    if (name.size() > static_cast<std::size_t>(varno::kFileName.size)) {
        throw std::invalid_argument("a record's name has at most 60 bytes");
    }
    unsigned char record[varno::kRecordBytes] = {};
    name.copy(reinterpret_cast<char*>(record + varno::kFileName.offset), name.size());
    varno::WriteWord(record, varno::kDiskNumber, static_cast<std::uint16_t>(diskNo));
    varno::WriteWord(record, varno::kLastDisk, last ? 1 : 0);
    varno::WriteWord(record, varno::kVersion, static_cast<std::uint16_t>(version));
    varno::WriteLong(record, varno::kFileSize, wholeLength);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    return std::string(reinterpret_cast<const char*>(record), sizeof record);
}

void WriteDisk(const std::filesystem::path& root, const std::string& record, const std::string& pieceName,
               const std::string& piece)
{
    std::filesystem::create_directories(root);
    WriteWholeFile(root / "VARNO.$$$", record);
    if (!pieceName.empty()) {
        WriteWholeFile(root / pieceName, piece);
    }
}

// The same count and seed give the same bytes, so a test can rebuild its source. The arithmetic
// wraps modulo 2^32, and the top byte is taken because the low bits of such a generator repeat
// after short periods.
std::string TestBytes(std::size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string ReadWholeFile(const std::filesystem::path& path)
{
    // This trial open turns a file that cannot be opened into an exception naming the path.
    if (!std::ifstream(path)) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return test::ReadHostFile(path);
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends here, since writing to a failed stream leaves it failed.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

TemporaryDirectory::TemporaryDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kvt-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so path_ is taken from pattern only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    // A test may have taken write permission from the directory, which would stop the removal. The
    // error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

int RunProgram(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory,
               const std::vector<std::string>& environment, const std::filesystem::path& input,
               const std::filesystem::path& output)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // The key keeps its equals sign: "PATH=/bin" gives "PATH=", which an extra entry
        // "PATHEXT=x" does not match.
        const std::string_view key = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& extra : environment) {
            replaced = replaced || extra.compare(0, key.size(), key) == 0;
        }
        if (!replaced) {
            entries.emplace_back(text);
        }
    }
    entries.insert(entries.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    // The pointers refer into entries, so it must not grow from here on.
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argumentCopies(arguments);
    std::vector<char*> argv;
    for (std::string& argument : argumentCopies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string inputPath = input.empty() ? "/dev/null" : input.string();
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in order, so relative input and output paths are resolved in the caller's
    // directory, before the change.
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so only other errors give up.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
    while (!directories.empty()) {
        const std::size_t colon = directories.find(':');
        const std::filesystem::path candidate = std::filesystem::path(directories.substr(0, colon)) / program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        // For "/a:/b" the rest becomes "/b", then empty, which ends the loop.
        directories = colon == std::string_view::npos ? "" : directories.substr(colon + 1);
    }
    return {};
}

} // namespace kvt_test
