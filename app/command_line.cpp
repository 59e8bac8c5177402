/*
 * Turns argc and argv into a CommandLine with CLI11, or into an exit status when nothing is to be
 * run. ParseCommandLine registers the program's options and its commands, and CLI11 writes the
 * values straight into one shared CommandLine as it parses; the Add helpers hold what several
 * commands have in common. Help and error texts are collected as strings first and converted for
 * the terminal before they are printed. Which command was given is settled last, after the parse
 * has succeeded.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <sstream>

#include "platform/dos/code_page.h"
#include "platform/dos/sjis.h"
#include "platform/language/user_text.h"

namespace {

// The program's own usage for the program as a whole, CLI11's for each command.
class ProgramFormatter final : public CLI::Formatter {
public:
    explicit ProgramFormatter(const char* usage) : usage_(usage) {}

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override
    {
        if (app->get_parent() == nullptr) {
            return usage_;
        }
        return CLI::Formatter::make_help(app, std::move(name), mode);
    }

private:
    std::string usage_;
};

// A drive as the windows name it: a letter, with or without its colon.
std::optional<char> DriveLetter(const std::string& text)
{
    const bool letter = !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    // Both "a" and "a:" pass and give 'A'; an empty text, "ab" and "a:x" give nothing.
    if (!letter || text.size() > 2 || (text.size() == 2 && text[1] != ':')) {
        return std::nullopt;
    }
    return dos::ToUpperAscii(text[0]);
}

// The option keeps a reference to drive, which must outlive the parse. CLI11 runs the check before
// the callback, so the callback dereferences DriveLetter's result only for a text that has passed.
void AddDrive(CLI::App& command, char& drive)
{
    command
        .add_option_function<std::string>(
            "DRIVE", [&drive](const std::string& text) { drive = *DriveLetter(text); }, "ﾒﾃﾞｨｱのﾄﾞﾗｲﾌﾞ (A: ～ Z:)")
        ->required()
        ->check(CLI::Validator(
            [](const std::string& text) {
                // To CLI11 an empty string means the value is accepted; any other string is the
                // error text.
                return DriveLetter(text) ? std::string()
                                         : "a drive is a letter A to Z with or without its colon: " + text;
            },
            "A:"));
}

// A flag and its negation in one option: the one given sets the option (given both, the one given
// more often wins, and as often leaves the setting in force).
void AddToggle(CLI::App& command, const std::string& name, std::optional<bool>& option, const std::string& description)
{
    // CLI11 adds 1 for each --name and -1 for each --no-name: --clear --clear --no-clear sums to 1
    // and sets true, while --clear --no-clear sums to 0 and leaves the option empty.
    command.add_flag_function(
        "--" + name + ",!--no-" + name,
        [&option](std::int64_t count) {
            if (count != 0) {
                option = count > 0;
            }
        },
        description);
}

void AddQuiet(CLI::App& command, CommandLine& line)
{
    command.add_flag("-q,--quiet", line.quiet, "ｴﾗｰのほかは何も表示しない");
}

// CLI11 writes code page 932 texts, since the program's are; the terminal shows the locale's, in
// the user's language.
void WriteInLocale(std::ostream& stream, const std::string& text)
{
    stream << dos::Cp932ToLocale(language::UserText(text));
    stream.flush();
}

} // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv, const char* usage, const char* version)
{
    // The options registered below refer to this object's fields, so it must stay in place until
    // the parse is over; the caller gets a copy.
    CommandLine line;
    bool showVersion = false;
    CLI::App program("Parvolin", "parvolin");
    program.add_option("DOCUMENT", line.document, "ｳｨﾝﾄﾞｳで開く文書ﾌｧｲﾙ");
    program.add_flag("--version", showVersion, "ﾊﾞｰｼﾞｮﾝを表示して終了します");
    // At most one command, so the commands can share fields such as drive and path; with none,
    // command stays Windows.
    program.require_subcommand(0, 1);

    CLI::App* copy = program.add_subcommand("copy", "ﾌｧｲﾙをﾄﾞﾗｲﾌﾞのﾒﾃﾞｨｱに分割してｺﾋﾟｰします");
    // Positionals fill in the order they are added: here the file comes before the drive, in
    // restore the drive before the directory.
    copy->add_option("FILE", line.path, "ｺﾋﾟｰするﾌｧｲﾙ")->required();
    AddDrive(*copy, line.drive);
    AddToggle(*copy, "clear", line.clear, "ｺﾋﾟｰするときにﾒﾃﾞｨｱのﾌｧｲﾙを消去する (--no-clear: 消去しない)");
    AddToggle(*copy, "subdirectories", line.subdirectories, "ｻﾌﾞﾃﾞｨﾚｸﾄﾘも消去する (--no-subdirectories: しない)");
    AddToggle(*copy, "confirm", line.confirm, "消去の前に確認する (--no-confirm: 確認しない)");
    AddToggle(*copy, "restore-module", line.restoreModule,
              "1枚目のﾒﾃﾞｨｱにDOS版復元ﾓｼﾞｭｰﾙをｺﾋﾟｰする (--no-restore-module: しない)");
    copy->add_flag("-y,--yes", line.yes,
                   "開始の確認に「はい」と答え、ｽﾀｯｸのﾄﾞﾗｲﾌﾞではﾒﾃﾞｨｱの確認も省く (消去の確認は除く)");
    copy->add_flag("--yes-delete", line.yesDelete, "ﾒﾃﾞｨｱのﾌｧｲﾙの消去の確認に「はい」と答える");
    copy->add_flag("--save", line.save, "指定したｵﾌﾟｼｮﾝとﾄﾞﾗｲﾌﾞを設定ﾌｧｲﾙに保存する (省略時は保存しない)");
    AddQuiet(*copy, line);
    copy->footer("消去と復元ﾓｼﾞｭｰﾙのｵﾌﾟｼｮﾝを省略すると、ｳｨﾝﾄﾞｳで最後に選んだ設定を使います。");

    CLI::App* restore = program.add_subcommand("restore", "ﾄﾞﾗｲﾌﾞのﾒﾃﾞｨｱからﾌｧｲﾙをﾃﾞｨﾚｸﾄﾘに復元します");
    AddDrive(*restore, line.drive);
    restore->add_option("DIRECTORY", line.path, "復元先のﾃﾞｨﾚｸﾄﾘ")->required();
    restore->add_flag("-y,--yes", line.yes, "ｽﾀｯｸのﾄﾞﾗｲﾌﾞではﾒﾃﾞｨｱの確認を省く");
    restore->add_flag("--save", line.save, "ﾄﾞﾗｲﾌﾞを設定ﾌｧｲﾙに保存する (省略時は保存しない)");
    AddQuiet(*restore, line);

    CLI::App* verify =
        program.add_subcommand("verify", "ﾄﾞﾗｲﾌﾞのﾒﾃﾞｨｱの組をすべて読んで確かめます (何も書き込みません)");
    AddDrive(*verify, line.drive);
    verify->add_flag("-y,--yes", line.yes, "ｽﾀｯｸのﾄﾞﾗｲﾌﾞではﾒﾃﾞｨｱの確認を省く");
    AddQuiet(*verify, line);

    // Set last: the commands made before keep CLI11's formatter for their own help.
    program.formatter(std::make_shared<ProgramFormatter>(usage));
    program.failure_message(CLI::FailureMessage::help);
    try {
        program.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help arrives here too, as an exception with status 0. Other errors carry CLI11's own
        // codes, such as 106 for a missing FILE, which all become kExitUsage.
        std::ostringstream out;
        std::ostringstream err;
        const int status = program.exit(error, out, err);
        WriteInLocale(std::cout, out.str());
        WriteInLocale(std::cerr, err.str());
        return {std::nullopt, status == 0 ? 0 : kExitUsage};
    }
    // Looked at only after a successful parse, so an unknown option beside --version is still a
    // usage error.
    if (showVersion) {
        std::cout << version;
        return {std::nullopt, 0};
    }
    if (copy->parsed()) {
        line.command = CommandLine::Command::Copy;
    } else if (restore->parsed()) {
        line.command = CommandLine::Command::Restore;
    } else if (verify->parsed()) {
        line.command = CommandLine::Command::Verify;
    }
    return {line, 0};
}
