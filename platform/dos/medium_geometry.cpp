#include "platform/dos/medium_geometry.h"

#include <cstring>

#include "platform/dos/short_name.h"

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

// An ASCII 8.3 name without lower-case letters, which FAT stores in one entry; any other takes a
// long name as well.
bool IsUpperCaseShortName(const char* name)
{
    const int length = static_cast<int>(std::strlen(name));
    for (int i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x80 || (byte >= 'a' && byte <= 'z')) {
            return false;
        }
    }
    return IsShortName(name, length);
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
