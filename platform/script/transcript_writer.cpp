/*
 * Sends every line, converted to the locale's character set, to one stream that the constructor
 * picks: the file, standard output or none. Write and Flush test only that pointer, so after a
 * failed open both do nothing.
 */
#include "platform/script/transcript_writer.h"

#include <iostream>

#include "platform/script/locale_text.h"

namespace script {
namespace {

constexpr std::streamsize kBufferBytes = 64 * 1024;

} // namespace

TranscriptWriter::TranscriptWriter(const char* path, bool toStandardOutput)
{
    if (path == nullptr || *path == '\0') {
        out_ = toStandardOutput ? &std::cout : nullptr;
        return;
    }
    // The stream takes its buffer only before it opens its file.
    buffer_ = std::make_unique<char[]>(kBufferBytes);
    file_.rdbuf()->pubsetbuf(buffer_.get(), kBufferBytes);
    file_.open(path, std::ios::binary | std::ios::trunc);
    ready_ = static_cast<bool>(file_);
    out_ = ready_ ? &file_ : nullptr;
}

TranscriptWriter::~TranscriptWriter()
{
    // Standard output stays open after the writer, so its lines need this flush.
    Flush();
}

void TranscriptWriter::Write(const std::string& line)
{
    if (out_ != nullptr) {
        *out_ << Cp932ToLocale(line) << '\n';
    }
}

void TranscriptWriter::Flush()
{
    if (out_ != nullptr) {
        out_->flush();
    }
}

} // namespace script
