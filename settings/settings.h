#pragma once

// The settings file PARVOLIN.INI beside the executable: the copy's options and the drives last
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
inline constexpr char kKeyRecoveryMedia[] = "Recovery_Media";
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

// The most recovery media a group of the set can have.
inline constexpr int kMaxRecoveryMedia = 9;

// The options of the copy: four of them 0 or 1, and the number of recovery media after the data
// media (0 to kMaxRecoveryMedia; 0 = none). They always travel together.
struct CopyOptions {
    int deleteFile = 1;
    int deleteSubDir = 1;
    int restoreCopy = 0;
    int deleteCheck = 1;
    int recoveryMedia = 0;
};

// Reads the four flags in the order Delete_File, Delete_SubDir, Restore_Copy, Delete_Check (a flag
// is on exactly when its value begins with "1"), then Recovery_Media as a number (0 when it is
// missing or out of range, as in a file of a program without recovery media).
CopyOptions ReadCopyOptions();

// Writes the four flags in the order Delete_File, Delete_SubDir, Delete_Check, Restore_Copy ("1"
// exactly for a flag that equals 1, else "0"), then Recovery_Media, which is left out while it is 0
// and the file has no such key.
void WriteCopyOptions(const CopyOptions& options);

// Writes the four options to the settings file and reads them back: true when the file now holds
// them. A failed write has shown its own message by then; the caller keeps the options in force.
bool StoreCopyOptions(const CopyOptions& options);
