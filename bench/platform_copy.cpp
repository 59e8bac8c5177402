// Copies one file to another through the platform's file services in blocks of a given size, as
// the copy and the restore do, so that the platform's cost per block can be set against cat's.
//
//   platform-copy SOURCE DESTINATION BLOCK_BYTES     (DOS paths through the drive map)

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dos/file_io.h"
#include "program/product_identity.h"

int main(int argc, char** argv)
{
    platform::SetProgramIdentity(ProductIdentity("platform-copy"));
    if (argc != 4) {
        std::fprintf(stderr, "usage: platform-copy SOURCE DESTINATION BLOCK_BYTES\n");
        return 2;
    }
    const long block = std::strtol(argv[3], nullptr, 10);
    std::vector<char> buffer(static_cast<std::size_t>(block > 0 ? block : 1));
    const dos::HFILE source = dos::_lopen(argv[1], dos::OF_READ);
    const dos::HFILE destination = dos::_lcreat(argv[2], 0);
    if (source == dos::HFILE_ERROR || destination == dos::HFILE_ERROR) {
        std::fprintf(stderr, "platform-copy: cannot open %s or create %s\n", argv[1], argv[2]);
        return 1;
    }
    std::int64_t got;
    while ((got = dos::_lread(source, buffer.data(), static_cast<std::int64_t>(buffer.size()))) > 0) {
        if (dos::_lwrite(destination, buffer.data(), got) != got) {
            std::fprintf(stderr, "platform-copy: the destination is full\n");
            return 1;
        }
    }
    dos::_lclose(source);
    return got < 0 || dos::_lclose(destination) != 0 ? 1 : 0;
}
