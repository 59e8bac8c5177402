#pragma once

// The settings file PARVOLIN.INI beside the executable: the copy's four options and the drives last
// used for copying and restoring. Nothing is held in memory: every reader reads the file when it
// needs a value and every change is written at once, so the file is also how options changed in
// the middle of a copy reach it.

// The file is SettingsPath (program/program_paths.h), set once at start-up.

// Section and key names.
inline constexpr char kSectionCopy[] = "Copy";
inline constexpr char kSectionRest[] = "Rest";
inline constexpr char kKeyDeleteFile[] = "Delete_File";
inline constexpr char kKeyDeleteSubDir[] = "Delete_SubDir";
inline constexpr char kKeyDeleteCheck[] = "Delete_Check";
inline constexpr char kKeyRestoreCopy[] = "Restore_Copy";
inline constexpr char kKeyDestDrive[] = "DestDrive";
inline constexpr char kKeySourceDrive[] = "SourceDrive";

// The default of a drive key: no drive saved yet. Only ever passed when reading.
inline constexpr char kNoSavedDrive[] = "99";

// Copies the value of key in section, or defaultValue when the file, the section or the key is
// missing, into value (a 256-byte area): at most 254 characters and a terminating zero.
void ReadSetting(const char* section, const char* key, const char* defaultValue, char* value);

// Stores value under key in section. A failed write shows the INI_IO box; the caller goes on as if
// it had succeeded.
void WriteSetting(const char* section, const char* key, const char* value);

// From now on, for the rest of the process, every change is kept in memory instead of the file and
// read back from there: a command run from the terminal that was not asked to save its options
// leaves the file as it was, while its own copy still reads the options it chose.
void HoldSettingChanges();

// The drive letter a drive list preselects for a saved drive value: for a value that reads as the
// number 99, the first removable drive from A to Z (0 when there is none); otherwise the value's
// first character upper-cased (0 for an empty value). A drive that looks like a disk rather than a
// medium is never the answer (0 instead).
char ResolveSavedDrive(const char* value);

// The four options of the copy, each 0 or 1. They always travel together.
struct CopyOptions {
    int deleteFile = 1;
    int deleteSubDir = 1;
    int restoreCopy = 0;
    int deleteCheck = 1;
};

// Reads the four options in the order Delete_File, Delete_SubDir, Restore_Copy, Delete_Check; an
// option is on exactly when its value begins with "1".
CopyOptions ReadCopyOptions();

// Writes the four options in the order Delete_File, Delete_SubDir, Delete_Check, Restore_Copy;
// "1" exactly for an option that equals 1, else "0".
void WriteCopyOptions(const CopyOptions& options);

// Writes the four options to the settings file and reads them back: true when the file now holds
// them. A failed write has shown its own message by then; the caller keeps the options in force.
bool StoreCopyOptions(const CopyOptions& options);
