#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The DOS build KVT.EXE run in DOSBox, headless: C: holds the tool, D: is the destination, A: and B:
// come from the mount commands given (host directories or floppy images), keys come from a file
// and the console is redirected into a file; the exit status is read through an errorlevel ladder.
// DOSBox ignores SIGTERM and loses unflushed output when killed, so a run that has not ended by
// itself after a generous time is killed, which fails the calling test.

namespace kvt_test {

struct DosboxResult {
    std::string console;
    int status = -1;
};

class DosboxRunner {
public:
    // work: a scratch directory of the caller's; kvtExe: the DOS build.
    DosboxRunner(std::filesystem::path work, const std::filesystem::path& kvtExe);

    // Empty when dosbox is not installed.
    const std::filesystem::path& Dosbox() const { return dosbox_; }
    std::filesystem::path Destination() const { return work_ / "dest"; }

    // Runs "C:\KVT.EXE tail" from a directory of A: (its root unless given).
    DosboxResult Run(const std::vector<std::string>& mounts, const std::string& tail, const std::string& keys,
                     const std::string& startIn = "\\") const;

    // A FAT12 floppy image holding the files of a directory.
    std::filesystem::path MakeFloppyImage(const std::string& name, const std::filesystem::path& contents) const;

private:
    std::filesystem::path tools() const { return work_ / "tools"; }

    std::filesystem::path work_;
    std::filesystem::path dosbox_;
};

} // namespace kvt_test
