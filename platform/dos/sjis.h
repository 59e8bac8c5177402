#pragma once

// Shift-JIS (code page 932) byte rules that every build shares, the freestanding DOS tool included:
// this header uses no library. A double-byte character's trail byte can be 0x5C, the byte of the
// path separator, so every search for a separator goes through these functions.

namespace dos {

// True for the first byte of a double-byte character.
constexpr bool IsLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// True for the path separators of the DOS namespace, '\' and '/'.
constexpr bool IsSeparator(char byte)
{
    return byte == '\\' || byte == '/';
}

// Index of the last separator in text[0..length) that is a character of its own (not the trail
// byte of a double-byte character), or -1 when there is none.
constexpr int FindLastSeparator(const char* text, int length)
{
    int found = -1;
    for (int i = 0; i < length; ++i) {
        if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < length) {
            ++i;
        } else if (IsSeparator(text[i])) {
            found = i;
        }
    }
    return found;
}

// Index of the first separator at or after from, stepping over double-byte characters, or -1.
constexpr int FindFirstSeparator(const char* text, int length, int from = 0)
{
    for (int i = from; i < length; ++i) {
        if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < length) {
            ++i;
        } else if (IsSeparator(text[i])) {
            return i;
        }
    }
    return -1;
}

// True when the last character of text[0..length) is the single byte ch (not a trail byte).
constexpr bool EndsWithCharacter(const char* text, int length, char ch)
{
    int last = -1;
    for (int i = 0; i < length; ++i) {
        last = i;
        if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < length) {
            last = -1;
            ++i;
        }
    }
    return last >= 0 && text[last] == ch;
}

// ASCII upper case; every other byte unchanged.
constexpr char ToUpperAscii(char byte)
{
    return (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// True when the two texts are the same but for the case of their single-byte letters; the bytes of
// double-byte characters compare as they are.
constexpr bool EqualsIgnoringCase(const char* a, int aLength, const char* b, int bLength)
{
    if (aLength != bLength) {
        return false;
    }
    for (int i = 0; i < aLength; ++i) {
        const bool lead = IsLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < aLength;
        if (lead ? (a[i] != b[i] || a[i + 1] != b[i + 1]) : ToUpperAscii(a[i]) != ToUpperAscii(b[i])) {
            return false;
        }
        i += lead ? 1 : 0;
    }
    return true;
}

} // namespace dos
