/*
 * Maps medium numbers to drive list entries and reads them back from prompts.
 */
#include "bench/operation.h"

#include <algorithm>
#include <cctype>

std::string Operation::DriveEntry(int medium) const
{
    // With letters "ABD", medium 5 gives index 2, "[-d-]"; letters must not be empty.
    const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(medium - 1), letters.size() - 1);
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letters[index])));
    return std::string("[-") + letter + "-]";
}

int LeadingNumber(const std::string& text)
{
    int number = 0;
    for (const char c : text) {
        // The limit stops long digit runs before overflow: the result is at most 1000009.
        if (c < '0' || c > '9' || number > 100000) {
            break;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}
