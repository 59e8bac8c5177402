#include "run/read_back.h"

#include "dialogs/pump.h"
#include "format/piece_crc.h"
#include "platform/dos/file_io.h"
#include "platform/dos/page_cache.h"

namespace {

// Reads back in large blocks: the check is one pass over the medium.
constexpr std::int64_t kReadBackBytes = 256 * 1024;

} // namespace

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
        // A large medium takes a while: the interface stays alive (and its Cancel seen) meanwhile.
        PumpOneMessage();
    }
    dos::_lclose(file);
    return true;
}

bool ReadBackStart(const char* path, void* buffer, int size, int& count)
{
    dos::DropCachedPages(path);
    const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        return false;
    }
    const std::int64_t read = dos::_lread(file, buffer, size);
    dos::_lclose(file);
    count = static_cast<int>(read);
    return read >= 0;
}
