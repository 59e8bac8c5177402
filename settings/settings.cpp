#include "settings/settings.h"

#include "platform/dos/disk.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/sjis.h"
#include "platform/profile/profile.h"
#include "platform/ui/services.h"
#include "program/program_paths.h"

namespace {

// The profile read is given 255 bytes: 254 characters and the terminator.
constexpr int kProfileReadSize = 255;

// Reads a value as a decimal number: blanks and tabs skipped, an optional sign, then digits as far
// as they go; no digits read as 0. Large values stop growing, since only 99 is looked for.
int ReadAsNumber(const char* value)
{
    while (*value == ' ' || *value == '\t') {
        ++value;
    }
    int sign = 1;
    if (*value == '+' || *value == '-') {
        sign = *value == '-' ? -1 : 1;
        ++value;
    }
    int number = 0;
    for (; *value >= '0' && *value <= '9'; ++value) {
        number = number > 100000 ? number : number * 10 + (*value - '0');
    }
    return sign * number;
}

int ReadOption(const char* key, const char* defaultValue)
{
    char value[256];
    ReadSetting(kSectionCopy, key, defaultValue, value);
    return value[0] == '1' ? 1 : 0;
}

void WriteOption(const char* key, int option)
{
    WriteSetting(kSectionCopy, key, option == 1 ? "1" : "0");
}

} // namespace

void ReadSetting(const char* section, const char* key, const char* defaultValue, char* value)
{
    profile::GetPrivateProfileString(section, key, defaultValue, value, kProfileReadSize, SettingsPath);
}

void WriteSetting(const char* section, const char* key, const char* value)
{
    if (profile::WritePrivateProfileString(section, key, value, SettingsPath) == 0) {
        ui::MessageBox(ui::kNoWindow, "INIファイル書き込みエラーです。", "INI_IO", ui::MB_OK);
    }
}

char ResolveSavedDrive(const char* value)
{
    const std::vector<dos::Drive> drives = dos::CurrentDrives();
    // A USB hard disk is never offered on its own: the clearing would wipe it at a press of Return.
    const auto offered = [](const dos::Drive& drive) {
        return drive.mediumId.empty() || drive.removableKind != dos::RemovableDriveKind::Disk;
    };
    if (ReadAsNumber(value) == 99) {
        for (const dos::Drive& drive : drives) {
            if (drive.type == dos::DriveType::Removable && offered(drive)) {
                return drive.letter;
            }
        }
        return 0;
    }
    const char letter = dos::ToUpperAscii(value[0]);
    for (const dos::Drive& drive : drives) {
        if (drive.letter == letter && !offered(drive)) {
            return 0;
        }
    }
    return letter;
}

CopyOptions ReadCopyOptions()
{
    CopyOptions options;
    options.deleteFile = ReadOption(kKeyDeleteFile, "1");
    options.deleteSubDir = ReadOption(kKeyDeleteSubDir, "1");
    options.restoreCopy = ReadOption(kKeyRestoreCopy, "0");
    options.deleteCheck = ReadOption(kKeyDeleteCheck, "1");
    return options;
}

void WriteCopyOptions(const CopyOptions& options)
{
    WriteOption(kKeyDeleteFile, options.deleteFile);
    WriteOption(kKeyDeleteSubDir, options.deleteSubDir);
    WriteOption(kKeyDeleteCheck, options.deleteCheck);
    WriteOption(kKeyRestoreCopy, options.restoreCopy);
}

bool StoreCopyOptions(const CopyOptions& options)
{
    WriteCopyOptions(options);
    const CopyOptions stored = ReadCopyOptions();
    return stored.deleteFile == options.deleteFile && stored.deleteSubDir == options.deleteSubDir &&
           stored.restoreCopy == options.restoreCopy && stored.deleteCheck == options.deleteCheck;
}
