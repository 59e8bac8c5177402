// The resource compiler: any script is either written out as tables or refused with a fault on one
// of its lines; nothing else escapes, whatever files its ICON statements name. The script's
// directory holds an icon, a file that is not one and a directory.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/rc/script_reader.h"
#include "platform/rc/table_writer.h"

#include <stdlib.h>

namespace {

// The script's directory under the temporary directory, removed when the process ends.
class ScriptDirectory {
public:
    ScriptDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "parvolin-rc-fuzz-XXXXXX").string();
        fuzz::Require(mkdtemp(pattern.data()) != nullptr, "the script's directory is made");
        path_ = pattern;
        // An icon directory with one 16x16 image entry, and its image bytes.
        const std::string icon("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\x04\0\0\0\x16\0\0\0\0\0\0\0", 26);
        std::ofstream(path_ / "app.ico", std::ios::binary) << icon;
        std::ofstream(path_ / "notes.txt", std::ios::binary) << "not an icon";
        std::filesystem::create_directory(path_ / "folder");
    }
    ~ScriptDirectory() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const ScriptDirectory& TheScriptDirectory()
{
    static const ScriptDirectory directory;
    return directory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    try {
        const rc::ResourceScript script = rc::ReadScript(text, TheScriptDirectory().path());
        rc::WriteTables(script, "fuzz::Resources", "fuzz.rc");
    } catch (const rc::ScriptError& fault) {
        fuzz::Require(fault.line() >= 1 && fault.line() <= lines, "a fault names a line of the script");
    }
    return 0;
}
