// The restore tool's core over a fake system, with the DOS build's 80-byte path areas. The input's
// first three lines are the destination argument, the current directory and the keys the user
// presses; the rest is the files on the drives, each "=PATH" on a line of its own and then its
// bytes, up to the next line that starts with '='. When the keys run out the input ends, which ends
// every run. Whatever the records hold, the tool creates and deletes files in
// the destination directory only, and uses only the handles it holds.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "dostool/kvt_core.h"
#include "fuzz/fuzz_check.h"
#include "platform/dos/sjis.h"

namespace {

struct OpenFile {
    std::string path;
    std::size_t position = 0;
    bool writing = false;
};

struct Fake {
    std::map<std::string, std::string> files;
    std::map<int, OpenFile> handles;
    int nextHandle = 5;
    std::string destination;
    std::string currentDirectory;
    std::string_view keys;
};

Fake fake;

// True when path names an entry of the destination directory: the destination, a '\' unless the
// destination ends in ':' or '\', and a name that is neither a path nor "." or "..".
bool InDestination(std::string_view path)
{
    const std::string& destination = fake.destination;
    if (path.substr(0, destination.size()) != destination) {
        return false;
    }
    std::string_view name = path.substr(destination.size());
    const int length = static_cast<int>(destination.size());
    if (!dos::EndsWithCharacter(destination.data(), length, ':') &&
        !dos::EndsWithCharacter(destination.data(), length, '\\')) {
        if (name.empty() || name[0] != '\\') {
            return false;
        }
        name.remove_prefix(1);
    }
    return !name.empty() && name != "." && name != ".." &&
           dos::FindFirstSeparator(name.data(), static_cast<int>(name.size())) < 0;
}

OpenFile& Handle(int handle)
{
    const auto open = fake.handles.find(handle);
    fuzz::Require(open != fake.handles.end(), "the tool uses only handles it holds");
    return open->second;
}

int Open(const char* path, bool writing)
{
    fake.handles[fake.nextHandle] = {path, 0, writing};
    return fake.nextHandle++;
}

const kvt::KvtSystem kFakeSystem = {
    [](const char*, int length) { fuzz::Require(length >= 0, "output lengths are not negative"); },
    [](char* area, int size) {
        const std::string& directory = fake.currentDirectory;
        const bool dosForm = directory.size() >= 3 && directory[0] >= 'A' && directory[0] <= 'Z' &&
                             directory[1] == ':' && directory[2] == '\\' && directory.find('\0') == std::string::npos;
        if (!dosForm || static_cast<int>(directory.size()) >= size) {
            return false;
        }
        std::memcpy(area, directory.c_str(), directory.size() + 1);
        return true;
    },
    [] {},
    []() -> int {
        if (fake.keys.empty()) {
            return kvt::kEndOfInput;
        }
        const auto key = static_cast<std::uint8_t>(fake.keys[0]);
        fake.keys.remove_prefix(1);
        return key;
    },
    [](const char* path) {
        if (fake.files.count(path) == 0) {
            return kvt::kNoHandle;
        }
        return Open(path, false);
    },
    [](const char* path) {
        fuzz::Require(InDestination(path), "the tool creates files in the destination only");
        fake.files[path].clear();
        return Open(path, true);
    },
    [](int handle, void* buffer, std::int32_t count) -> std::int32_t {
        OpenFile& open = Handle(handle);
        fuzz::Require(!open.writing && count >= 0, "reads are from files opened for reading");
        const std::size_t taken =
            fake.files[open.path].copy(static_cast<char*>(buffer), static_cast<std::size_t>(count), open.position);
        open.position += taken;
        return static_cast<std::int32_t>(taken);
    },
    [](int handle, const void* buffer, std::int32_t count) -> std::int32_t {
        OpenFile& open = Handle(handle);
        fuzz::Require(open.writing && count >= 0, "writes are to files the tool created");
        fake.files[open.path].append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    },
    [](int handle) {
        Handle(handle);
        fake.handles.erase(handle);
        return true;
    },
    [](const char* path) {
        fuzz::Require(InDestination(path), "the tool deletes files in the destination only");
        fake.files.erase(path);
    },
    [](int handle, std::uint16_t* date, std::uint16_t* time) {
        Handle(handle);
        *date = 0x5A21;
        *time = 0x6000;
        return true;
    },
    [](int handle, std::uint16_t, std::uint16_t) {
        fuzz::Require(Handle(handle).writing, "the date goes onto the output");
        return true;
    },
    // A host system: no canonical names, names kept whole, media exchanged by hand, the tool's own
    // CRC table, and no drive that keeps its media in a directory.
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    // No code page service: the console shows code page 932, the tool speaks Japanese.
    nullptr,
};

std::string_view TakeLine(std::string_view& text)
{
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    fake = Fake{};
    const std::string argument(TakeLine(input));
    fake.destination = argument.c_str();
    fake.currentDirectory = TakeLine(input);
    fake.keys = TakeLine(input);
    while (!input.empty() && input[0] == '=') {
        input.remove_prefix(1);
        const std::string path(TakeLine(input));
        const std::size_t end = input.find("\n=");
        fake.files[path] = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }

    const char* const argv[] = {"KVT", argument.c_str()};
    const int status = kvt::RunKvt(kFakeSystem, 2, argv);
    fuzz::Require(status == 0 || status == 1, "the tool ends with status 0 or 1");
    return 0;
}
