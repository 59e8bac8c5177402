#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace test {

// A host file's bytes, read in one call: test files run to tens of megabytes, which a read through
// a stream iterator takes byte by byte. Empty for a file that cannot be opened; it does not tell
// that apart from an empty file.
inline std::string ReadHostFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

} // namespace test
