#include "dostool/native/native_system.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dostool/native/console.h"
#include "dostool/native/native_recovery.h"
#include "format/piece_crc.h"
#include "platform/dos/directory.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/file_io.h"
#include "platform/dos/media_stack.h"
#include "platform/dos/places.h"
#include "platform/language/language.h"

namespace kvt_native {
namespace {

static_assert(kvt::kPathArea == dos::kMaxPath + 1, "the tool's paths are the platform's paths");

// The directory of a stack or images drive stands for the drive, so that the tool started there reads
// the medium in the drive: its folders and images are not themselves media.
std::optional<std::string> DriveOfMediaDirectory(const std::string& host)
{
    for (const dos::Drive& drive : dos::CurrentDrives()) {
        std::error_code error;
        if (drive.media != dos::MediaKind::Directory && std::filesystem::equivalent(drive.mediaRoot, host, error)) {
            return std::string{drive.letter, ':', '\\'};
        }
    }
    return std::nullopt;
}

bool GetCurrentDirectory(char* area, int size)
{
    char host[4096];
    if (getcwd(host, sizeof host) == nullptr) {
        return false;
    }
    std::optional<std::string> path = DriveOfMediaDirectory(host);
    if (!path) {
        path = dos::HostPathToDos(host);
    }
    if (!path || static_cast<int>(path->size()) >= size) {
        return false;
    }
    path->copy(area, path->size());
    area[path->size()] = 0;
    return true;
}

int OpenForReading(const char* path)
{
    const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
    return file == dos::HFILE_ERROR ? kvt::kNoHandle : file;
}

int CreateFile(const char* path)
{
    const dos::HFILE file = dos::_lcreat(path, 0);
    return file == dos::HFILE_ERROR ? kvt::kNoHandle : file;
}

int32_t ReadFile(int handle, void* buffer, int32_t count)
{
    return static_cast<int32_t>(dos::_lread(handle, buffer, count));
}

int32_t WriteFile(int handle, const void* buffer, int32_t count)
{
    return static_cast<int32_t>(dos::_lwrite(handle, buffer, count));
}

bool CloseFile(int handle)
{
    return dos::_lclose(handle) == 0;
}

void DeleteFile(const char* path)
{
    dos::_unlink(path);
}

bool GetFileTime(int handle, uint16_t* date, uint16_t* time)
{
    return dos::_dos_getftime(handle, date, time) == 0;
}

bool SetFileTime(int handle, uint16_t date, uint16_t time)
{
    return dos::_dos_setftime(handle, date, time) == 0;
}

bool InsertMedium(char drive, int number)
{
    return dos::InsertMedium(drive, number);
}

uint32_t UpdateCrc(uint32_t crc, const void* data, int32_t count)
{
    return UpdatePieceCrc(crc, data, count);
}

bool InsideMediaDirectory(char drive, const char* path)
{
    const std::optional<dos::Drive> found = dos::FindDrive(drive);
    return found && found->media != dos::MediaKind::Directory && dos::HostDirectoryHolds(found->mediaRoot, path);
}

// The terminal speaks the user's language: code page 932 for a Japanese locale, ASCII otherwise
// (the console converts the tool's code page 932 texts to the locale's character set).
uint16_t ActiveCodePage()
{
    return language::LanguageFromEnvironment(std::getenv) == language::Language::Japanese ? kvt::kJapaneseCodePage
                                                                                          : 437;
}

// Host names are whole, so the record's name is used as it is; the own-piece guard compares the
// path texts, and the file services refuse to delete or empty a file the tool has open.
const kvt::KvtSystem kNativeSystem = {
    Console::Write,
    GetCurrentDirectory,
    Console::DiscardTypedAhead,
    Console::ReadKeyWithEcho,
    OpenForReading,
    CreateFile,
    ReadFile,
    WriteFile,
    CloseFile,
    DeleteFile,
    GetFileTime,
    SetFileTime,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    InsertMedium,
    UpdateCrc,
    InsideMediaDirectory,
    ActiveCodePage,
    &NativeRecovery(),
};

} // namespace

const kvt::KvtSystem& NativeSystem()
{
    return kNativeSystem;
}

} // namespace kvt_native
