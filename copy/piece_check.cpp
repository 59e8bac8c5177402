#include "copy/piece_check.h"

#include <climits>
#include <cstdio>
#include <immintrin.h>
#include <random>
#include <zlib.h>

#include "copy/copy_info.h"
#include "copy/run_steps.h"
#include "dialogs/pump.h"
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

namespace {

__m128i Load(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One folding step: x carried 128 bits on by the constants k, with the next 16 bytes added.
__attribute__((target("pclmul"))) __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

// Folds count bytes (a multiple of 16, at least 64) into the CRC register crc (not inverted) with
// carry-less multiplication, 64 bytes a step: the reflected CRC-32's folding and Barrett constants.
// zlib's crc32 works a few bytes at a time, which costs the copy and the restore more than a tenth
// of their time; this runs several times faster where the processor has PCLMULQDQ.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t FoldCrc(const unsigned char* data, std::int64_t count,
                                                               std::uint32_t crc)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i polynomial = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x1 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(data + 16);
    __m128i x3 = Load(data + 32);
    __m128i x4 = Load(data + 48);
    data += 64;
    count -= 64;
    for (; count >= 64; data += 64, count -= 64) {
        x1 = Fold(x1, k1k2, Load(data));
        x2 = Fold(x2, k1k2, Load(data + 16));
        x3 = Fold(x3, k1k2, Load(data + 32));
        x4 = Fold(x4, k1k2, Load(data + 48));
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    for (; count >= 16; data += 16, count -= 16) {
        x1 = Fold(x1, k3k4, Load(data));
    }
    // 128 bits to 64, then Barrett's reduction to 32.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
    __m128i reduced = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), polynomial, 0x10);
    reduced = _mm_clmulepi64_si128(_mm_and_si128(reduced, low32), polynomial, 0x00);
    x1 = _mm_xor_si128(x1, reduced);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasCarrylessMultiply()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

} // namespace

std::uint32_t UpdatePieceCrc(std::uint32_t crc, const void* data, std::int64_t count)
{
    const auto* bytes = static_cast<const Bytef*>(data);
    if (count >= 64 && HasCarrylessMultiply()) {
        const std::int64_t folded = count & ~std::int64_t{15};
        crc = ~FoldCrc(bytes, folded, ~crc);
        bytes += folded;
        count -= folded;
    }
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
        // A large medium takes a while: the interface stays alive (and its Cancel seen) meanwhile.
        PumpOneMessage();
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
