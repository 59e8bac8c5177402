#include "settings/settings.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <map>
#include <span>
#include <string>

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

// The changes held in memory (HoldSettingChanges), by section and key in upper case, as the file
// matches them without case; nothing is held unless asked for.
bool changesHeld = false;
std::map<std::string, std::string>& HeldChanges()
{
    static std::map<std::string, std::string> changes;
    return changes;
}

std::string HeldName(const char* section, const char* key)
{
    std::string name = std::string(section) + '\n' + key;
    for (char& c : name) {
        c = dos::ToUpperAscii(c);
    }
    return name;
}

int ReadOption(const char* key, const char* defaultValue)
{
    char value[256];
    ReadSetting(kSectionCopy, key, defaultValue, value);
    return value[0] == '1' ? 1 : 0;
}

const char* OptionValue(int option)
{
    return option == 1 ? "1" : "0";
}

void TellSettingsNotWritten()
{
    ui::MessageBox(ui::kNoWindow, "INIファイル書き込みエラーです。", "INI_IO", ui::MB_OK);
}

} // namespace

void ReadSetting(const char* section, const char* key, const char* defaultValue, char* value)
{
    if (changesHeld) {
        if (auto held = HeldChanges().find(HeldName(section, key)); held != HeldChanges().end()) {
            // The written values are the program's own short ones: a drive letter, 0 or 1.
            std::strncpy(value, held->second.c_str(), kProfileReadSize - 1);
            value[kProfileReadSize - 1] = '\0';
            return;
        }
    }
    profile::GetPrivateProfileString(section, key, defaultValue, value, kProfileReadSize, SettingsPath);
}

void WriteSetting(const char* section, const char* key, const char* value)
{
    if (changesHeld) {
        HeldChanges()[HeldName(section, key)] = value;
        return;
    }
    if (profile::WritePrivateProfileString(section, key, value, SettingsPath) == 0) {
        TellSettingsNotWritten();
    }
}

void HoldSettingChanges()
{
    changesHeld = true;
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
    char value[256];
    ReadSetting(kSectionCopy, kKeyRecoveryMedia, "0", value);
    const int recoveryMedia = ReadAsNumber(value);
    options.recoveryMedia = recoveryMedia >= 0 && recoveryMedia <= kMaxRecoveryMedia ? recoveryMedia : 0;
    return options;
}

void WriteCopyOptions(const CopyOptions& options)
{
    const std::string recoveryMedia = std::to_string(options.recoveryMedia);
    char present[256];
    ReadSetting(kSectionCopy, kKeyRecoveryMedia, "", present);
    // A file that never had recovery media chosen stays as it was written before they existed.
    const bool withRecoveryMedia = options.recoveryMedia != 0 || present[0] != '\0';
    const profile::KeyValue allEntries[] = {
        {kKeyDeleteFile, OptionValue(options.deleteFile)},   {kKeyDeleteSubDir, OptionValue(options.deleteSubDir)},
        {kKeyDeleteCheck, OptionValue(options.deleteCheck)}, {kKeyRestoreCopy, OptionValue(options.restoreCopy)},
        {kKeyRecoveryMedia, recoveryMedia.c_str()},
    };
    const std::span<const profile::KeyValue> entries(allEntries, withRecoveryMedia ? 5 : 4);
    if (changesHeld) {
        for (const profile::KeyValue& entry : entries) {
            HeldChanges()[HeldName(kSectionCopy, entry.key)] = entry.value;
        }
        return;
    }
    // The options go into the file in one rewrite, not one rewrite and flush each; a failed
    // write still tells once per key, as writing them one by one would.
    if (profile::WritePrivateProfileStrings(kSectionCopy, entries, SettingsPath) == 0) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            TellSettingsNotWritten();
        }
    }
}

bool StoreCopyOptions(const CopyOptions& options)
{
    WriteCopyOptions(options);
    const CopyOptions stored = ReadCopyOptions();
    return stored.deleteFile == options.deleteFile && stored.deleteSubDir == options.deleteSubDir &&
           stored.restoreCopy == options.restoreCopy && stored.deleteCheck == options.deleteCheck &&
           stored.recoveryMedia == options.recoveryMedia;
}
