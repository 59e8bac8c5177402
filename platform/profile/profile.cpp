#include "platform/profile/profile.h"
#include "platform/identity/program_identity.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/code_page.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/host_entry.h"
#include "platform/dos/regular_file.h"
#include "platform/dos/sjis.h"

namespace profile {
namespace {

// One line of a profile file: its text without the line ending, and the ending as it stood.
struct Line {
    std::string text;
    std::string ending;
};

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<Line> SplitLines(const std::string& content)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t newline = content.find('\n', start);
        const std::size_t end = newline == std::string::npos ? content.size() : newline;
        Line line{content.substr(start, end - start), newline == std::string::npos ? "" : "\n"};
        // A carriage return before the line feed, or one that ends the file, belongs to the line's
        // ending, never to its text: a value reads the same before and after a write adds the
        // missing line feed.
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.ending = "\r\n";
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The section a line opens, if it is a section header.
std::optional<std::string_view> SectionName(std::string_view text)
{
    const std::string_view trimmed = Trim(text);
    if (trimmed.size() < 2 || trimmed.front() != '[') {
        return std::nullopt;
    }
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(trimmed.substr(1, close - 1));
}

// A value in a matching pair of quotes stands for what is between them, blanks included.
std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The key of a key=value line and its value, both trimmed; comments (';') are no entries.
std::optional<std::pair<std::string_view, std::string_view>> Entry(std::string_view text)
{
    const std::string_view trimmed = Trim(text);
    const std::size_t equals = trimmed.find('=');
    if (trimmed.empty() || trimmed.front() == ';' || equals == std::string_view::npos) {
        return std::nullopt;
    }
    return std::make_pair(Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1)));
}

// Where a section and a key stand in the file: the header line of the section, the key's line, and
// the line after the section's last non-blank line (where a new key goes).
struct Position {
    std::optional<std::size_t> section;
    std::optional<std::size_t> key;
    std::size_t insertAt = 0;
};

Position Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    Position position;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i].text)) {
            inSection = !position.section && dos::EqualsIgnoringCase(*name, section);
            if (inSection) {
                position.section = i;
                position.insertAt = i + 1;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (!Trim(lines[i].text).empty()) {
            position.insertAt = i + 1;
        }
        if (const auto entry = Entry(lines[i].text);
            entry && !position.key && dos::EqualsIgnoringCase(entry->first, key)) {
            position.key = i;
        }
    }
    return position;
}

bool WriteAll(int fd, const std::string& content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t put = write(fd, content.data() + done, content.size() - done);
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Replaces the file at hostPath by content: a temporary file beside it is written, flushed and
// renamed over it, so that the old file stays whole until the new one is complete.
bool ReplaceFile(const std::string& hostPath, const std::string& content, mode_t mode)
{
    const std::size_t slash = hostPath.rfind('/');
    const std::string directory = slash == 0 ? "/" : hostPath.substr(0, slash);
    std::string temporary = hostPath.substr(0, slash + 1) + "." + platform::Identity().name + "-profile-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = WriteAll(fd, content) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), hostPath.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        fsync(directoryFd);
        close(directoryFd);
    }
    return true;
}

// The lines of the settings file last read, kept while the file stays as it was, so that reading
// several keys reads a large file once.
dos::RegularFileCache<std::vector<Line>>& ReadCache()
{
    static dos::RegularFileCache<std::vector<Line>> cache;
    return cache;
}

} // namespace

int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, int size,
                            const char* path)
{
    if (size <= 0) {
        return 0;
    }
    std::string_view value = defaultValue != nullptr ? defaultValue : "";
    const std::vector<Line>* lines = nullptr;
    if (const auto location = dos::ResolvePath(path); location && location->exists) {
        lines = ReadCache().Get(location->hostPath, SplitLines);
    }
    if (lines != nullptr) {
        if (const Position position = Locate(*lines, section, key); position.key) {
            value = Unquote(Entry((*lines)[*position.key].text)->second);
        }
    }
    int length = 0;
    while (length < static_cast<int>(value.size()) && length < size - 1) {
        const bool lead = dos::IsLeadByte(static_cast<unsigned char>(value[static_cast<std::size_t>(length)]));
        if (lead && length + 2 > size - 1) {
            break;
        }
        length += lead ? 2 : 1;
    }
    length = std::min(length, static_cast<int>(value.size()));
    // An empty value may have no bytes at all behind it.
    std::copy_n(value.data(), length, buffer);
    buffer[length] = '\0';
    return length;
}

int WritePrivateProfileStrings(const char* section, std::span<const KeyValue> entries, const char* path)
{
    const std::optional<dos::HostLocation> location = dos::ResolvePath(path);
    if (!location || dos::IsWriteProtected(location->drive)) {
        return 0;
    }
    std::vector<Line> lines;
    mode_t mode = 0644;
    if (location->exists) {
        struct stat status {};
        if (lstat(location->hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            dos::IsReadOnlyEntry(status)) {
            return 0;
        }
        mode = status.st_mode & 07777;
        const std::vector<Line>* current = ReadCache().Get(location->hostPath, SplitLines);
        if (current == nullptr) {
            return 0;
        }
        lines = *current;
    }
    std::string ending = "\n";
    for (const Line& line : lines) {
        if (line.ending == "\r\n") {
            ending = "\r\n";
            break;
        }
    }
    // The last line of a file may lack its ending; a line added after it needs one.
    if (!lines.empty() && lines.back().ending.empty()) {
        lines.back().ending = ending;
    }
    bool changed = false;
    for (const KeyValue& keyValue : entries) {
        const std::string entry = std::string(keyValue.key) + "=" + keyValue.value;
        const Position position = Locate(lines, section, keyValue.key);
        // A value that reads back as it reads now changes nothing.
        if (position.key && Unquote(Entry(lines[*position.key].text)->second) == Unquote(Entry(entry)->second)) {
            continue;
        }
        changed = true;
        if (position.key) {
            lines[*position.key].text = entry;
        } else if (position.section) {
            lines.insert(lines.begin() + static_cast<long>(position.insertAt), Line{entry, ending});
        } else {
            lines.push_back(Line{"[" + std::string(section) + "]", ending});
            lines.push_back(Line{entry, ending});
        }
    }
    // Values that all read back as they read now cost no rewrite (and no flush) of the file.
    if (!changed) {
        return 1;
    }
    std::string content;
    for (const Line& line : lines) {
        content += line.text;
        content += line.ending;
    }
    ReadCache().Drop();
    return ReplaceFile(location->hostPath, content, mode) ? 1 : 0;
}

int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path)
{
    const KeyValue entry{key, value};
    return WritePrivateProfileStrings(section, std::span(&entry, 1), path);
}

} // namespace profile
