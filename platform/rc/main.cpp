// parvolin-rc: the build's resource compiler. Reads a resource script and writes a C++ source that
// defines its tables; optionally a dependency file naming the script and the files it read, so the
// build runs it again when an icon changes. A fault in the script is reported as "file:line:
// message" with exit status 1, and then nothing is written.

#include "platform/rc/script_reader.h"
#include "platform/rc/table_writer.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

bool IsIdentifier(std::string_view text)
{
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// "Name" or "ns::Name" with any depth of namespaces.
bool IsQualifiedName(std::string_view name)
{
    while (true) {
        const auto separator = name.find("::");
        if (!IsIdentifier(name.substr(0, separator))) {
            return false;
        }
        if (separator == std::string_view::npos) {
            return true;
        }
        name.remove_prefix(separator + 2);
    }
}

// A path as a make-style dependency file writes it: blanks escaped.
std::string DependencyPath(const std::filesystem::path& path)
{
    std::string escaped;
    for (const char c : std::filesystem::absolute(path).string()) {
        if (c == ' ' || c == '#') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

bool WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    file.close();
    return !file.fail();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5 || !IsQualifiedName(argv[3])) {
        std::cerr << "usage: parvolin-rc SCRIPT.rc OUTPUT.cpp FUNCTION [DEPFILE]\n"
                     "  FUNCTION names the function to define, such as ns::ProgramResources\n";
        return 2;
    }
    const std::string scriptPath = argv[1];
    const std::string outputPath = argv[2];

    std::ifstream input(scriptPath, std::ios::binary);
    if (!input.is_open()) {
        std::cerr << scriptPath << ": cannot open the script\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad()) {
        std::cerr << scriptPath << ": cannot read the script\n";
        return 1;
    }

    rc::ResourceScript script;
    try {
        script = rc::ReadScript(text, std::filesystem::path(scriptPath).parent_path());
    } catch (const rc::ScriptError& error) {
        std::cerr << scriptPath << ":" << error.line() << ": " << error.what() << "\n";
        return 1;
    }

    const std::string source = rc::WriteTables(script, argv[3], std::filesystem::path(scriptPath).filename().string());
    if (!WriteFile(outputPath, source)) {
        std::cerr << outputPath << ": cannot write the output\n";
        return 1;
    }
    if (argc == 5) {
        std::string dependencies = DependencyPath(outputPath) + ": " + DependencyPath(scriptPath);
        for (const rc::Icon& icon : script.icons) {
            dependencies += " " + DependencyPath(icon.path);
        }
        dependencies += "\n";
        if (!WriteFile(argv[4], dependencies)) {
            std::cerr << argv[4] << ": cannot write the dependency file\n";
            return 1;
        }
    }
    return 0;
}
