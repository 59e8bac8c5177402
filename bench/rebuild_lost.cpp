// The rebuild of lost data media as the restore does it, timed by itself: the data pieces of a set
// are given, the recovery media of every group are written for them (untimed), an output is made
// that holds the good pieces at their places and zeros where LOST pieces of group 1 were (untimed,
// the restore's join), then the rebuild is timed: LOST recovery pieces of group 1 kept in the
// output one after another, as from media put in one at a time, and the lost pieces rebuilt in
// place. Prints the rebuild's seconds and its peak memory in KiB (the process's high-water mark
// started again when the rebuild starts); exits 1 unless the output is then the source byte for
// byte.
// The lost pieces are spread over the group: its first, its last and evenly between.
//
//   rebuild-lost SOURCE R LOST WORK-DOS-DIR WORK-HOST-DIR PIECE...
//
// SOURCE and PIECE are host paths (the source whole, and its pieces in disk order); WORK-DOS-DIR
// is WORK-HOST-DIR as the drive map (PARVOLIN_DRIVES) reaches it, where the output and the
// recovery media go.

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/piece_crc.h"
#include "format/recovery_record.h"
#include "platform/dos/file_io.h"
#include "program/product_identity.h"
#include "recovery/group_rebuild.h"
#include "recovery/recovery_set_files.h"

namespace {

namespace fs = std::filesystem;

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string ReadHost(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process's peak resident memory in KiB since the high-water mark was last started again.
long PeakKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    platform::SetProgramIdentity(ProductIdentity("rebuild-lost"));
    if (argc < 7) {
        std::fprintf(stderr, "usage: rebuild-lost SOURCE R LOST WORK-DOS-DIR WORK-HOST-DIR PIECE...\n");
        return 2;
    }
    const fs::path source = argv[1];
    const int recoveryCount = std::atoi(argv[2]);
    const int lostCount = std::atoi(argv[3]);
    const std::string dosWork = argv[4];
    const fs::path hostWork = argv[5];
    recovery::SetFacts facts{0x5EB0C0DE, recoveryCount, 0, "SOURCE.DAT", {}};
    for (int i = 6; i < argc; ++i) {
        const std::string piece = ReadHost(argv[i]);
        facts.pieces.push_back(
            {piece.size(), UpdatePieceCrc(0, piece.data(), static_cast<std::int64_t>(piece.size()))});
        facts.fileSize += piece.size();
    }
    const int dataMedia = static_cast<int>(facts.pieces.size());
    const int groups = recovery::GroupCount(dataMedia, recoveryCount);
    std::vector<fs::path> directories;
    for (int group = 1; group <= groups; ++group) {
        for (int r = 1; r <= recoveryCount; ++r) {
            directories.push_back(hostWork / ("REC" + std::to_string(group) + "_" + std::to_string(r)));
            fs::create_directories(directories.back());
        }
    }
    if (!recovery::WriteRecoveryMedia(source, facts, directories)) {
        std::fprintf(stderr, "rebuild-lost: the recovery media could not be written\n");
        return 1;
    }
    const int k = recovery::GroupDataCount(1, dataMedia, recoveryCount);
    std::vector<GroupRebuild::Piece> pieces;
    std::vector<bool> lost(static_cast<std::size_t>(k));
    for (int i = 0; i < lostCount; ++i) {
        lost[static_cast<std::size_t>(lostCount == 1 ? 0 : i * (k - 1) / (lostCount - 1))] = true;
    }
    std::string output = ReadHost(source);
    std::uint64_t offset = 0;
    for (int i = 0; i < k; ++i) {
        const recovery::PieceFacts& piece = facts.pieces[static_cast<std::size_t>(i)];
        if (lost[static_cast<std::size_t>(i)]) {
            std::fill_n(output.begin() + static_cast<long>(offset), piece.length, '\0');
        }
        pieces.push_back({static_cast<std::int64_t>(offset), static_cast<std::int64_t>(piece.length), piece.crc,
                          lost[static_cast<std::size_t>(i)]});
        offset += piece.length;
    }
    std::ofstream(hostWork / "OUT.DAT", std::ios::binary).write(output.data(), static_cast<long>(output.size()));
    output.clear();
    output.shrink_to_fit();

    // The CRCs the recovery records hold, taken before the clock runs.
    std::vector<std::uint32_t> crcs;
    for (int r = 1; r <= lostCount; ++r) {
        const std::string host = ReadHost(hostWork / ("REC1_" + std::to_string(r)) / recovery::kPieceFileName);
        crcs.push_back(UpdatePieceCrc(0, host.data(), static_cast<std::int64_t>(host.size())));
    }
    const std::string outputPath = dosWork + "\\OUT.DAT";
    const dos::HFILE out = dos::_lopen(outputPath.c_str(), dos::OF_READWRITE);
    // The peak memory is the rebuild's own: the high-water mark starts again here.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double start = Now();
    GroupRebuild rebuild(recoveryCount, pieces);
    for (int r = 1; r <= lostCount; ++r) {
        const std::string path = dosWork + "\\REC1_" + std::to_string(r) + "\\" + recovery::kPieceFileName;
        const dos::HFILE piece = dos::_lopen(path.c_str(), dos::OF_READ);
        const std::int64_t length = dos::_filelength(piece);
        if (rebuild.Keep(out, piece, r, length, crcs[static_cast<std::size_t>(r - 1)], [] { return true; }) !=
            GroupRebuild::Result::Done) {
            std::fprintf(stderr, "rebuild-lost: recovery piece %d was not kept\n", r);
            return 1;
        }
        dos::_lclose(piece);
    }
    const GroupRebuild::Result result =
        rebuild.Finish(out, [](std::int64_t /*done*/, std::int64_t /*whole*/) { return true; });
    const bool closed = dos::_lclose(out) == 0;
    const double seconds = Now() - start;
    const long peakKib = PeakKib();
    if (result != GroupRebuild::Result::Done || !closed || ReadHost(hostWork / "OUT.DAT") != ReadHost(source)) {
        std::fprintf(stderr, "rebuild-lost: the rebuilt output is not the source\n");
        return 1;
    }
    std::printf("%.3f %ld\n", seconds, peakKib);
    return 0;
}
