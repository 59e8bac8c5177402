#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

// The medium a drive holds at one moment, noted before a question about it is shown, so that the
// answer is acted on only if the drive still holds that medium: a floppy or a card is exchanged in a
// second, and the medium put in meanwhile may be one the checks before the question would have
// refused (a medium of this very set, say). A medium is told by the directory that is the drive's
// root (device and inode) and, on a removable drive, by its record's bytes and the entries of its
// root directory (names, attributes, sizes, dates): two media of one set look alike in their
// entries but not in their records. What lies deeper than the root is not compared.

class SeenMedium {
public:
    // Notes what the drive (letter in either case) holds now.
    explicit SeenMedium(char letter);

    // True when the drive holds the medium noted.
    bool StillInDrive() const;

private:
    struct Look {
        std::optional<std::pair<dev_t, ino_t>> root;
        std::string contents;
        bool operator==(const Look&) const = default;
    };
    static Look LookAt(char letter);

    char letter_;
    Look seen_;
};
