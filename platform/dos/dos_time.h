#pragma once

#include <cstdint>
#include <ctime>

// DOS packed dates and times: date = (year - 1980) << 9 | month << 5 | day, time = hour << 11 |
// minute << 5 | second / 2, in local time. Host times outside 1980..2107 are clamped to the ends.

namespace dos {

struct DosDateTime {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

DosDateTime DosDateTimeFromUnix(std::time_t seconds);
std::time_t UnixFromDosDateTime(std::uint16_t date, std::uint16_t time);

} // namespace dos
