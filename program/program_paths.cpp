#include "program/program_paths.h"

#include <cstring>
#include <string>

#include "platform/dos/sjis.h"

char HelpPath[kPathArea];
char ProgramDir[kPathArea];
char SettingsPath[kPathArea];

namespace {

constexpr std::string_view kSettingsName = "PARVOLIN.INI";

// Empty for the program's own directory.
std::string settingsDirectory;

// Length of the program's directory within the help file's path, its backslash included. The
// scan runs forward so that the trail byte of a double-byte character is never taken for a
// backslash; the first character is never looked at.
std::size_t ProgramDirLength(std::string_view helpFilePath)
{
    std::size_t length = helpFilePath.size();
    for (std::size_t i = 0; i < helpFilePath.size(); ++i) {
        if (dos::IsLeadByte(static_cast<unsigned char>(helpFilePath[i])) && i + 1 < helpFilePath.size()) {
            ++i;
        } else if (i >= 1 && helpFilePath[i] == '\\') {
            length = i + 1;
        }
    }
    return length;
}

// The directory part of the settings path: the settings directory, or the program's directory
// within the help file's path.
std::string_view SettingsDirectory(std::string_view helpFilePath)
{
    if (!settingsDirectory.empty()) {
        return settingsDirectory;
    }
    return helpFilePath.substr(0, ProgramDirLength(helpFilePath));
}

} // namespace

void SetSettingsDirectory(std::string_view directory)
{
    settingsDirectory = directory;
}

bool ProgramPathsFit(std::string_view helpFilePath)
{
    return helpFilePath.size() < kPathArea && SettingsDirectory(helpFilePath).size() + kSettingsName.size() < kPathArea;
}

bool SetProgramPaths(std::string_view helpFilePath)
{
    HelpPath[0] = ProgramDir[0] = SettingsPath[0] = '\0';
    if (!ProgramPathsFit(helpFilePath)) {
        return false;
    }
    std::memcpy(HelpPath, helpFilePath.data(), helpFilePath.size());
    HelpPath[helpFilePath.size()] = '\0';
    std::size_t dirLength = ProgramDirLength(helpFilePath);
    std::memcpy(ProgramDir, helpFilePath.data(), dirLength);
    ProgramDir[dirLength] = '\0';
    std::string_view settingsDir = SettingsDirectory(helpFilePath);
    std::memcpy(SettingsPath, settingsDir.data(), settingsDir.size());
    std::memcpy(SettingsPath + settingsDir.size(), kSettingsName.data(), kSettingsName.size());
    SettingsPath[settingsDir.size() + kSettingsName.size()] = '\0';
    return true;
}
