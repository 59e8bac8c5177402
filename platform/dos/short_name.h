#pragma once

#include "platform/dos/sjis.h"

// DOS 8.3 file names, as every build takes them (the freestanding DOS tool included: no library):
// which names DOS opens as they are, and the 8.3 name that stands for one it cannot open. The
// desktop copy tells the user that name before it writes a set whose name is no 8.3 name, and the
// DOS tool restores such a set under it.

namespace dos {

// An 8.3 name: eight bytes, a dot and three.
inline constexpr int kShortBaseLength = 8;
inline constexpr int kShortExtensionLength = 3;
// Bytes of an area that holds an 8.3 name and its zero byte.
inline constexpr int kShortNameArea = kShortBaseLength + 1 + kShortExtensionLength + 1;
inline constexpr const char* kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                               "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

// A byte that may stand alone in a DOS file name: printable ASCII but blanks and the characters
// DOS reserves, and the half-width katakana. Lower-case letters count, as DOS upper-cases them.
constexpr bool IsShortNameByte(unsigned char byte)
{
    if (byte >= 0xA1 && byte <= 0xDF) {
        return true;
    }
    if (byte <= 0x20 || byte >= 0x7F) {
        return false;
    }
    for (const char* reserved = "\"*+,./:;<=>?[\\]|"; *reserved != 0; ++reserved) {
        if (byte == static_cast<unsigned char>(*reserved)) {
            return false;
        }
    }
    return true;
}

// A lead byte followed by a trail byte that DOS takes in a name.
constexpr bool IsShortNameDoubleByteAt(const char* name, int length, int at)
{
    const unsigned char trail = at + 1 < length ? static_cast<unsigned char>(name[at + 1]) : 0;
    return IsLeadByte(static_cast<unsigned char>(name[at])) && trail >= 0x40 && trail != 0x7F && trail <= 0xFC;
}

// True for CON, NUL and the other names DOS gives to devices, whatever extension follows.
constexpr bool IsDeviceName(const char* base, int length)
{
    for (const char* device : kDeviceNames) {
        int deviceLength = 0;
        while (device[deviceLength] != 0) {
            ++deviceLength;
        }
        if (EqualsIgnoringCase(base, length, device, deviceLength)) {
            return true;
        }
    }
    return false;
}

// True when DOS opens the name as it is: a base of 1 to 8 bytes, optionally a dot and an extension
// of 1 to 3, every character one that DOS takes, and not a device's name.
constexpr bool IsShortName(const char* name, int length)
{
    int baseLength = 0;
    int extensionLength = -1;
    for (int i = 0; i < length; ++i) {
        int* part = extensionLength < 0 ? &baseLength : &extensionLength;
        if (IsShortNameDoubleByteAt(name, length, i)) {
            *part += 2;
            ++i;
        } else if (name[i] == '.' && extensionLength < 0 && baseLength > 0) {
            extensionLength = 0;
        } else if (IsShortNameByte(static_cast<unsigned char>(name[i]))) {
            *part += 1;
        } else {
            return false;
        }
    }
    return baseLength >= 1 && baseLength <= kShortBaseLength && extensionLength != 0 &&
           extensionLength <= kShortExtensionLength && !IsDeviceName(name, baseLength);
}

// True for an 8.3 name that every long-name file system keeps as its own short name: one of
// ASCII characters only. A writer of another code page keeps a Japanese 8.3 name as a long name
// beside an alias of its own making, which is all that DOS then sees.
constexpr bool IsPortableShortName(const char* name, int length)
{
    for (int i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(name[i]) >= 0x80) {
            return false;
        }
    }
    return IsShortName(name, length);
}

// Whether the 8.3 part shortPart[taken..) is made from the long part longPart[at..end) as the
// long-name file systems make their aliases: each long character upper case, or "_" for one DOS
// does not take or that another code page has not; blanks and dots dropped or shown as "_". A
// leading part is enough when leadingOnly; otherwise the short part ends with the long one, or
// where the long one's next character no longer fits in limit bytes. It calls itself only where a
// "_" may stand for a blank or a dot, so it goes at most as deep as the short part is long.
constexpr bool MatchesShortPart(const char* shortPart, int taken, int shortLength, const char* longPart, int at,
                                int end, int limit, bool leadingOnly)
{
    while (taken < shortLength) {
        if (at == end) {
            return false;
        }
        const unsigned char byte = static_cast<unsigned char>(longPart[at]);
        const bool underscore = shortPart[taken] == '_';
        if (byte == ' ' || byte == '.') {
            if (underscore &&
                MatchesShortPart(shortPart, taken + 1, shortLength, longPart, at + 1, end, limit, leadingOnly)) {
                return true;
            }
            ++at;
            continue;
        }
        if (IsLeadByte(byte) && at + 1 < end) {
            if (taken + 1 < shortLength && shortPart[taken] == longPart[at] &&
                shortPart[taken + 1] == longPart[at + 1]) {
                taken += 2;
            } else if (underscore) {
                ++taken;
            } else {
                return false;
            }
            at += 2;
            continue;
        }
        const bool replaced = underscore && (byte >= 0x80 || !IsShortNameByte(byte));
        if (shortPart[taken] != ToUpperAscii(longPart[at]) && !replaced) {
            return false;
        }
        ++taken;
        ++at;
    }
    if (leadingOnly) {
        return true;
    }
    while (at < end && (longPart[at] == ' ' || longPart[at] == '.')) {
        ++at;
    }
    const int next = at < end && IsLeadByte(static_cast<unsigned char>(longPart[at])) ? 2 : 1;
    return at == end || taken + next > limit;
}

