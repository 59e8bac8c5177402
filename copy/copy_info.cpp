/*
 * Keeps the global CopyInfo record and moves it to and from a fixed-size file in a drive's root.
 * The byte layout is written out field by field, so it depends on neither struct padding nor the
 * host's byte order. Creating and rewriting set some fields of CopyInfo and then write the whole
 * record, so the caller must have filled in the file name and size beforehand. Failures are told
 * to the user here and returned as 0.
 */
#include "copy/copy_info.h"

#include <cstring>

#include "platform/dos/file_io.h"
#include "platform/ui/services.h"

CopyInfoRecord CopyInfo;

namespace {

constexpr int kNameEnd = kCopyInfoNameBytes;

void PutUint16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetUint16(const std::uint8_t* at)
{
    // The bytes widen to int before the shift, so 0x34, 0x12 gives 0x1234.
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// The path of the record on a drive: the letter as given, ":" and "\VARNO.$$$".
void BuildCopyInfoPath(char drive, char (&path)[256])
{
    // The zeros also terminate the string after the colon, which strcat needs to find its end.
    std::memset(path, 0, sizeof path);
    path[0] = drive;
    path[1] = ':';
    std::strcat(path, "\\VARNO.$$$");
}

void Report(const char* text)
{
    ui::AfxMessageBox(text, ui::MB_OK);
}

// Writes CopyInfo's 80 bytes into the open file and closes it: 1, or 0 after the message for a
// write that fell short (shortWriteMessage) or a failed close.
int WriteRecordAndClose(dos::HFILE file, const char* shortWriteMessage)
{
    std::uint8_t bytes[kCopyInfoBytes];
    EncodeCopyInfo(CopyInfo, bytes);
    // A short count and an error value both differ from the full size, so one test catches both.
    if (dos::_lwrite(file, bytes, kCopyInfoBytes) != kCopyInfoBytes) {
        dos::_lclose(file);
        Report(shortWriteMessage);
        return 0;
    }
    if (dos::_lclose(file) != 0) {
        Report("ｺﾋﾟｰ情報ﾌｧｲﾙがｸﾛｰｽﾞできません。");
        return 0;
    }
    return 1;
}

} // namespace

void EncodeCopyInfo(const CopyInfoRecord& record, std::uint8_t (&bytes)[kCopyInfoBytes])
{
    std::memcpy(bytes, record.szFileName, kCopyInfoNameBytes);
    PutUint16(bytes + kNameEnd, static_cast<std::uint16_t>(record.nDiskNo));
    PutUint16(bytes + kNameEnd + 2, record.nLastDisk);
    PutUint16(bytes + kNameEnd + 4, static_cast<std::uint16_t>(record.nVersion));
    // The size goes out as two halves, low one first: 0x00012345 becomes the bytes 45 23 01 00.
    PutUint16(bytes + kNameEnd + 6, static_cast<std::uint16_t>(record.dwFileSize & 0xFFFF));
    PutUint16(bytes + kNameEnd + 8, static_cast<std::uint16_t>(record.dwFileSize >> 16));
    std::memcpy(bytes + kNameEnd + 10, record.reserved, sizeof record.reserved);
}

CopyInfoRecord DecodeCopyInfo(const std::uint8_t (&bytes)[kCopyInfoBytes])
{
    CopyInfoRecord record;
    std::memcpy(record.szFileName, bytes, kCopyInfoNameBytes);
    record.nDiskNo = static_cast<std::int16_t>(GetUint16(bytes + kNameEnd));
    record.nLastDisk = GetUint16(bytes + kNameEnd + 2);
    record.nVersion = static_cast<std::int16_t>(GetUint16(bytes + kNameEnd + 4));
    // The high half is widened to 32 unsigned bits before the shift; as a plain int, a half of
    // 0x8000 or more would run into the sign bit.
    record.dwFileSize = GetUint16(bytes + kNameEnd + 6) | static_cast<std::uint32_t>(GetUint16(bytes + kNameEnd + 8)) << 16;
    std::memcpy(record.reserved, bytes + kNameEnd + 10, sizeof record.reserved);
    return record;
}

// A name that fills the whole field has no terminating zero, so the search is bounded by the
// field's size. The view points into the record and must not outlive it.
std::string_view CopyInfoFileName(const CopyInfoRecord& record)
{
    const void* zero = std::memchr(record.szFileName, 0, kCopyInfoNameBytes);
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - record.szFileName) : kCopyInfoNameBytes;
    return {record.szFileName, length};
}

int CreateCopyInfoFile(char drive, int diskNumber)
{
    char path[256];
    BuildCopyInfoPath(drive, path);
    // These fields change before the drive is touched, so they keep their new values even when the
    // function returns 0.
    CopyInfo.nDiskNo = static_cast<std::int16_t>(diskNumber);
    CopyInfo.nVersion = CopyInfoVersion;
    CopyInfo.nLastDisk = 0;

    // Opened only to learn whether a record exists; it must be asked about before _lcreat, which
    // empties an existing file.
    const dos::HFILE probe = dos::_lopen(path, dos::OF_READ);
    if (probe != dos::HFILE_ERROR) {
        dos::_lclose(probe);
        if (ui::AfxMessageBox("ｺﾋﾟｰ情報ﾌｧｲﾙが存在します。すでに Parvolin で待避されたﾃﾞｨｽｸかもしれませんが処理を続けますか？",
                              ui::MB_YESNO) == ui::IDNO) {
            return 0;
        }
    }
    const dos::HFILE file = dos::_lcreat(path, 0);
    if (file == dos::HFILE_ERROR) {
        Report("ｺﾋﾟｰ情報ﾌｧｲﾙが作成できません。");
        return 0;
    }
    return WriteRecordAndClose(file, "ｺﾋﾟｰ情報ﾌｧｲﾙにﾃﾞｰﾀが書き込めません。");
}

// Writes the record from memory without reading the drive's copy, so CopyInfo must still describe
// this medium. The open neither creates nor truncates: a missing file is a failure, and an
// existing one is overwritten from its first byte.
int RewriteCopyInfoFile(char drive)
{
    char path[256];
    BuildCopyInfoPath(drive, path);
    CopyInfo.nLastDisk = 1;

    const dos::HFILE file = dos::_lopen(path, dos::OF_READWRITE);
    if (file == dos::HFILE_ERROR) {
        Report("ｺﾋﾟｰ情報ﾌｧｲﾙがﾘﾗｲﾄｵｰﾌﾟﾝできません。");
        return 0;
    }
    return WriteRecordAndClose(file, "ｺﾋﾟｰ情報ﾌｧｲﾙがﾘﾗｲﾄできません。");
}

int ReadCopyInfoFile(char drive)
{
    char path[256];
    BuildCopyInfoPath(drive, path);

    const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        Report("ｺﾋﾟｰ情報ﾌｧｲﾙがｵｰﾌﾟﾝできません。");
        return 0;
    }
    std::uint8_t bytes[kCopyInfoBytes];
    if (dos::_lread(file, bytes, kCopyInfoBytes) != kCopyInfoBytes) {
        dos::_lclose(file);
        Report("ｺﾋﾟｰ情報ﾌｧｲﾙがﾘｰﾄﾞできません。");
        return 0;
    }
    if (dos::_lclose(file) != 0) {
        Report("ｺﾋﾟｰ情報ﾌｧｲﾙがｸﾛｰｽﾞできません。");
        return 0;
    }
    // Replaced only after the full read and the close succeed, so a failure leaves the previous
    // CopyInfo whole.
    CopyInfo = DecodeCopyInfo(bytes);
    return 1;
}
