// What the set's checks cost by themselves, measured on the pieces of a real set: the read-back of
// each piece from its medium as the copy makes it (its cached pages dropped first), and the pieces'
// CRC computed in memory in the copy's 8192-byte and the restore's 2048-byte blocks as the program
// computes it, and in 8192-byte blocks with the real-mode tool's table. Prints the seconds of each, summed over the
// pieces.
//
//   piece-checks PIECE...     (DOS paths through the drive map)

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/pump.h"
#include "format/crc32.h"
#include "format/piece_crc.h"
#include "platform/dos/file_io.h"
#include "platform/script/script_screen.h"
#include "platform/script/scripted_user.h"
#include "platform/ui/window_system.h"
#include "program/product_identity.h"
#include "run/read_back.h"

namespace {

// <chrono> names microseconds with a sign code page 932 lacks, so the clock is the system's own.
double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool ReadWhole(const char* path, std::vector<unsigned char>& bytes)
{
    const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(dos::_filelength(file)));
    const bool read = dos::_lread(file, bytes.data(), static_cast<std::int64_t>(bytes.size())) ==
                      static_cast<std::int64_t>(bytes.size());
    dos::_lclose(file);
    return read;
}

template <typename Update>
double TimeCrc(const std::vector<unsigned char>& bytes, std::size_t block, Update update, std::uint32_t& crc)
{
    const double start = Now();
    crc = 0;
    for (std::size_t at = 0; at < bytes.size(); at += block) {
        crc = update(crc, bytes.data() + at, std::min(block, bytes.size() - at));
    }
    return Now() - start;
}

} // namespace

int main(int argc, char** argv)
{
    platform::SetProgramIdentity(ProductIdentity("piece-checks"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: piece-checks PIECE...\n");
        return 2;
    }
    const auto program = [](std::uint32_t crc, const unsigned char* data, std::size_t count) {
        return UpdatePieceCrc(crc, data, static_cast<std::int64_t>(count));
    };
    const auto table = [](std::uint32_t crc, const unsigned char* data, std::size_t count) {
        return varno::UpdateCrc32(crc, data, static_cast<std::int32_t>(count));
    };
    // The read-back handles one window message per block, as in the copy: a scripted screen whose
    // user never acts stands for the program's windows.
    script::ScriptedUser idle;
    idle.Click(2);
    script::ScriptScreen screen(idle);
    ui::WindowSystem system(screen, ui::ResourceSet{});
    double readBack = 0;
    double crc8k = 0;
    double crc2k = 0;
    double table8k = 0;
    std::vector<unsigned char> bytes;
    for (int i = 1; i < argc; ++i) {
        std::uint32_t back = 0;
        std::int64_t length = 0;
        const double start = Now();
        if (!ReadBackPiece(argv[i], back, length, PumpOneMessage)) {
            std::fprintf(stderr, "piece-checks: cannot read %s back\n", argv[i]);
            return 1;
        }
        readBack += Now() - start;
        if (!ReadWhole(argv[i], bytes)) {
            std::fprintf(stderr, "piece-checks: cannot read %s\n", argv[i]);
            return 1;
        }
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        std::uint32_t c = 0;
        crc8k += TimeCrc(bytes, 8192, program, a);
        crc2k += TimeCrc(bytes, 2048, program, b);
        table8k += TimeCrc(bytes, 8192, table, c);
        if (a != back || b != back || c != back) {
            std::fprintf(stderr, "piece-checks: the CRCs of %s disagree\n", argv[i]);
            return 1;
        }
    }
    std::printf("read-back %.3f\ncrc-8192 %.3f\ncrc-2048 %.3f\ntable-crc-8192 %.3f\n", readBack, crc8k, crc2k, table8k);
    return 0;
}
