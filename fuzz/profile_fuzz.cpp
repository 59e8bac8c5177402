// The profile reader and writer, on a file of the input's making. The input's first three lines are
// a section, a key and a value, the rest is the file. After the value is written under the key, the
// key reads back as the value (trimmed, without its quotes) and every other key the file named
// reads as before; a write that fails leaves the file as it was.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/dos/code_page.h"
#include "platform/profile/profile.h"
#include "tests/support/temp_drives.h"

namespace {

constexpr const char* kPath = "A:\\FUZZ.INI";
constexpr const char* kDefault = "\x01-default";
// Keys read before and after the write, at most.
constexpr std::size_t kMaxKeys = 32;

const test::TempDrives& Drives()
{
    static const test::TempDrives drives({{'A'}});
    return drives;
}

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string Read(const std::string& section, const std::string& key)
{
    std::string buffer(8192, '\0');
    const int length = profile::GetPrivateProfileString(section.c_str(), key.c_str(), kDefault, buffer.data(),
                                                        static_cast<int>(buffer.size()), kPath);
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

// A line of the input that a caller could name: one line, no zero byte.
bool IsOneLine(std::string_view text)
{
    return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

// Section and key as callers name them: trimmed, not empty; no ']' in a section, no '=' in a key,
// which neither starts a comment nor a section.
bool IsNameable(std::string_view section, std::string_view key)
{
    return IsOneLine(section) && IsOneLine(key) && !section.empty() && Trim(section) == section &&
           section.find(']') == std::string_view::npos && !key.empty() && Trim(key) == key &&
           key.find('=') == std::string_view::npos && key[0] != ';' && key[0] != '[';
}

// The section and key of every key=value line of the file, as a reader sees them.
std::vector<std::pair<std::string, std::string>> NamedKeys(std::string_view file)
{
    std::vector<std::pair<std::string, std::string>> keys;
    std::string section;
    fuzz::ForEachLine(file, [&](std::string_view line) {
        const std::string_view trimmed = Trim(line);
        if (trimmed.size() >= 2 && trimmed[0] == '[' && trimmed.find(']') != std::string_view::npos) {
            section = Trim(trimmed.substr(1, trimmed.find(']') - 1));
            return;
        }
        const std::size_t equals = trimmed.find('=');
        if (equals != std::string_view::npos && keys.size() < kMaxKeys) {
            keys.emplace_back(section, Trim(trimmed.substr(0, equals)));
        }
    });
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view fields[3];
    for (std::string_view& field : fields) {
        const std::size_t newline = input.find('\n');
        if (newline == std::string_view::npos) {
            return 0;
        }
        field = input.substr(0, newline);
        input.remove_prefix(newline + 1);
    }
    const std::string section(fields[0]);
    const std::string key(fields[1]);
    const std::string value(fields[2]);
    if (!IsNameable(section, key) || !IsOneLine(value)) {
        return 0;
    }
    Drives().Write('A', "FUZZ.INI", std::string(input));

    std::vector<std::pair<std::string, std::string>> others;
    for (auto& named : NamedKeys(input)) {
        if (!IsOneLine(named.first) || !IsOneLine(named.second) ||
            (dos::EqualsIgnoringCase(named.first, section) && dos::EqualsIgnoringCase(named.second, key))) {
            continue;
        }
        others.push_back(std::move(named));
    }
    std::vector<std::string> before;
    for (const auto& [otherSection, otherKey] : others) {
        before.push_back(Read(otherSection, otherKey));
    }

    if (profile::WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), kPath) == 0) {
        fuzz::Require(Drives().Read('A', "FUZZ.INI") == input, "a failed write leaves the file as it was");
        return 0;
    }
    fuzz::Require(Read(section, key) == Unquote(Trim(value)), "the key reads back as written");
    for (std::size_t i = 0; i < others.size(); ++i) {
        fuzz::Require(Read(others[i].first, others[i].second) == before[i], "every other key reads as before");
    }
    return 0;
}
