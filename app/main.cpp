#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/module_path.h"
#include "app/program_paths.h"
#include "app/pvl_app.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_io.h"
#include "platform/media/udisks_media.h"
#include "platform/script/locale_text.h"
#include "platform/script/script_screen.h"
#include "platform/script/script_text.h"
#include "res/program_resources.h"

#ifdef PARVOLIN_WITH_QT
#include "platform/qt/qt_screen_factory.h"
#endif

// PARVOLIN.EXE: the program on the scripted screen when PARVOLIN_SCRIPT names a script file (the
// transcript goes to the file PARVOLIN_TRANSCRIPT names, or to standard output), otherwise on the
// real screen.

namespace {

constexpr int kExitFailure = 1;
// The script and the program disagreed; the transcript so far shows where.
constexpr int kExitScriptMismatch = 3;

void Complain(const std::string& cp932Message)
{
    std::cerr << "PARVOLIN.EXE: " << script::Cp932ToLocale(cp932Message) << '\n';
}

// The command line as a document name in DOS form: a host path on a drive becomes its DOS path;
// anything else is taken as a DOS path as it stands.
std::string DocumentArgument(int argc, char** argv)
{
    if (argc < 2) {
        return {};
    }
    std::string argument = argv[1];
    std::error_code error;
    std::filesystem::path host = std::filesystem::absolute(argument, error);
    if (!error && std::filesystem::exists(host, error)) {
        if (std::optional<std::string> dosPath = dos::HostPathToDos(host.string())) {
            return *dosPath;
        }
    }
    return script::LocaleToCp932(argument).value_or(argument);
}

// Reads the script file line by line from the locale's character set.
std::optional<script::ScriptedUser> LoadScript(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Complain(std::string("cannot read the script file ") + path);
        return std::nullopt;
    }
    std::string text;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        std::optional<std::string> converted = script::LocaleToCp932(line);
        if (!converted) {
            Complain("script line " + std::to_string(lineNumber) + ": a character has no code page 932 form");
            return std::nullopt;
        }
        text += *converted + "\n";
    }
    std::string error;
    std::optional<script::ScriptedUser> user = script::ParseScript(text, error);
    if (!user) {
        Complain(error);
    }
    return user;
}

int RunScripted(const char* scriptPath, const std::string& modulePath, const std::string& document)
{
    std::optional<script::ScriptedUser> user = LoadScript(scriptPath);
    if (!user) {
        return kExitFailure;
    }
    std::ofstream transcriptFile;
    std::ostream* out = &std::cout;
    if (const char* transcriptPath = std::getenv("PARVOLIN_TRANSCRIPT"); transcriptPath != nullptr && *transcriptPath) {
        transcriptFile.open(transcriptPath, std::ios::binary | std::ios::trunc);
        if (!transcriptFile) {
            Complain(std::string("cannot write the transcript file ") + transcriptPath);
            return kExitFailure;
        }
        out = &transcriptFile;
    }
    script::ScriptScreen screen(*user, [out](const std::string& line) {
        *out << script::Cp932ToLocale(line) << std::endl;
    });
    CPvlApp app;
    int exitCode = 0;
    try {
        exitCode = ui::AfxWinMain(app, screen, res::ProgramResources(), modulePath, document);
    } catch (const script::ScriptError& error) {
        // An operation may be half done: keep what it wrote, flushed, before saying why it stopped.
        dos::CloseAllFiles();
        Complain(std::string("the script does not match the program: ") + error.what());
        return kExitScriptMismatch;
    }
    if (!user->Finished()) {
        Complain("the program ended before the script did; next step: " + user->Next()->Describe());
        return kExitScriptMismatch;
    }
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    // Removable media come from UDisks2 where it runs; without it, from the mount table.
    const std::unique_ptr<dos::RemovableMediaService> mediaService = media::CreateUDisksMediaService();
    dos::InstallRemovableMediaService(mediaService.get());
    std::optional<std::string> modulePath = RunningModulePath();
    if (!modulePath) {
        Complain("the program's own directory is on no drive; give it a drive in the drive map (PARVOLIN_DRIVES)");
        return kExitFailure;
    }
    std::string helpFilePath = modulePath->substr(0, modulePath->size() - std::min<std::size_t>(4, modulePath->size())) + ".HLP";
    if (!ProgramPathsFit(helpFilePath)) {
        Complain("the program's directory " + *modulePath + " is too long for its settings path");
        return kExitFailure;
    }
    std::string document = DocumentArgument(argc, argv);
    if (const char* scriptPath = std::getenv("PARVOLIN_SCRIPT"); scriptPath != nullptr && *scriptPath) {
        return RunScripted(scriptPath, *modulePath, document);
    }
#ifdef PARVOLIN_WITH_QT
    std::unique_ptr<ui::Screen> screen = qtscreen::CreateQtScreen(argc, argv);
    CPvlApp app;
    return ui::AfxWinMain(app, *screen, res::ProgramResources(), *modulePath, document);
#else
    Complain("no screen: this build has no window system; set PARVOLIN_SCRIPT to a script file to run the "
             "program on the scripted screen");
    return kExitFailure;
#endif
}
