// The packaging step of an executable that carries the restore tool: after linking, it pads the
// executable with zero bytes to a multiple of 16, appends the tool's file byte for byte and writes
// the padded length into the executable's location record (program/package_format.h). An executable that
// was packaged before is first cut back to its own length, so the step can run again after the
// tool alone was rebuilt. The result replaces the executable in one rename, keeping its mode.
//
// Usage: pack_restore_module EXECUTABLE TOOL

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "program/package_format.h"

namespace {

std::optional<std::string> ReadWhole(const char* path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return std::nullopt;
    }
    // In one call: the program runs to tens of megabytes.
    std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        return std::nullopt;
    }
    return bytes;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "pack_restore_module: %s\n", message.c_str());
    return 1;
}

std::uint64_t GetUint64(std::string_view at)
{
    std::uint64_t value = 0;
    for (std::size_t i = packaging::kOffsetBytes; i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(at[i]);
    }
    return value;
}

void PutUint64(char* at, std::uint64_t value)
{
    for (std::size_t i = 0; i < packaging::kOffsetBytes; ++i) {
        at[i] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        return Fail("usage: pack_restore_module EXECUTABLE TOOL");
    }
    const char* executablePath = argv[1];
    std::optional<std::string> executable = ReadWhole(executablePath);
    const std::optional<std::string> tool = ReadWhole(argv[2]);
    if (!executable || !tool) {
        return Fail(std::string("cannot read ") + (executable ? argv[2] : executablePath));
    }
    if (tool->size() < 2 || tool->compare(0, 2, "MZ") != 0) {
        return Fail(std::string(argv[2]) + " is not a DOS executable");
    }

    // The record must be found exactly once: a second copy of the marker would leave it open which
    // one the program reads.
    const std::string_view marker(packaging::kRestoreModuleMarker, packaging::kMarkerBytes);
    const std::size_t record = executable->find(marker);
    const std::size_t recordBytes = packaging::kMarkerBytes + packaging::kOffsetBytes;
    if (record == std::string::npos || record + recordBytes > executable->size() ||
        executable->find(marker, record + 1) != std::string::npos) {
        return Fail(std::string(executablePath) + " does not hold the location record exactly once");
    }
    const std::size_t offsetAt = record + packaging::kMarkerBytes;

    const std::uint64_t previous = GetUint64(std::string_view(*executable).substr(offsetAt));
    if (previous != 0) {
        if (previous % packaging::kAlignment != 0 || previous < offsetAt + packaging::kOffsetBytes ||
            previous > executable->size()) {
            return Fail(std::string(executablePath) + " holds an offset that does not fit the file");
        }
        executable->resize(previous);
    }
    const std::uint64_t padded =
        (executable->size() + packaging::kAlignment - 1) / packaging::kAlignment * packaging::kAlignment;
    executable->resize(padded, '\0');
    PutUint64(executable->data() + offsetAt, padded);
    executable->append(*tool);

    struct stat status {};
    if (stat(executablePath, &status) != 0) {
        return Fail(std::string("cannot look at ") + executablePath);
    }
    const std::string temporary = std::string(executablePath) + ".packing";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(executable->data(), static_cast<std::streamsize>(executable->size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return Fail("cannot write " + temporary);
        }
    }
    if (chmod(temporary.c_str(), status.st_mode & 07777) != 0 || std::rename(temporary.c_str(), executablePath) != 0) {
        std::remove(temporary.c_str());
        return Fail(std::string("cannot replace ") + executablePath);
    }
    return 0;
}
