#pragma once

#include <fstream>
#include <memory>
#include <string>

// Writes a transcript's lines, in the locale's character set, to a file or to standard output. The
// lines are gathered in a buffer and written when it fills, so that a long run costs one system
// call per buffer rather than one per line; Flush writes out what is gathered, and so does the
// writer when it goes. Whoever ends the program while the writer stays (a script that does not
// match the program) flushes it first. It neither converts nor checks the lines beyond the
// character set.

namespace script {

class TranscriptWriter {
public:
    // Writes to the file at path, emptied first; when path is null or empty, to standard output if
    // toStandardOutput, otherwise nowhere.
    TranscriptWriter(const char* path, bool toStandardOutput);
    ~TranscriptWriter();
    TranscriptWriter(const TranscriptWriter&) = delete;
    TranscriptWriter& operator=(const TranscriptWriter&) = delete;

    // False when the file could not be opened for writing.
    bool Ready() const { return ready_; }
    // One line of code page 932 text, without its line ending.
    void Write(const std::string& line);
    void Flush();

private:
    std::unique_ptr<char[]> buffer_;
    std::ofstream file_;
    std::ostream* out_ = nullptr;
    bool ready_ = true;
};

} // namespace script
