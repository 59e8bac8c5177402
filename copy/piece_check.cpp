#include "copy/piece_check.h"

#include <climits>
#include <cstdio>
#include <random>
#include <zlib.h>

#include "copy/copy_info.h"
#include "copy/run_steps.h"
#include "platform/dos/file_io.h"
#include "platform/dos/page_cache.h"

namespace {

// Reads back in large blocks: the check is one pass over the medium.
constexpr std::int64_t kReadBackBytes = 256 * 1024;

} // namespace

std::uint32_t NewSetIdentity()
{
    std::random_device device;
    std::uint32_t identity = 0;
    while (identity == 0) {
        identity = static_cast<std::uint32_t>(device());
    }
    return identity;
}

std::uint32_t UpdatePieceCrc(std::uint32_t crc, const void* data, std::int64_t count)
{
    const auto* bytes = static_cast<const Bytef*>(data);
    // zlib counts in unsigned int: a larger count goes in parts.
    while (count > 0) {
        const uInt part = count > UINT_MAX ? UINT_MAX : static_cast<uInt>(count);
        crc = static_cast<std::uint32_t>(crc32(crc, bytes, part));
        bytes += part;
        count -= part;
    }
    return crc;
}

bool ReadBackPiece(const char* path, std::uint32_t& crc, std::int64_t& length)
{
    // One thread runs the copy: the buffer is the check's own, allocated once.
    static char buffer[kReadBackBytes];
    dos::DropCachedPages(path);
    const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        return false;
    }
    crc = 0;
    length = 0;
    for (;;) {
        const std::int64_t read = dos::_lread(file, buffer, kReadBackBytes);
        if (read < 0) {
            dos::_lclose(file);
            return false;
        }
        if (read == 0) {
            break;
        }
        crc = UpdatePieceCrc(crc, buffer, read);
        length += read;
    }
    dos::_lclose(file);
    return true;
}

bool RefuseOwnMedium(char drive, std::uint32_t identity, int diskNumber)
{
    CopyInfoRecord record;
    if (!PeekCopyInfoFile(drive, record) || record.dwSetIdentity != identity || record.nDiskNo >= diskNumber ||
        record.dwPieceCrc == 0) {
        return false;
    }
    char message[160];
    std::snprintf(message, sizeof message, "このﾒﾃﾞｨｱはｺﾋﾟｰ中のｾｯﾄの %d 枚目です。別のﾒﾃﾞｨｱを入れてください。",
                  static_cast<int>(record.nDiskNo));
    AlertAndTell(message);
    return true;
}
