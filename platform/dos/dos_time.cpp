/*
 * Converts between Unix time and packed DOS stamps through the C library's local calendar fields,
 * so both directions depend on the process's time zone.
 */
#include "platform/dos/dos_time.h"

namespace dos {

DosDateTime DosDateTimeFromUnix(std::time_t seconds)
{
    std::tm local{};
    localtime_r(&seconds, &local);
    const int year = local.tm_year + 1900;
    if (year < 1980) {
        return {static_cast<std::uint16_t>(1 << 5 | 1), 0};
    }
    if (year > 2107) {
        return {static_cast<std::uint16_t>(127 << 9 | 12 << 5 | 31),
                static_cast<std::uint16_t>(23 << 11 | 59 << 5 | 29)};
    }
    DosDateTime stamp;
    stamp.date = static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    // Halving drops an odd second: 13:45:31 stores 15 and reads back as 13:45:30.
    stamp.time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return stamp;
}

std::time_t UnixFromDosDateTime(std::uint16_t date, std::uint16_t time)
{
    std::tm local{};
    local.tm_year = (date >> 9) + 80;
    // A zero month gives -1, which mktime normalizes: date 0 becomes 30 November 1979.
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    // A negative value makes mktime work out whether daylight saving applies; 0 would shift summer
    // stamps.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

} // namespace dos
