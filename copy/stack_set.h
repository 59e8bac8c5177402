#pragma once

#include <string>
#include <vector>

#include "run/copy_info.h"

// A copy onto a stack or images drive that holds a set already. Before the first medium the user
// is told once which set it holds (its file's name, its number of media, its date) and asked
// whether to replace it, No by default; the media of that set are then the copy's to clear without
// asking again at each one while they still hold that set's records, and those the new set does not
// reuse are removed at its end. The answer holds only for the set the question named: a set
// exchanged on the drive while it is shown is asked about again. A drive that exchanges no media of
// its own, or holds no set, asks nothing.

class StackSetReplacement {
public:
    // Asks about the set on the drive (letter in either case); false when the user keeps it.
    bool Confirm(char letter);
    // True when medium number of the drive belongs to the set the user agreed to replace.
    bool Replaces(char letter, int number) const;
    // After a completed copy whose last medium is lastNumber: removes the replaced set's media
    // beyond it that still hold its records; the drive then holds medium lastNumber.
    void RemoveUnused(int lastNumber) const;

private:
    // True when the medium in the drive holds a record of the replaced set.
    bool HoldsReplacedSet(char letter) const;

    char letter_ = 0;
    std::vector<int> media_;
    // The record of the set's first medium, which every medium of the set matches.
    CopyInfoRecord first_{};
};

// Where a completed set is, for the notice at the end of a copy onto a stack or images drive (letter
// in either case): a line naming the drive's folder, in code page 932. Empty for every other
// drive, whose media the user holds in hand.
std::string SetPlaceLine(char letter);
