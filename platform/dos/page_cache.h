#pragma once

// The host's cache of a file's pages. A check that reads back what was written must get its bytes
// from the medium, not from the memory the write left them in: this service asks the host to write
// the file's pages out and drop them, so that the next read of the file reaches the device. It
// changes nothing in the file, and on a host that keeps the pages anyway the read simply comes from
// memory.

namespace dos {

// Writes the cached pages of the file at the DOS path out to its medium and drops them; false when
// the file cannot be reached or the write-out failed.
bool DropCachedPages(const char* path);

} // namespace dos
