#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/win_types.h"

// What the sweeps of the copy and the restore share: a seam of a drive's faults moved across the
// boundaries where an operation's blocks and pieces meet, and the reading of what the scripted
// screen shows to the user who answers whatever the fault brings up.

namespace test {

// One seam: the drive-map fault word ("fail-read-after"), the drive it is put on, and the offsets
// on that drive's handles where blocks and pieces meet.
struct FaultSeam {
    const char* word;
    char drive;
    std::vector<std::int64_t> boundaries;
};

// The fault words that put the seam's fault at each boundary and one byte either side of it.
inline std::vector<std::string> FaultWordsAcross(const FaultSeam& seam)
{
    std::vector<std::string> words;
    for (const std::int64_t boundary : seam.boundaries) {
        for (const std::int64_t at : {boundary - 1, boundary, boundary + 1}) {
            if (at >= 0) {
                words.push_back(std::string(seam.word) + "=" + std::to_string(at));
            }
        }
    }
    return words;
}

// The name of a seam's instance of a sweep: "fail_read_after_C".
inline std::string SeamName(const testing::TestParamInfo<FaultSeam>& info)
{
    std::string name = std::string(info.param.word) + "_" + info.param.drive;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The buttons (MB_OK, MB_YESNO ...) of the message box that the scripted screen says it shows, or
// nothing when it shows something else.
inline std::optional<ui::UINT> ShownMessageButtons(const std::string& shown)
{
    const std::string box = "a message box 0x";
    if (!shown.starts_with(box)) {
        return std::nullopt;
    }
    return static_cast<ui::UINT>(std::stoul(shown.substr(box.size(), 2), nullptr, 16)) & ui::MB_TYPEMASK;
}

} // namespace test
