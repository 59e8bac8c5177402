#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The places a run of the restore has read its set from: the piece and the record of every medium
// seen so far, by device and inode, and the directory of each stack or images drive that held one.
// It tells whether a file (the restore's output) would be one of them, whatever letter or path
// names it, so that the output never takes the place of a medium of the set it is joined from. It
// reads nothing of the pieces and refuses nothing itself; the restore tells the user.
class SetPlaces {
public:
    // The medium the drive holds now, whose piece is at piecePath (a DOS path).
    void AddMedium(char drive, const char* piecePath);

    // True when the file at dosPath (existing or not) is a piece or a record seen so far, lies inside
    // the directory of a stack or images drive the set was read from, or lies beside a VARNO.$$$
    // whose record names it: that directory is a medium of a set.
    bool Hold(const char* dosPath) const;

private:
    struct Place {
        dev_t device;
        ino_t inode;
    };

    void AddFile(const char* dosPath);
    bool IsBesideItsRecord(const char* dosPath) const;

    std::vector<Place> files_;
    std::vector<std::string> mediaDirectories_;
};
