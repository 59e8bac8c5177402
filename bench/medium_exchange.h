#pragma once

#include <filesystem>
#include <string>

// Stands in for the user who takes the medium out of a drive and puts the next one in, so that a
// benchmark can run a set of more media than there are drive letters through one drive. The
// drive's root directory holds the medium in the drive; every other medium waits beside it under
// its number, DISK01, DISK02 ... DISK100 ... At the prompt for medium N the medium in the drive
// goes back to its place and medium N goes in, an empty one when it does not exist yet. It looks
// at no file on the media.
class MediumExchange {
public:
    explicit MediumExchange(std::filesystem::path root);

    // Puts medium number in the drive (nothing to do when it is in already); false, with the
    // reason in error, when the host refuses a rename.
    bool Insert(int number, std::string& error);
    // Takes the medium out and leaves the drive empty, so that every medium is under its number.
    bool PutBack(std::string& error);

private:
    std::filesystem::path Place(int number) const;

    std::filesystem::path root_;
    // The medium in the drive; 0 while the drive holds the empty directory it started with.
    int inDrive_ = 0;
};
