#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/host_file.h"

// parvolin copy and parvolin restore as a user runs them: through a pseudo-terminal, answering the
// prompts with keys, and with standard error in a file where no terminal is. The program runs from
// a copy of PARVOLIN.EXE in a directory of the test, so that its settings file is the test's own.

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string RandomBytes(std::size_t count)
{
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

// Columns a UTF-8 text takes on a terminal: half-width katakana and ASCII one, other characters
// beyond the Latin ones (kanji, kana) two.
int Columns(const std::string& text)
{
    int columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        columns += code < 0x1100 || (code >= 0xFF61 && code <= 0xFF9F) ? 1 : 2;
        i += length;
    }
    return columns;
}

// The program on a pseudo-terminal: what it writes is collected, keys are typed into it.
class PtySession {
public:
    PtySession(const fs::path& directory, const std::vector<std::string>& arguments, int columns = 100)
    {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (::chdir(directory.c_str()) != 0) {
                _exit(126);
            }
            std::vector<char*> argv;
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~PtySession()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
    }

    // Reads until the output holds the text after what was waited for before; false after 20 s.
    bool WaitFor(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            if (const std::size_t at = output_.find(text, seen_); at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            // A quiet spell is no answer: the program may be syncing a medium for a while.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) {
                return false;
            }
        }
    }
    void Type(const std::string& keys) { EXPECT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

    // Reads what is left and the exit status (-1 unless it exited on its own).
    int Wait()
    {
        while (ReadSome(20000)) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Output() const { return output_; }

private:
    bool ReadSome(int milliseconds)
    {
        pollfd descriptor{master_, POLLIN, 0};
        if (poll(&descriptor, 1, milliseconds) <= 0) {
            return poll(&descriptor, 1, 0) > 0;
        }
        char buffer[4096];
        const ssize_t count = ::read(master_, buffer, sizeof buffer);
        if (count <= 0) {
            return false;
        }
        output_.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string output_;
    std::size_t seen_ = 0;
};

class TerminalCommand : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("parvolin-terminal-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "program");
        fs::create_directories(dir_ / "out");
        fs::copy_file(PARVOLIN_EXE, dir_ / "program" / "PARVOLIN.EXE");
        fs::permissions(dir_ / "program" / "PARVOLIN.EXE", fs::perms::owner_all);
        // Two stacks of media of 100,000 bytes: a file of 250,000 bytes takes three.
        WriteFile(dir_ / "drives.map", "A " + (dir_ / "a").string() + " removable stack 100000\n" + "B " +
                                           (dir_ / "b").string() + " removable stack 100000\nC / fixed\n");
        ::setenv("PARVOLIN_DRIVES", (dir_ / "drives.map").c_str(), 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        file_ = RandomBytes(250000);
        WriteFile(dir_ / "data.bin", file_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> Command(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), (dir_ / "program" / "PARVOLIN.EXE").string());
        return arguments;
    }
    // Runs the program with standard input empty and standard error in a file; the exit status.
    int RunInPipe(const std::string& arguments, const std::string& environment = "")
    {
        const std::string command = "cd '" + dir_.string() + "' && " + environment + " '" +
                                    (dir_ / "program" / "PARVOLIN.EXE").string() + "' " + arguments +
                                    " </dev/null >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Out() const { return test::ReadHostFile(dir_ / "out.txt"); }
    std::string Err() const { return test::ReadHostFile(dir_ / "err.txt"); }
    std::string Settings() const { return test::ReadHostFile(dir_ / "program" / "PARVOLIN.INI"); }
    // The record of a medium: its number and last flag.
    std::pair<int, int> Record(const fs::path& medium) const
    {
        const std::string record = test::ReadHostFile(medium / "VARNO.$$$");
        EXPECT_GE(record.size(), 80u);
        return {static_cast<unsigned char>(record[60]), static_cast<unsigned char>(record[62])};
    }
    std::string Joined(const std::vector<fs::path>& media) const
    {
        std::string joined;
        for (const fs::path& medium : media) {
            joined += test::ReadHostFile(medium / "data.bin");
        }
        return joined;
    }

    fs::path dir_;
    std::string file_;
};

TEST_F(TerminalCommand, CopiesOverThreeMediaAndRestoresWithEnterAtEachPrompt)
{
    {
        PtySession copy(dir_, Command({"copy", "data.bin", "A:"}));
        ASSERT_TRUE(copy.WaitFor("実行していいですか？")) << copy.Output();
        ASSERT_TRUE(copy.WaitFor("[OK(O)] [ｷｬﾝｾﾙ(Q)] > "));
        copy.Type("\r");
        for (const char* medium : {"1枚目", "2枚目", "3枚目"}) {
            ASSERT_TRUE(copy.WaitFor(std::string(medium) + "のﾃﾞｨｽｸをﾄﾞﾗｲﾌﾞ[A:]にｾｯﾄして")) << copy.Output();
            ASSERT_TRUE(copy.WaitFor("(d: 別のﾄﾞﾗｲﾌﾞ  q: 中止) > "));
            copy.Type("\r");
        }
        EXPECT_EQ(copy.Wait(), 0) << copy.Output();
        EXPECT_NE(copy.Output().find("3枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。"), std::string::npos) << copy.Output();
    }
    EXPECT_EQ(Record(dir_ / "a" / "DISK01"), std::pair(1, 0));
    EXPECT_EQ(Record(dir_ / "a" / "DISK03"), std::pair(3, 1));
    EXPECT_EQ(Joined({dir_ / "a" / "DISK01", dir_ / "a" / "DISK02", dir_ / "a" / "DISK03"}), file_);

    PtySession restore(dir_, Command({"restore", "a", "out"}));
    for (const char* medium : {"1枚目", "2枚目", "3枚目"}) {
        ASSERT_TRUE(restore.WaitFor(std::string(medium) + "のﾃﾞｨｽｸをﾄﾞﾗｲﾌﾞ[A:]にｾｯﾄして")) << restore.Output();
        ASSERT_TRUE(restore.WaitFor("> "));
        restore.Type("\r");
    }
    EXPECT_EQ(restore.Wait(), 0) << restore.Output();
    EXPECT_EQ(test::ReadHostFile(dir_ / "out" / "data.bin"), file_);
}

// The recovery media of the settings file follow the data media: a prompt names each one, and
// --yes on a stack answers them as it answers the disks.
TEST_F(TerminalCommand, TheRecoveryMediaAreAskedForByNameAndAnsweredByYesOnAStack)
{
    WriteFile(dir_ / "program" / "PARVOLIN.INI", "[Copy]\nRecovery_Media=2\n");
    {
        PtySession copy(dir_, Command({"copy", "data.bin", "A:"}));
        ASSERT_TRUE(copy.WaitFor("[OK(O)] [ｷｬﾝｾﾙ(Q)] > ")) << copy.Output();
        copy.Type("\r");
        for (const char* medium :
             {"1枚目のﾃﾞｨｽｸ", "2枚目のﾃﾞｨｽｸ", "3枚目のﾃﾞｨｽｸ", "回復用ﾃﾞｨｽｸ1/2", "回復用ﾃﾞｨｽｸ2/2"}) {
            ASSERT_TRUE(copy.WaitFor(std::string(medium) + "をﾄﾞﾗｲﾌﾞ[A:]にｾｯﾄして")) << copy.Output();
            ASSERT_TRUE(copy.WaitFor("(d: 別のﾄﾞﾗｲﾌﾞ  q: 中止) > "));
            copy.Type("\r");
        }
        EXPECT_EQ(copy.Wait(), 0) << copy.Output();
        EXPECT_NE(copy.Output().find("3枚のﾒﾃﾞｨｱにｺﾋﾟｰし、回復用ﾃﾞｨｽｸを2枚作りました。"), std::string::npos)
            << copy.Output();
    }
    fs::remove_all(dir_ / "a");
    EXPECT_EQ(RunInPipe("copy --yes -q data.bin A:"), 0) << Err();
    EXPECT_EQ(Record(dir_ / "a" / "DISK03"), std::pair(3, 1));
    for (const char* medium : {"DISK04", "DISK05"}) {
        EXPECT_TRUE(fs::exists(dir_ / "a" / medium / "VARNO.REC")) << medium;
    }
}

TEST_F(TerminalCommand, AnotherDriveChosenAtAPromptTakesThatMediumAndTheNext)
{
    PtySession copy(dir_, Command({"copy", "data.bin", "A"}));
    ASSERT_TRUE(copy.WaitFor("実行していいですか？")) << copy.Output();
    ASSERT_TRUE(copy.WaitFor("> "));
    copy.Type("o\r");
    ASSERT_TRUE(copy.WaitFor("1枚目のﾃﾞｨｽｸをﾄﾞﾗｲﾌﾞ[A:]")) << copy.Output();
    ASSERT_TRUE(copy.WaitFor("> "));
    copy.Type("\r");
    ASSERT_TRUE(copy.WaitFor("2枚目のﾃﾞｨｽｸをﾄﾞﾗｲﾌﾞ[A:]")) << copy.Output();
    ASSERT_TRUE(copy.WaitFor("> "));
    copy.Type("d\r");
    ASSERT_TRUE(copy.WaitFor("ﾄﾞﾗｲﾌﾞ: A: B: C: > ")) << copy.Output();
    copy.Type("b\r");
    // The prompt asks again, now for the drive chosen, and the next one keeps it.
    ASSERT_TRUE(copy.WaitFor("2枚目のﾃﾞｨｽｸをﾄﾞﾗｲﾌﾞ[B:]")) << copy.Output();
    ASSERT_TRUE(copy.WaitFor("> "));
    copy.Type("\r");
    ASSERT_TRUE(copy.WaitFor("3枚目のﾃﾞｨｽｸをﾄﾞﾗｲﾌﾞ[B:]")) << copy.Output();
    ASSERT_TRUE(copy.WaitFor("> "));
    copy.Type("\r");
    EXPECT_EQ(copy.Wait(), 0) << copy.Output();
    EXPECT_FALSE(fs::exists(dir_ / "a" / "DISK02" / "data.bin"));
    EXPECT_EQ(Joined({dir_ / "a" / "DISK01", dir_ / "b" / "DISK02", dir_ / "b" / "DISK03"}), file_);
}

TEST_F(TerminalCommand, CtrlCDuringAPieceStopsWithStatus130AndLeavesTheMediumUnmarked)
{
    // One large medium and a file that takes a while, so that Ctrl+C comes in the middle of it.
    WriteFile(dir_ / "drives.map", "A " + (dir_ / "a").string() + " removable stack\nC / fixed\n");
    file_ = RandomBytes(64 << 20);
    WriteFile(dir_ / "data.bin", file_);
    // --yes on a stack: no question at all, the drive puts each medium in itself.
    PtySession copy(dir_, Command({"copy", "--yes", "data.bin", "A:"}));
    ASSERT_TRUE(copy.WaitFor("全体: 1 %")) << copy.Output();
    copy.Type("\x03");
    EXPECT_EQ(copy.Wait(), 130) << copy.Output();
    EXPECT_NE(copy.Output().find("ｺﾋﾟｰを中断しました。"), std::string::npos) << copy.Output();
    // Nothing written is deleted, and the medium is not the last of a set.
    EXPECT_EQ(Record(dir_ / "a" / "DISK01"), std::pair(1, 0));
    const auto piece = fs::file_size(dir_ / "a" / "DISK01" / "data.bin");
    EXPECT_GT(piece, 0u);
    EXPECT_LT(piece, file_.size());
}

TEST_F(TerminalCommand, QAtAPromptStopsTheCopyWithNoMediumMarkedLast)
{
    PtySession copy(dir_, Command({"copy", "data.bin", "A:"}));
    for (const char* question : {"実行していいですか？", "1枚目"}) {
        ASSERT_TRUE(copy.WaitFor(question)) << copy.Output();
        ASSERT_TRUE(copy.WaitFor("> "));
        copy.Type("\r");
    }
    ASSERT_TRUE(copy.WaitFor("2枚目")) << copy.Output();
    ASSERT_TRUE(copy.WaitFor("> "));
    copy.Type("q\r");
    EXPECT_EQ(copy.Wait(), 1) << copy.Output();
    EXPECT_NE(copy.Output().find("ｺﾋﾟｰを中断しました。"), std::string::npos) << copy.Output();
    EXPECT_EQ(Record(dir_ / "a" / "DISK01"), std::pair(1, 0));
    EXPECT_FALSE(fs::exists(dir_ / "a" / "DISK02" / "VARNO.$$$"));
}

TEST_F(TerminalCommand, TheClearingQuestionTakesNoEnterAndNoIsKeepsTheMedium)
{
    fs::create_directories(dir_ / "a" / "DISK01");
    WriteFile(dir_ / "a" / "DISK01" / "KEEP.TXT", "keep");
    PtySession copy(dir_, Command({"copy", "--yes", "--clear", "--confirm", "data.bin", "A:"}));
    ASSERT_TRUE(copy.WaitFor("よろしいですか？")) << copy.Output();
    ASSERT_TRUE(copy.WaitFor("[はい(Y)] [いいえ(N)] > "));
    // Enter is asked again; n stops the copy before anything is deleted.
    copy.Type("\r");
    ASSERT_TRUE(copy.WaitFor("[はい(Y)] [いいえ(N)] > ")) << copy.Output();
    copy.Type("n\r");
    EXPECT_EQ(copy.Wait(), 1) << copy.Output();
    EXPECT_EQ(test::ReadHostFile(dir_ / "a" / "DISK01" / "KEEP.TXT"), "keep");
    EXPECT_FALSE(fs::exists(dir_ / "a" / "DISK01" / "VARNO.$$$"));
}

TEST_F(TerminalCommand, FlagsOverrideTheSettingsWhichChangeOnlyWithSave)
{
    const std::string settings =
        "[Copy]\nDelete_File=0\nDelete_SubDir=0\nDelete_Check=1\nRestore_Copy=0\nDestDrive=b\n";
    WriteFile(dir_ / "program" / "PARVOLIN.INI", settings);
    // A stale medium 1 that only the clearing the flags ask for removes, without the question.
    fs::create_directories(dir_ / "a" / "DISK01" / "OLD");
    WriteFile(dir_ / "a" / "DISK01" / "OLD" / "STALE.TXT", "old");
    EXPECT_EQ(RunInPipe("copy --clear --subdirectories --no-confirm --yes -q data.bin A:"), 0) << Err();
    EXPECT_FALSE(fs::exists(dir_ / "a" / "DISK01" / "OLD"));
    EXPECT_EQ(Settings(), settings);
    EXPECT_EQ(Out(), "");

    fs::remove_all(dir_ / "a");
    EXPECT_EQ(RunInPipe("copy --restore-module --no-confirm --save --yes data.bin A:"), 0) << Err();
    EXPECT_TRUE(fs::exists(dir_ / "a" / "DISK01" / "KVT.EXE"));
    const std::string saved = Settings();
    for (const char* line : {"Delete_File=0", "Delete_Check=0", "Restore_Copy=1", "DestDrive=a"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    }
}

TEST_F(TerminalCommand, YesAsksOnTheTerminalForAMediumRefusedAtItsPrompt)
{
    // Medium 1 holds a piece of the name already; without an answer it is not overwritten, and
    // the prompt for it again goes to the terminal, whose input has ended: the copy stops.
    fs::create_directories(dir_ / "a" / "DISK01");
    WriteFile(dir_ / "a" / "DISK01" / "data.bin", "keep");
    EXPECT_EQ(RunInPipe("copy --yes --no-clear data.bin A:"), 1) << Err();
    EXPECT_NE(Err().find("はすでに存在します。上書きしますか？"), std::string::npos) << Err();
    EXPECT_NE(Err().find("1枚目のﾃﾞｨｽｸをﾄﾞﾗｲﾌﾞ[A:]にｾｯﾄして"), std::string::npos) << Err();
    EXPECT_EQ(test::ReadHostFile(dir_ / "a" / "DISK01" / "data.bin"), "keep");
}

TEST_F(TerminalCommand, ProgressIsOneLineInPlaceWithinTheTerminalsWidth)
{
    constexpr int kColumns = 50;
    PtySession copy(dir_, Command({"copy", "data.bin", "A:"}), kColumns);
    // The start question and the three prompts.
    for (int question = 0; question < 4; ++question) {
        ASSERT_TRUE(copy.WaitFor("> ")) << copy.Output();
        copy.Type("\r");
    }
    EXPECT_EQ(copy.Wait(), 0) << copy.Output();
    const std::string& output = copy.Output();
    EXPECT_NE(output.find("\rこのﾃﾞｨｽｸ: 100 %  全体: 42 %  103 KiB / 244 KiB"), std::string::npos) << output;
    EXPECT_NE(output.find("全体: 100 %  244 KiB / 244 KiB"), std::string::npos) << output;
    // Every redraw of the line starts with a carriage return and stays within the width.
    for (std::size_t at = output.find('\r'); at != std::string::npos; at = output.find('\r', at + 1)) {
        const std::size_t end = output.find_first_of("\r\n", at + 1);
        const std::string line = output.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        EXPECT_LT(Columns(line), kColumns) << line;
    }
}

TEST_F(TerminalCommand, WithoutATerminalProgressIsOnePlainLinePerMedium)
{
    EXPECT_EQ(RunInPipe("copy --yes data.bin A:"), 0) << Err();
    const std::string errors = Err();
    EXPECT_EQ(errors.find('\r'), std::string::npos) << errors;
    // A set on a stack drive is told with the folder it is in.
    EXPECT_EQ(Out(), "3枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。\nﾌｫﾙﾀﾞ: " + (dir_ / "a").string() + "\n");
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = errors.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(errors.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 3u) << errors;
    // Each medium's last progress: the first full, the second a block short of full.
    EXPECT_TRUE(lines[0].starts_with("1枚目: このﾃﾞｨｽｸ: 100 %  全体: 42 %  103 KiB / 244 KiB")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("2枚目: このﾃﾞｨｽｸ: 98 %  全体: 81 %  198 KiB / 244 KiB")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("3枚目: ")) << lines[2];
    EXPECT_NE(lines[2].find("全体: 100 %"), std::string::npos) << lines[2];
}

// verify on a set of three media written by the copy: the media's faults, and its answers.
class VerifyCommand : public TerminalCommand {
protected:
    void SetUp() override
    {
        TerminalCommand::SetUp();
        ASSERT_EQ(RunInPipe("copy --yes -q data.bin A:"), 0) << Err();
    }
    // Runs verify with Enter at each prompt until one the set has no medium for, which gets q.
    int Verify(PtySession& verify, int media)
    {
        for (int medium = 1; medium <= media; ++medium) {
            EXPECT_TRUE(verify.WaitFor(std::to_string(medium) + "枚目のﾃﾞｨｽｸをﾄﾞﾗｲﾌﾞ[A:]")) << verify.Output();
            EXPECT_TRUE(verify.WaitFor("> "));
            verify.Type("\r");
        }
        return verify.Wait();
    }
};

TEST_F(VerifyCommand, AGoodSetReadsWholeAndNothingIsWritten)
{
    const auto before = fs::last_write_time(dir_ / "a" / "DISK02" / "VARNO.$$$");
    PtySession verify(dir_, Command({"verify", "A:"}));
    EXPECT_EQ(Verify(verify, 3), 0);
    EXPECT_NE(verify.Output().find("3枚のﾒﾃﾞｨｱはすべて正しく読めました。"), std::string::npos) << verify.Output();
    EXPECT_EQ(fs::last_write_time(dir_ / "a" / "DISK02" / "VARNO.$$$"), before);
    EXPECT_FALSE(fs::exists(dir_ / "program" / "PARVOLIN.INI"));
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(VerifyCommand, ACorruptedPieceIsNamedAndTheOthersAreStillRead)
{
    std::string piece = test::ReadHostFile(dir_ / "a" / "DISK02" / "data.bin");
    piece[1000] = static_cast<char>(~piece[1000]);
    WriteFile(dir_ / "a" / "DISK02" / "data.bin", piece);
    PtySession verify(dir_, Command({"verify", "A:"}));
    // Medium 3 is asked for after the damaged medium 2.
    EXPECT_EQ(Verify(verify, 3), 3);
    const std::string& output = verify.Output();
    EXPECT_NE(output.find("3枚のﾒﾃﾞｨｱのうち、2枚目のﾃﾞｰﾀが壊れています。"), std::string::npos) << output;
    EXPECT_EQ(output.find("2枚目のﾃﾞｰﾀが壊れています。"), output.rfind("2枚目のﾃﾞｰﾀが壊れています。")) << output;
}

TEST_F(VerifyCommand, QAtAMediumsPromptNamesItMissing)
{
    PtySession verify(dir_, Command({"verify", "A:"}));
    EXPECT_TRUE(verify.WaitFor("1枚目")) << verify.Output();
    EXPECT_TRUE(verify.WaitFor("> "));
    verify.Type("\r");
    EXPECT_TRUE(verify.WaitFor("2枚目")) << verify.Output();
    EXPECT_TRUE(verify.WaitFor("> "));
    verify.Type("q\r");
    EXPECT_EQ(verify.Wait(), 3);
    EXPECT_NE(verify.Output().find("確認を中断しました。2枚目のﾒﾃﾞｨｱがありません。"), std::string::npos)
        << verify.Output();
}

TEST_F(VerifyCommand, AForeignMediumIsRefusedAndNamed)
{
    // Another set on B:, whose medium 2 takes the place of this set's.
    WriteFile(dir_ / "other.bin", RandomBytes(250001));
    ASSERT_EQ(RunInPipe("copy --yes -q other.bin B:"), 0) << Err();
    fs::remove_all(dir_ / "a" / "DISK02");
    fs::rename(dir_ / "b" / "DISK02", dir_ / "a" / "DISK02");
    PtySession verify(dir_, Command({"verify", "--yes", "A:"}));
    // The stack's prompts are answered; the refusal's Retry/Cancel is the user's.
    ASSERT_TRUE(verify.WaitFor("[再試行(R)] [ｷｬﾝｾﾙ(Q)] > ")) << verify.Output();
    verify.Type("q\r");
    EXPECT_EQ(verify.Wait(), 3);
    EXPECT_NE(verify.Output().find("確認を中断しました。2枚目は別のｾｯﾄのﾒﾃﾞｨｱでした。"), std::string::npos)
        << verify.Output();
}

struct CommandLineCase {
    const char* arguments;
    int status;
    // Standard output's and standard error's text must contain these.
    const char* out;
    const char* err;
};

TEST_F(TerminalCommand, CommandLinesThatRunNothingSayWhyWithTheirStatus)
{
    const CommandLineCase cases[] = {
        {"--help", 0, "parvolin copy ﾌｧｲﾙ ﾄﾞﾗｲﾌﾞ", ""},
        {"copy --help", 0, "--no-restore-module", ""},
        {"restore --help", 0, "DIRECTORY", ""},
        {"--bogus", 2, "", "使用法: parvolin"},
        {"copy --bogus data.bin A:", 2, "", "--bogus"},
        {"copy data.bin", 2, "", "DRIVE is required"},
        {"copy data.bin 7:", 2, "", "a drive is a letter A to Z"},
        {"copy missing.bin A:", 1, "", "ｺﾋﾟｰするﾌｧｲﾙ[missing.bin]がありません。"},
        {"copy data.bin Q:", 1, "", "ﾄﾞﾗｲﾌﾞ[Q:]はありません。"},
        {"restore A: missing", 1, "", "復元先のﾃﾞｨﾚｸﾄﾘ[missing]がありません。"},
    };
    for (const CommandLineCase& row : cases) {
        EXPECT_EQ(RunInPipe(row.arguments), row.status) << row.arguments << "\n" << Err();
        EXPECT_NE(Out().find(row.out), std::string::npos) << row.arguments << "\n" << Out();
        EXPECT_NE(Err().find(row.err), std::string::npos) << row.arguments << "\n" << Err();
    }
    EXPECT_FALSE(fs::exists(dir_ / "a" / "DISK01" / "VARNO.$$$"));
}

TEST_F(TerminalCommand, ControlBytesOfNamesShowAsQuestionMarks)
{
    WriteFile(dir_ / "e\x1b[2Jx.bin", "x");
    // The start question names the file; without an answer the copy does not start.
    EXPECT_EQ(RunInPipe("copy \"$(printf 'e\\033[2Jx.bin')\" A:"), 1) << Err();
    EXPECT_NE(Err().find("e?[2Jx.bin]"), std::string::npos) << Err();
    EXPECT_EQ(RunInPipe("copy \"$(printf 'no\\007pe.bin')\" A:"), 1) << Err();
    EXPECT_NE(Err().find("[no?pe.bin]"), std::string::npos) << Err();
    EXPECT_EQ(Err().find_first_of("\x1b\x07"), std::string::npos) << Err();
}

TEST_F(TerminalCommand, TheWindowsWithoutADisplaySayInOneLineAndCreateNothing)
{
    // The machine's own drives: without a display nothing may be looked up or made, the virtual
    // floppies' folders among them.
    const std::string environment =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u PARVOLIN_DRIVES "
        "-u PARVOLIN_SCRIPT XDG_DATA_HOME='" +
        (dir_ / "data").string() + "' XDG_CONFIG_HOME='" + (dir_ / "config").string() + "'";
    EXPECT_EQ(RunInPipe("", environment), 1);
    const std::string errors = Err();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("parvolin copy"), std::string::npos) << errors;
    EXPECT_NE(errors.find("parvolin restore"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir_ / "data"));
    EXPECT_FALSE(fs::exists(dir_ / "config"));
    EXPECT_FALSE(fs::exists(dir_ / "program" / "PARVOLIN.INI"));
}

} // namespace

namespace {

struct KvtCase {
    const char* argument;
    int status;
    // Standard error holds this, or (empty) nothing.
    const char* err;
};

TEST_F(TerminalCommand, TheNativeKvtSaysWhatDestinationItTakesAndEndsWithoutOneAsAUsageError)
{
    const KvtCase cases[] = {
        {nullptr, 2, ""},
        {"rel/dir", 1, "KVT: 復元先[rel/dir]は相対ﾊﾟｽです。"},
        {"/missing/dir", 1, "KVT: 復元先[/missing/dir]がありません。"},
        {"D:\\", 1, ""},
    };
    for (const KvtCase& row : cases) {
        const std::string command =
            "cd '" + dir_.string() + "/a' 2>/dev/null || cd '" + dir_.string() + "'; '" KVT_EXE "' " +
            (row.argument == nullptr ? "" : "'" + std::string(row.argument) + "'") + " </dev/null >'" +
            (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, row.status) << command << "\n" << Err();
        if (*row.err == '\0') {
            EXPECT_EQ(Err(), "") << command;
        } else {
            EXPECT_TRUE(Err().starts_with(row.err)) << command << "\n" << Err();
            EXPECT_NE(Err().find("すでにあるﾃﾞｨﾚｸﾄﾘの / から始まるﾊﾟｽ"), std::string::npos) << Err();
        }
    }
}

} // namespace