// True when DOS may see the long name under the 8.3 name shortName as its alias: a base made from
// the long name's leading characters, cut at 8 bytes or ended by "~N" after a shorter start, and an
// extension made from the long name's extension (after its last dot; a leading dot does not count),
// cut at 3. Any other file is not that name's piece.
constexpr bool IsShortFormOf(const char* shortName, int shortLength, const char* name, int length)
{
    int shortDot = shortLength;
    int tilde = -1;
    for (int i = 0; i < shortLength; ++i) {
        if (IsLeadByte(static_cast<unsigned char>(shortName[i])) && i + 1 < shortLength) {
            ++i;
        } else if (shortName[i] == '.') {
            shortDot = i;
            break;
        } else if (shortName[i] == '~') {
            tilde = i;
        }
    }
    bool numbered = tilde > 0 && tilde + 1 < shortDot;
    for (int i = tilde + 1; numbered && i < shortDot; ++i) {
        numbered = shortName[i] >= '0' && shortName[i] <= '9';
    }
    int dot = -1;
    for (int i = 0; i < length; ++i) {
        if (IsLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < length) {
            ++i;
        } else if (name[i] == '.' && i > 0) {
            dot = i;
        }
    }
    const int baseEnd = dot < 0 ? length : dot;
    const int baseLength = numbered ? tilde : shortDot;
    if (baseLength == 0 || !MatchesShortPart(shortName, 0, baseLength, name, 0, baseEnd, kShortBaseLength, numbered)) {
        return false;
    }
    const char* shortExtension = shortName + shortDot + (shortDot < shortLength ? 1 : 0);
    const int shortExtensionLength = shortLength - static_cast<int>(shortExtension - shortName);
    if (dot < 0 || dot + 1 == length) {
        return shortExtensionLength == 0;
    }
    return shortExtensionLength > 0 && MatchesShortPart(shortExtension, 0, shortExtensionLength, name, dot + 1, length,
                                                        kShortExtensionLength, false);
}

// Appends name[from..to) to area at *at as an 8.3 part of at most limit bytes: ASCII letters upper
// case, every byte DOS does not take in a name replaced by "_", cut before the limit without
// splitting a double-byte character.
constexpr void AppendShortNamePart(const char* name, int from, int to, int limit, char* area, int* at)
{
    int taken = 0;
    for (int i = from; i < to; ++i) {
        if (IsShortNameDoubleByteAt(name, to, i)) {
            if (taken + 2 > limit) {
                return;
            }
            area[(*at)++] = name[i];
            area[(*at)++] = name[++i];
            taken += 2;
            continue;
        }
        if (taken + 1 > limit) {
            return;
        }
        const unsigned char byte = static_cast<unsigned char>(name[i]);
        area[(*at)++] = IsShortNameByte(byte) ? ToUpperAscii(name[i]) : '_';
        ++taken;
    }
}

// The 8.3 name made from a name DOS cannot open, into an area of kShortNameArea bytes: the part
// before the last dot (a leading dot does not count) becomes the base, the part after it the
// extension.
constexpr void MakeShortName(const char* name, int length, char* area)
{
    int dot = -1;
    for (int i = 0; i < length; ++i) {
        if (IsShortNameDoubleByteAt(name, length, i)) {
            ++i;
        } else if (name[i] == '.' && i > 0) {
            dot = i;
        }
    }
    int at = 0;
    AppendShortNamePart(name, 0, dot < 0 ? length : dot, kShortBaseLength, area, &at);
    if (at == 0) {
        area[at++] = '_';
    }
    if (IsDeviceName(area, at)) {
        area[0] = '_';
    }
    if (dot >= 0 && dot + 1 < length) {
        const int dotAt = at;
        area[at++] = '.';
        AppendShortNamePart(name, dot + 1, length, kShortExtensionLength, area, &at);
        if (at == dotAt + 1) {
            at = dotAt;
        }
    }
    area[at] = 0;
}

} // namespace dos
