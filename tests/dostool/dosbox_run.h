#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The DOS build KVT.EXE run in DOSBox, headless: C: holds the tool, D: is the destination, A: and B:
// come from the mount commands given (host directories or floppy images), keys come from a file
// and the console is redirected into a file; the exit status is read through an errorlevel ladder.
// DOSBox ignores SIGTERM and loses unflushed output when killed, so a run that has not ended by
// itself after a generous time is killed, which fails the calling test.

namespace kvt_test {

// Keys typed on the console instead of redirected input, each at the program's read of a key, by
// the resident helper KEYTYPE.COM: scan code and character, or kBreak for the break that DOS gives
// a program when Ctrl-C or Ctrl-Break is pressed at the read (INT 23h).
struct ConsoleKeys {
    std::filesystem::path typist;
    std::vector<std::uint16_t> keys;
};
inline constexpr std::uint16_t kBreak = 0xFFFF;

struct DosboxResult {
    std::string console;
    int status = -1;
};

class DosboxRunner {
public:
    // The code page that the tool finds: 932 through a resident double of INT 21h function 6601h
    // (DOSBox cannot switch to it), or DOSBox's own (437).
    enum class CodePage { Japanese, DosboxOwn };

    // work: a scratch directory of the caller's; kvtExe: the DOS build.
    DosboxRunner(std::filesystem::path work, const std::filesystem::path& kvtExe,
                 CodePage codePage = CodePage::Japanese);

    // Empty when dosbox is not installed.
    const std::filesystem::path& Dosbox() const { return dosbox_; }
    std::filesystem::path Destination() const { return work_ / "dest"; }

    // Runs "C:\KVT.EXE tail" from a directory of A: (its root unless given), with the keys as its
    // input, or with typed keys on the console when given.
    DosboxResult Run(const std::vector<std::string>& mounts, const std::string& tail, const std::string& keys,
                     const std::string& startIn = "\\", const ConsoleKeys* typed = nullptr) const;

    // A FAT12 floppy image holding the files of a directory.
    std::filesystem::path MakeFloppyImage(const std::string& name, const std::filesystem::path& contents) const;

private:
    std::filesystem::path tools() const { return work_ / "tools"; }

    std::filesystem::path work_;
    std::filesystem::path dosbox_;
    CodePage codePage_;
};

} // namespace kvt_test
