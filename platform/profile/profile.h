#pragma once

#include <span>

// Profile (INI) files: sections of key=value lines. Sections and keys match without regard to case,
// blanks around '=' and around values are trimmed (a value in quotes keeps its blanks, without the
// quotes), and a missing file, section or key yields the default; so does a file that cannot be
// read or is no regular file (a FIFO, a directory, a device), which a write also refuses. A write
// replaces or adds one key, keeps every other line byte for byte, and replaces the file atomically
// (a temporary beside it, flushed, then renamed), so a crash never leaves half a file; a write of
// the value the key reads already leaves the file untouched. The lines
// last read are kept while stat shows the file unchanged, so reading many keys reads it once; a
// change by hand is seen at the next read. Paths are DOS paths.

namespace profile {

// Copies the value, or the default, into buffer: at most size - 1 bytes and a terminating zero, a
// double-byte character never split. Returns the number of bytes copied.
int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, int size,
                            const char* path);

// Stores value under key in section, creating the file and the section as needed. Nonzero on
// success; 0 when the directory or the file cannot be written, the old file then left whole.
int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);

// One key and the value to store under it.
struct KeyValue {
    const char* key;
    const char* value;
};

// Stores every entry in section as WritePrivateProfileString does, in one replacement of the file
// (one flush), so that a group of settings written together is written at once; nonzero on success.
int WritePrivateProfileStrings(const char* section, std::span<const KeyValue> entries, const char* path);

} // namespace profile
