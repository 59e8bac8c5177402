#include "dostool/dos/int21.h"
#include "dostool/kvt_core.h"
#include "platform/dos/sjis.h"

// The DOS build's entry point and its system interface over INT 21h. The start-up code zeroes the
// BSS, copies the command tail here and calls KvtDosMain; it ends the program with the returned
// status. Arguments are the tail's words, split at blanks and tabs (a double-byte character's trail
// byte is never one of them); no quoting, as the DOS command line has none.

extern "C" {
// Copy of PSP:80h, the length byte followed by the tail and its closing carriage return.
char KvtCommandTail[128];
int KvtDosMain();
// The start-up's break handler: ends the run with status 1.
[[noreturn]] void KvtStopOnBreak();
}

namespace {

// Directory area of the get-current-directory service.
constexpr int kDirectoryArea = 64;
// Area of the canonical-name service.
constexpr int kCanonicalArea = 128;
// IOCTL device information: the handle is a device, and that device is the console's input.
constexpr uint16_t kIsDevice = 0x80;
constexpr uint16_t kIsConsoleInput = 0x01;

void WriteOutput(const char* text, int length)
{
    // A write of 0 bytes would cut a redirected output file short at its position.
    if (length <= 0) {
        return;
    }
    uint16_t written;
    dosint::Write(dosint::kStandardOutput, text, static_cast<uint16_t>(length), &written);
}

bool GetCurrentDirectory(char* area, int size)
{
    char directory[kDirectoryArea];
    if (!dosint::GetCurrentDirectory(directory)) {
        return false;
    }
    int length = 0;
    while (length < kDirectoryArea && directory[length] != 0) {
        ++length;
    }
    if (length == kDirectoryArea || 3 + length >= size) {
        return false;
    }
    area[0] = static_cast<char>('A' + dosint::GetCurrentDrive());
    area[1] = ':';
    area[2] = '\\';
    for (int i = 0; i <= length; ++i) {
        area[3 + i] = directory[i];
    }
    area[3 + length] = 0;
    return true;
}

bool InputIsConsole()
{
    uint16_t information;
    return dosint::GetDeviceInformation(dosint::kStandardInput, &information) &&
           (information & (kIsDevice | kIsConsoleInput)) == (kIsDevice | kIsConsoleInput);
}

// Flushing the keyboard buffer while standard input is redirected would wait for a key that never
// comes, so only the console's type-ahead is discarded.
void DiscardTypedAhead()
{
    if (InputIsConsole()) {
        dosint::FlushKeyboard();
    }
}

// Ctrl-C as the console gives it when DOS does not take it for the break key itself.
constexpr uint8_t kControlC = 0x03;

// One byte of the input: from the console with echo, otherwise a byte at a time, since the console
// service cannot tell the end of redirected input (it returns any byte once the file is exhausted)
// and a read can.
int ReadInputByte(bool console)
{
    if (console) {
        return dosint::ReadCharacterWithEcho();
    }
    uint8_t key;
    return dosint::ReadByte(dosint::kStandardInput, &key) ? key : kvt::kEndOfInput;
}

// A key is its first byte: a double-byte character's trail byte, and the scan code that follows the
// 0 of a key without a character, are read with it, so that they answer no later question.
int ReadKeyWithEcho()
{
    const bool console = InputIsConsole();
    const int key = ReadInputByte(console);
    if (console && key == kControlC) {
        KvtStopOnBreak();
    }
    if ((key != kvt::kEndOfInput && dos::IsLeadByte(static_cast<unsigned char>(key))) || (console && key == 0)) {
        ReadInputByte(console);
    }
    return key;
}

// DOS opens a device for a name such as CON, NUL.BIN or LPT1 in any directory, in place of a file of
// that name: reading one waits for keys or never ends. The tool reads files only, so a device is
// closed again and counts as a file that cannot be opened.
int OpenForReading(const char* path)
{
    uint16_t handle;
    if (!dosint::Open(path, &handle)) {
        return kvt::kNoHandle;
    }
    uint16_t information;
    if (!dosint::GetDeviceInformation(handle, &information) || (information & kIsDevice) != 0) {
        dosint::Close(handle);
        return kvt::kNoHandle;
    }
    return handle;
}

int CreateFile(const char* path)
{
    uint16_t handle;
    return dosint::Create(path, &handle) ? handle : kvt::kNoHandle;
}

int32_t ReadFile(int handle, void* buffer, int32_t count)
{
    uint16_t read;
    return dosint::Read(static_cast<uint16_t>(handle), buffer, static_cast<uint16_t>(count), &read) ? read : -1;
}

int32_t WriteFile(int handle, const void* buffer, int32_t count)
{
    uint16_t written;
    return dosint::Write(static_cast<uint16_t>(handle), buffer, static_cast<uint16_t>(count), &written) ? written : -1;
}

bool CloseFile(int handle)
{
    return dosint::Close(static_cast<uint16_t>(handle));
}

void DeleteFile(const char* path)
{
    dosint::Delete(path);
}

bool GetFileTime(int handle, uint16_t* date, uint16_t* time)
{
    return dosint::GetFileTime(static_cast<uint16_t>(handle), date, time);
}

bool SetFileTime(int handle, uint16_t date, uint16_t time)
{
    return dosint::SetFileTime(static_cast<uint16_t>(handle), date, time);
}

// DOS before version 3 has no canonical names; the call then fails and the tool compares texts.
bool CanonicalName(const char* path, char* area, int size)
{
    char canonical[kCanonicalArea];
    if (!dosint::Canonicalize(path, canonical)) {
        return false;
    }
    int length = 0;
    while (length < kCanonicalArea && canonical[length] != 0) {
        ++length;
    }
    if (length == kCanonicalArea || length >= size) {
        return false;
    }
    for (int i = 0; i <= length; ++i) {
        area[i] = canonical[i];
    }
    return true;
}

bool RenameFile(const char* from, const char* to)
{
    return dosint::Rename(from, to);
}

dosint::FindArea findArea;

bool TakeFound(kvt::FoundFile* found)
{
    for (int i = 0; i < static_cast<int>(sizeof found->name); ++i) {
        found->name[i] = findArea.name[i];
    }
    found->name[sizeof found->name - 1] = 0;
    found->size = findArea.size;
    return true;
}

bool FindFirstFile(const char* pattern, kvt::FoundFile* found)
{
    dosint::SetTransferArea(&findArea);
    return dosint::FindFirst(pattern) && TakeFound(found);
}

bool FindNextFile(kvt::FoundFile* found)
{
    return dosint::FindNext() && TakeFound(found);
}

// A DOS that cannot tell its code page (before 3.3) shows none that the tool knows: English.
uint16_t ActiveCodePage()
{
    uint16_t page = 0;
    return dosint::GetActiveCodePage(&page) ? page : 0;
}

constexpr kvt::KvtSystem kDosSystem = {
    WriteOutput,   GetCurrentDirectory, DiscardTypedAhead, ReadKeyWithEcho, OpenForReading, CreateFile,     ReadFile,
    WriteFile,     CloseFile,           DeleteFile,        GetFileTime,     SetFileTime,    CanonicalName,  RenameFile,
    FindFirstFile, FindNextFile,        nullptr,           nullptr,         nullptr,        ActiveCodePage,
};

bool IsBlank(char character)
{
    return character == ' ' || character == '\t';
}

// Words of the tail, each ended in place with a zero byte. The tail holds at most 127 characters,
// so it cannot have more words than this.
constexpr int kMaxArguments = 64;
const char* arguments[kMaxArguments + 1];

int SplitCommandTail()
{
    const int limit = sizeof KvtCommandTail - 2;
    int length = static_cast<unsigned char>(KvtCommandTail[0]);
    if (length > limit) {
        length = limit;
    }
    char* text = KvtCommandTail + 1;
    int end = 0;
    while (end < length && text[end] != '\r') {
        ++end;
    }
    text[end] = 0;
    int count = 0;
    arguments[count++] = "KVT";
    for (int at = 0; at < end;) {
        if (IsBlank(text[at])) {
            text[at++] = 0;
            continue;
        }
        arguments[count++] = text + at;
        while (at < end && !IsBlank(text[at])) {
            ++at;
        }
    }
    return count;
}

} // namespace

int KvtDosMain()
{
    const int count = SplitCommandTail();
    return kvt::RunKvt(kDosSystem, count, arguments);
}
