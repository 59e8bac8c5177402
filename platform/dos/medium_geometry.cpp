#include "platform/dos/medium_geometry.h"

#include <cstring>

namespace dos {
namespace {

struct StandardFloppy {
    std::uint64_t capacity;
    MediumGeometry geometry;
};

// The capacities are the sizes the drive map names the floppies by; the geometries are those of a
// freshly formatted FAT12 floppy of each (mformat -f, DOS FORMAT): 1.44 MB, 720 KB, 1.2 MB, 360 KB.
constexpr StandardFloppy kStandardFloppies[] = {
    {1'457'664, {512, 2847, 224, 1440}},
    {737'280, {1024, 713, 112, 720}},
    {1'228'800, {512, 2371, 224, 1200}},
    {368'640, {1024, 354, 112, 360}},
};

bool IsShortNameByte(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           (byte > ' ' && byte < 0x7F && std::strchr("!#$%&'()-@^_`{}~", byte) != nullptr);
}

bool IsUpperCaseShortName(const char* name)
{
    const std::size_t length = std::strlen(name);
    const char* dot = std::strchr(name, '.');
    const std::size_t base = dot != nullptr ? static_cast<std::size_t>(dot - name) : length;
    const std::size_t extension = dot != nullptr ? length - base - 1 : 0;
    if (base == 0 || base > 8 || (dot != nullptr && (extension == 0 || extension > 3))) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (i != base && !IsShortNameByte(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

MediumGeometry GeometryOf(std::uint64_t capacity)
{
    for (const StandardFloppy& floppy : kStandardFloppies) {
        if (floppy.capacity == capacity) {
            return floppy.geometry;
        }
    }
    MediumGeometry geometry;
    geometry.clusters = capacity / geometry.clusterBytes;
    return geometry;
}

unsigned DirectoryEntriesFor(const char* hostName)
{
    if (IsUpperCaseShortName(hostName)) {
        return 1;
    }
    unsigned units = 0;
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(hostName); *at != 0; ++at) {
        // A lead byte starts a character; one of four bytes lies outside the BMP and takes two units.
        if ((*at & 0xC0) != 0x80) {
            units += *at >= 0xF0 ? 2 : 1;
        }
    }
    return 1 + (units + 12) / 13;
}

} // namespace dos
