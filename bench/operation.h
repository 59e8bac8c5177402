#pragma once

#include <string>

// One copy or restore as a benchmark plays it on either screen: the file to copy or the directory
// to restore into (host paths), and where each medium goes: medium N in the drive letters[N - 1]
// (the last letter for every medium past the list, a drive that changes its medium at each prompt).
struct Operation {
    bool copy = true;
    std::string hostPath;
    std::string letters;

    // The drive list's entry for medium N, as "[-a-]".
    std::string DriveEntry(int medium) const;
};

// The medium number at the start of a prompt's text ("12枚目の..." in code page 932 or UTF-8 alike,
// the digits coming first); 0 when the text does not start with one.
int LeadingNumber(const std::string& text);
