#pragma once

#include <stdint.h>

// The MS-DOS services (INT 21h) the DOS build of the tool uses, one inline wrapper each. Pointers are
// offsets in the tool's one segment (DS = ES = SS = CS). A wrapper returns false when DOS sets the
// carry flag; it never retries and never reports. Real mode only.

namespace dosint {

// Standard handles.
inline constexpr uint16_t kStandardInput = 0;
inline constexpr uint16_t kStandardOutput = 1;

inline bool Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* written)
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result)
                     : "a"(static_cast<uint16_t>(0x4000)), "b"(handle), "c"(count), "d"(buffer)
                     : "memory");
    *written = result;
    return !failed;
}

inline bool Read(uint16_t handle, void* buffer, uint16_t count, uint16_t* read)
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result)
                     : "a"(static_cast<uint16_t>(0x3F00)), "b"(handle), "c"(count), "d"(buffer)
                     : "memory");
    *read = result;
    return !failed;
}

// Opens an existing file read-only (AX=3D00h).
inline bool Open(const char* path, uint16_t* handle)
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result)
                     : "a"(static_cast<uint16_t>(0x3D00)), "d"(path)
                     : "memory");
    *handle = result;
    return !failed;
}

// Creates (or empties) a file with ordinary attributes, open for reading and writing.
inline bool Create(const char* path, uint16_t* handle)
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result)
                     : "a"(static_cast<uint16_t>(0x3C00)), "c"(static_cast<uint16_t>(0)), "d"(path)
                     : "memory");
    *handle = result;
    return !failed;
}

inline bool Close(uint16_t handle)
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result)
                     : "a"(static_cast<uint16_t>(0x3E00)), "b"(handle)
                     : "memory");
    return !failed;
}

inline bool Delete(const char* path)
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result)
                     : "a"(static_cast<uint16_t>(0x4100)), "d"(path)
                     : "memory");
    return !failed;
}

inline bool GetFileTime(uint16_t handle, uint16_t* date, uint16_t* time)
{
    bool failed;
    uint16_t result;
    uint16_t packedTime;
    uint16_t packedDate;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result), "=c"(packedTime), "=d"(packedDate)
                     : "a"(static_cast<uint16_t>(0x5700)), "b"(handle));
    *date = packedDate;
    *time = packedTime;
    return !failed;
}

inline bool SetFileTime(uint16_t handle, uint16_t date, uint16_t time)
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result)
                     : "a"(static_cast<uint16_t>(0x5701)), "b"(handle), "c"(time), "d"(date));
    return !failed;
}

// The active code page (AX=6601h gives it in BX), into page.
inline bool GetActiveCodePage(uint16_t* page)
{
    bool failed;
    uint16_t active;
    uint16_t ax = 0x6601;
    __asm__ volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "=b"(active) : : "dx");
    *page = active;
    return !failed;
}

// Current drive, 0 for A:.
inline uint8_t GetCurrentDrive()
{
    uint16_t result;
    __asm__ volatile("int $0x21" : "=a"(result) : "a"(static_cast<uint16_t>(0x1900)));
    return static_cast<uint8_t>(result);
}

// Current directory of the current drive, without drive and leading "\", into 64 bytes.
inline bool GetCurrentDirectory(char* area)
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result)
                     : "a"(static_cast<uint16_t>(0x4700)), "d"(static_cast<uint16_t>(0)), "S"(area)
                     : "memory");
    return !failed;
}

// Device information of a handle (AX=4400h); false for a bad handle.
inline bool GetDeviceInformation(uint16_t handle, uint16_t* information)
{
    bool failed;
    uint16_t result;
    uint16_t bits;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result), "=d"(bits)
                     : "a"(static_cast<uint16_t>(0x4400)), "b"(handle));
    *information = bits;
    return !failed;
}

// Empties the keyboard's type-ahead buffer (AX=0C00h: flush, then no input function).
inline void FlushKeyboard()
{
    uint16_t result;
    __asm__ volatile("int $0x21" : "=a"(result) : "a"(static_cast<uint16_t>(0x0C00)));
}

// Renames a file (AH=56h); DS:DX the old path, ES:DI the new one.
inline bool Rename(const char* from, const char* to)
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result)
                     : "a"(static_cast<uint16_t>(0x5600)), "d"(from), "D"(to)
                     : "memory");
    return !failed;
}

// The canonical form of a path (AH=60h, DOS 3 and later) into 128 bytes: drive aliases (SUBST,
// JOIN, ASSIGN) and "." and ".." resolved, letters upper case.
inline bool Canonicalize(const char* path, char* area)
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result)
                     : "a"(static_cast<uint16_t>(0x6000)), "S"(path), "D"(area)
                     : "memory");
    return !failed;
}

// The disk transfer area of find-first and find-next: the found entry's attribute at 15h, its
// size at 1Ah and its 8.3 name, ended by a zero byte, at 1Eh.
struct __attribute__((packed)) FindArea {
    uint8_t reserved[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
};
static_assert(sizeof(FindArea) == 43, "DOS fills 43 bytes");

inline void SetTransferArea(FindArea* area)
{
    uint16_t result;
    __asm__ volatile("int $0x21" : "=a"(result) : "a"(static_cast<uint16_t>(0x1A00)), "d"(area) : "memory");
}

// Find first (AH=4Eh) with attribute 0: ordinary files only, no directories, hidden or system
// files. Fills the transfer area set last; false when nothing matches.
inline bool FindFirst(const char* pattern)
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21"
                     : "=@ccc"(failed), "=a"(result)
                     : "a"(static_cast<uint16_t>(0x4E00)), "c"(static_cast<uint16_t>(0)), "d"(pattern)
                     : "memory");
    return !failed;
}

inline bool FindNext()
{
    bool failed;
    uint16_t result;
    __asm__ volatile("int $0x21" : "=@ccc"(failed), "=a"(result) : "a"(static_cast<uint16_t>(0x4F00)) : "memory");
    return !failed;
}

// One byte from a handle, through a read of 1 (AH=3Fh); false at its end or on failure.
inline bool ReadByte(uint16_t handle, uint8_t* byte)
{
    uint16_t read = 0;
    return Read(handle, byte, 1, &read) && read == 1;
}

// One character from standard input, echoed to standard output (AH=01h).
inline uint8_t ReadCharacterWithEcho()
{
    uint16_t result;
    __asm__ volatile("int $0x21" : "=a"(result) : "a"(static_cast<uint16_t>(0x0100)) : "memory");
    return static_cast<uint8_t>(result);
}

} // namespace dosint
