#pragma once

#include <filesystem>

// Counts the opens of one host file as the kernel reports them (inotify), so that a test can show
// how often the program reads a file without any hook in the program.

namespace test {

class OpenCounter {
public:
    explicit OpenCounter(const std::filesystem::path& file);
    ~OpenCounter();
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // The opens since the last call (or since the counter was made).
    int Opens();

private:
    int descriptor_;
};

} // namespace test
