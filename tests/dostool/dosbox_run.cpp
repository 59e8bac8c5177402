/*
 * Runs the DOS build of KVT in DOSBox and brings its console text and exit status back through
 * files. The constructor fills a tools directory, which becomes C:, and creates the destination,
 * which becomes D:. Run writes the keys and a configuration whose autoexec section does the whole
 * session, then reads the result files after DOSBox has ended. Runs of one runner share these
 * directories, so they must follow one another.
 */
#include "tests/dostool/dosbox_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "tests/dostool/kvt_test_support.h"

namespace kvt_test {
namespace fs = std::filesystem;

namespace {

// DOSBox ignores SIGTERM; a run that has not ended by then is killed. Generous, and longer by the
// machine's load per processor, since a loaded machine slows DOSBox for no fault of the tool.
std::string DosboxTimeoutSeconds()
{
    constexpr double kIdleSeconds = 240;
    double load = 0;
    // A failed getloadavg counts as a load of 1. hardware_concurrency may return 0, which max
    // keeps out of the division.
    const double perProcessor =
        getloadavg(&load, 1) == 1 ? load / std::max(1u, std::thread::hardware_concurrency()) : 1;
    // The limit never drops below 240 seconds: a load of 16 on 8 processors gives a factor of 2
    // and 480 seconds, a load of 2 gives 0.25, raised to 1.
    return std::to_string(static_cast<long>(kIdleSeconds * std::max(1.0, perProcessor)));
}

} // namespace

DosboxRunner::DosboxRunner(fs::path work, const fs::path& kvtExe, CodePage codePage)
    : work_(std::move(work)), dosbox_(FindOnPath("dosbox")), codePage_(codePage)
{
    // Both paths are built from work_, because the parameter work has already been moved from.
    fs::create_directories(tools());
    fs::create_directories(Destination());
    fs::copy_file(kvtExe, tools() / "KVT.EXE", fs::copy_options::overwrite_existing);
    fs::copy_file(CODE_PAGE_932_COM, tools() / "CP932.COM", fs::copy_options::overwrite_existing);
}

DosboxResult DosboxRunner::Run(const std::vector<std::string>& mounts, const std::string& tail, const std::string& keys,
                               const std::string& startIn, const ConsoleKeys* typed) const
{
    WriteWholeFile(tools() / "KEYS.TXT", keys);
    std::string input = " < c:\\KEYS.TXT";
    std::string typist;
    if (typed != nullptr) {
        // A COM file is loaded as it stands, so keys appended to the helper's bytes lie in memory
        // right behind it. Each is stored low byte first: 0x1E61 becomes 61 1E. A zero word closes
        // the table.
        std::string table = ReadWholeFile(typed->typist);
        for (const std::uint16_t key : typed->keys) {
            table += {static_cast<char>(key & 0xFF), static_cast<char>(key >> 8)};
        }
        WriteWholeFile(tools() / "KEYTYPE.COM", table + std::string(2, '\0'));
        typist = "c:\\KEYTYPE.COM\n";
        // With its input redirected, the tool would read the file and not the console where the
        // keys are typed.
        input.clear();
    }
    std::string autoexec;
    autoexec += "mount c \"" + tools().string() + "\"\n";
    autoexec += "mount d \"" + Destination().string() + "\"\n";
    for (const std::string& mount : mounts) {
        autoexec += mount + "\n";
    }
    // A: must come from the caller's mounts. The drive is changed first because cd without a drive
    // letter acts on the current one.
    autoexec += "a:\n";
    autoexec += "cd " + startIn + "\n";
    if (codePage_ == CodePage::Japanese) {
        autoexec += "c:\\CP932.COM\n";
    }
    // The resident helpers must be loaded before KVT starts.
    autoexec += typist;
    autoexec += "c:\\KVT.EXE " + tail + input + " > c:\\CONSOLE.TXT\n";
    // A goto ladder: "if errorlevel ... echo >file" would create the file even when false.
    autoexec +=
        "if errorlevel 2 goto high\n"
        "if errorlevel 1 goto one\n"
        "echo 0> c:\\STATUS.TXT\n"
        "goto done\n"
        ":one\n"
        "echo 1> c:\\STATUS.TXT\n"
        "goto done\n"
        ":high\n"
        "echo 2> c:\\STATUS.TXT\n"
        ":done\n"
        "exit\n";
    const fs::path config = work_ / "dosbox.conf";
    WriteWholeFile(config,
                   "[sdl]\noutput=surface\n"
                   "[dosbox]\nmemsize=16\n"
                   "[cpu]\ncore=normal\ncycles=max\n"
                   "[mixer]\nnosound=true\n"
                   "[speaker]\npcspeaker=false\n"
                   "[autoexec]\n" +
                       autoexec);
    const int exited = RunProgram({FindOnPath("timeout").string(), "-s", "KILL", DosboxTimeoutSeconds(),
                                   dosbox_.string(), "-conf", config.string()},
                                  work_, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + work_.string()},
                                  {}, work_ / "dosbox.log");
    // A failed expectation does not leave the function, so the console text is still collected for
    // the caller's message.
    EXPECT_EQ(exited, 0) << "DOSBox did not end by itself; see " << (work_ / "dosbox.log");
    DosboxResult result;
    if (fs::exists(tools() / "CONSOLE.TXT")) {
        result.console = ReadWholeFile(tools() / "CONSOLE.TXT");
    }
    // Without this file the status stays -1. "if errorlevel n" holds for n and above, so a status
    // of 3 is reported as 2.
    if (fs::exists(tools() / "STATUS.TXT")) {
        result.status = std::stoi(ReadWholeFile(tools() / "STATUS.TXT"));
    }
    return result;
}

fs::path DosboxRunner::MakeFloppyImage(const std::string& name, const fs::path& contents) const
{
    const fs::path image = work_ / (name + ".img");
    fs::path mkfs = FindOnPath("mkfs.fat");
    if (mkfs.empty()) {
        // mkfs.fat often lies in a directory that is not on an ordinary user's path.
        mkfs = "/usr/sbin/mkfs.fat";
    }
    // The size is in blocks of 1024 bytes: 1440 of them make 1,474,560 bytes, a high-density
    // 3.5-inch floppy.
    EXPECT_EQ(RunProgram({mkfs.string(), "-C", "-F", "12", image.string(), "1440"}, work_, {}, {}, work_ / "mkfs.log"),
              0);
    // Only the directory's own entries are copied, into the image's root; -m keeps their
    // modification times.
    for (const fs::directory_entry& entry : fs::directory_iterator(contents)) {
        EXPECT_EQ(RunProgram({FindOnPath("mcopy").string(), "-i", image.string(), "-m", entry.path().string(),
                              "::" + entry.path().filename().string()},
                             work_, {"MTOOLS_SKIP_CHECK=1"}, {}, work_ / "mcopy.log"),
                  0);
    }
    return image;
}

} // namespace kvt_test
