#include "run/copy_info.h"

#include <cstring>
#include <optional>

#include "platform/dos/file_io.h"
#include "platform/ui/services.h"
#include "run/seen_medium.h"

CopyInfoRecord CopyInfo;

namespace {

// The path of the record on a drive: the letter as given, ":\" and the record's file name.
void BuildCopyInfoPath(char drive, char (&path)[256])
{
    std::memset(path, 0, sizeof path);
    path[0] = drive;
    path[1] = ':';
    path[2] = '\\';
    std::strcat(path, varno::kInfoFileName);
}

// The host file of the record created last, so that its finishing rewrite goes to that file and to
// no other medium's record found under the same path.
std::optional<dos::FileIdentity> createdRecord;

void Report(const char* text)
{
    ui::AfxMessageBox(text, ui::MB_OK);
}

// Writes CopyInfo's 80 bytes into the file just opened and closes it, flushed to its medium first
// when flush is set; unflushed otherwise (a new record: it is flushed when it is written over with
// the piece's CRC, and its directory entry with the piece's, before the medium may go). 1, or 0
// after the message for a file that did not open (openMessage), a write that fell short
// (shortWriteMessage) or a failed flush or close.
int WriteRecordAndClose(dos::HFILE file, const char* openMessage, const char* shortWriteMessage, bool flush)
{
    if (file == dos::HFILE_ERROR) {
        Report(openMessage);
        return 0;
    }
    std::uint8_t bytes[kCopyInfoBytes];
    EncodeCopyInfo(CopyInfo, bytes);
    if (dos::_lwrite(file, bytes, kCopyInfoBytes) != kCopyInfoBytes) {
        dos::_lclose(file);
        Report(shortWriteMessage);
        return 0;
    }
    const bool flushed = !flush || dos::_commit(file) == 0;
    if ((flush ? dos::_lclose(file) : dos::CloseLeavingFlush(file)) != 0 || !flushed) {
        Report("ｺﾋﾟｰ情報ﾌｧｲﾙがｸﾛｰｽﾞできません。");
        return 0;
    }
    return 1;
}

// Writes CopyInfo over the record at path, flushed to its medium, when it is still the record
// created last: 1, or 0 after the message. A drive that holds another medium now (exchanged, its
// directory replaced) keeps that medium's record untouched.
int WriteRecordOver(const char* path)
{
    const dos::HFILE file = dos::_lopen(path, dos::OF_READWRITE);
    const std::optional<dos::FileIdentity> found = dos::OpenFileIdentity(file);
    if (file != dos::HFILE_ERROR &&
        (!createdRecord || !found || found->device != createdRecord->device || found->inode != createdRecord->inode)) {
        dos::_lclose(file);
        Report("ﾄﾞﾗｲﾌﾞのﾒﾃﾞｨｱが入れ替えられたため、ｺﾋﾟｰ情報ﾌｧｲﾙを書き換えられません。ｺﾋﾟｰをやり直してください。");
        return 0;
    }
    return WriteRecordAndClose(file, "ｺﾋﾟｰ情報ﾌｧｲﾙがﾘﾗｲﾄｵｰﾌﾟﾝできません。", "ｺﾋﾟｰ情報ﾌｧｲﾙがﾘﾗｲﾄできません。", true);
}

} // namespace

int CreateCopyInfoFile(char drive, int diskNumber)
{
    char path[256];
    BuildCopyInfoPath(drive, path);
    CopyInfo.nDiskNo = static_cast<std::int16_t>(diskNumber);
    CopyInfo.nVersion = CopyInfoVersion;
    CopyInfo.nLastDisk = 0;
    // Recorded only once the medium's piece is finished.
    CopyInfo.dwPieceCrc = 0;
    CopyInfo.bZeroCrcMarked = false;

    // Made at once on a medium without a record; one found is written over only when the user
    // agrees (and one that cannot be made fails again, with its message).
    dos::HFILE file = dos::CreateNewFile(path);
    if (file == dos::HFILE_ERROR) {
        const dos::HFILE probe = dos::_lopen(path, dos::OF_READ);
        if (probe != dos::HFILE_ERROR) {
            dos::_lclose(probe);
            const SeenMedium asked(drive);
            if (ui::AfxMessageBox(
                    "ｺﾋﾟｰ情報ﾌｧｲﾙが存在します。すでに Parvolin で待避されたﾃﾞｨｽｸかもしれませんが処理を続けますか？",
                    ui::MB_YESNO) == ui::IDNO) {
                return 0;
            }
            if (!asked.StillInDrive()) {
                return kMediumExchanged;
            }
        }
        file = dos::_lcreat(path, 0);
    }
    createdRecord = dos::OpenFileIdentity(file);
    return WriteRecordAndClose(file, "ｺﾋﾟｰ情報ﾌｧｲﾙが作成できません。", "ｺﾋﾟｰ情報ﾌｧｲﾙにﾃﾞｰﾀが書き込めません。", false);
}

int RewriteCopyInfoFile(char drive, std::uint32_t pieceCrc, bool last)
{
    char path[256];
    BuildCopyInfoPath(drive, path);
    CopyInfo.dwPieceCrc = pieceCrc;
    // A set without identity keeps its ten zero bytes; only a set with one tells a 0 apart.
    CopyInfo.bZeroCrcMarked = pieceCrc == 0 && CopyInfo.dwSetIdentity != 0;
    if (last) {
        CopyInfo.nLastDisk = 1;
    }
    return WriteRecordOver(path);
}

int RewriteUnfinishedCopyInfoFile(char drive)
{
    char path[256];
    BuildCopyInfoPath(drive, path);
    CopyInfo.dwPieceCrc = 0;
    CopyInfo.bZeroCrcMarked = false;
    CopyInfo.nLastDisk = 0;
    return WriteRecordOver(path);
}

bool CopyInfoCrcRecorded(const CopyInfoRecord& record)
{
    return record.dwPieceCrc != 0 || record.bZeroCrcMarked;
}

bool PeekCopyInfoFile(char drive, CopyInfoRecord& record)
{
    char path[256];
    BuildCopyInfoPath(drive, path);
    const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        return false;
    }
    std::uint8_t bytes[kCopyInfoBytes];
    const bool read = dos::_lread(file, bytes, kCopyInfoBytes) == kCopyInfoBytes;
    dos::_lclose(file);
    if (read) {
        record = DecodeCopyInfo(bytes);
    }
    return read;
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
    CopyInfo = DecodeCopyInfo(bytes);
    return 1;
}
