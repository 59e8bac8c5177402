#pragma once

#include <stdint.h>

// The restore tool KVT: the command line, the disk loop, the record checks and every text of the
// tool (Japanese, or English by the console's code page), written once for the native console
// build and for the real-mode DOS build. It reaches the system only through KvtSystem and keeps all of its state in
// static storage; it allocates nothing, throws nothing and uses no library, so the freestanding DOS build compiles it
// unchanged. It does not end the process: RunKvt returns the exit status to the build's own entry point.

namespace kvt {

// Size of each of the three path areas (source, output, information file), terminator included.
// The DOS build gives 80; the native build the platform's path limit. A path that does not fit is
// refused, never cut.
#ifndef KVT_PATH_AREA
#error "KVT_PATH_AREA must give the size of the tool's path areas"
#endif
inline constexpr int kPathArea = KVT_PATH_AREA;

// What a failed open or create returns instead of a handle.
inline constexpr int kNoHandle = -1;

// What a key read returns when the input has ended and no key will ever come.
inline constexpr int kEndOfInput = -1;

// A file that a directory search found: its 8.3 name, as DOS gives it, and its size.
struct FoundFile {
    char name[13];
    uint32_t size;
};

// What a system that rebuilds lost disks from a set's recovery disks (the native build) gives the
// tool; the DOS build has none. The tool keeps the dialogue, the system the recovery records, the
// lost disks and the rebuild. Disks count from 1; offsets are the output's.
struct KvtRecovery {
    // What reading a directory as a recovery disk found.
    enum Found { kNone, kLearned, kDamaged, kForeign };
    // Reads the recovery record in directory: kLearned when it is one of the set, whose identity is
    // setIdentity unless identityKnown is false (before disk 1's record is read).
    int (*readRecoveryDisk)(const char* directory, uint32_t setIdentity, bool identityKnown);
    // True once a recovery record of the disk's group has been read: the disk may be lost.
    bool (*canLose)(int disk);
    // The set's facts from a recovery record, for a lost disk 1: the file's bare name (ended by a
    // zero byte, in an area of nameArea bytes), its length and the set identity.
    void (*setFacts)(char* name, int nameArea, uint64_t* length, uint32_t* identity);
    // The recorded length of the disk's piece, and the set's number of data disks.
    uint64_t (*pieceLength)(int disk);
    int (*dataDisks)();
    // The disk's piece starts at offset; lost: its range is left to the rebuild.
    void (*notePiece)(int disk, uint64_t offset, bool lost);
    // True when the disk's group has lost more disks than it has recovery disks.
    bool (*tooManyLost)(int disk);
    bool (*seekFile)(int handle, uint64_t offset);
    // The next damaged group still to rebuild: its disks and how many recovery disks it needs yet;
    // false when every group is rebuilt.
    bool (*nextNeed)(int* firstDisk, int* lastDisk, int* needed);
    // Takes the recovery disk in directory for that group, and once it has enough rebuilds the
    // group's lost pieces in the output.
    enum Kept {
        kKept,
        kNotRecovery,
        kRecordDamaged,
        kOtherSet,
        kOtherGroup,
        kAgain,
        kPieceDamaged,
        kWriteFailed,
        kRebuiltDamaged
    };
    int (*keepRecoveryDisk)(const char* directory, int outputHandle);
    // The whole file is in the output, not yet dated or closed: the system may write replacements
    // of the disks it rebuilt there, asking for their media in drive, the drive the set was read
    // from last.
    void (*restored)(int outputHandle, char drive);
};

// The operations the tool needs from the system. Texts and paths are code page 932 bytes.
struct KvtSystem {
    // Writes length bytes to standard output, in order with everything written before.
    void (*writeOutput)(const char* text, int length);
    // Writes the current directory of the current drive as "X:\DIR" (drive letter upper case) into
    // area; false when it has no DOS form or does not fit in size bytes.
    bool (*getCurrentDirectory)(char* area, int size);
    // Drops any keys typed ahead, where the input is a keyboard.
    void (*discardTypedAhead)();
    // One key, echoed where the input is a keyboard: a single byte (0 for a key that has none), or
    // kEndOfInput.
    int (*readKeyWithEcho)();
    // A handle, or kNoHandle.
    int (*openForReading)(const char* path);
    int (*createFile)(const char* path);
    // Byte counts (0 at the end of a file), or -1 on failure. A write on a full disk stores fewer.
    int32_t (*readFile)(int handle, void* buffer, int32_t count);
    int32_t (*writeFile)(int handle, const void* buffer, int32_t count);
    bool (*closeFile)(int handle);
    void (*deleteFile)(const char* path);
    // DOS packed date and time of an open file.
    bool (*getFileTime)(int handle, uint16_t* date, uint16_t* time);
    bool (*setFileTime)(int handle, uint16_t date, uint16_t time);
    // The path's canonical name as the system gives it (drive aliases and "." and ".." resolved,
    // case folded), into area of size bytes; false when the system has none for it. Two paths of
    // one file have the same canonical name. Null where the system has no such service.
    bool (*canonicalName)(const char* path, char* area, int size);
    // Gives a file a new name in its directory; false when that fails (the new name exists, the
    // file is shared or the medium is read-only). Null where the system keeps the program from
    // deleting a file it has open, so that no output can take the place of an open piece.
    bool (*renameFile)(const char* from, const char* to);
    // Where the file system keeps 8.3 names only (DOS): the ordinary files (no directories, hidden
    // or system files) that a pattern such as "A:\*.*" matches, first and then one at a time; false
    // when there is none more. Null where file names are whole, which makes the tool use the
    // record's name as it is.
    bool (*findFirstFile)(const char* pattern, FoundFile* found);
    bool (*findNextFile)(FoundFile* found);
    // The tool asks for disk number of the drive (a letter in either case): a drive that exchanges
    // its own media then holds that one. False when the drive could not make it ready. Null where
    // every drive's media are exchanged by hand.
    bool (*insertMedium)(char drive, int number);
    // The CRC-32 of the bytes so far (0 before the first) extended by count more, as zlib's crc32.
    // Null makes the tool use its own table-driven one.
    uint32_t (*updateCrc)(uint32_t crc, const void* data, int32_t count);
    // True when the path lies inside the directory where the drive (the one the set is read from)
    // keeps its own media, its folders or images: an output there could take a later medium's
    // place. Null where no drive exchanges its own media.
    bool (*insideMediaDirectory)(char drive, const char* path);
    // The code page the console shows (on DOS, INT 21h function 6601h): with kJapaneseCodePage the
    // tool speaks Japanese, with any other English in plain ASCII. Null where the console always
    // shows code page 932.
    uint16_t (*activeCodePage)();
    // Null where lost disks are not rebuilt.
    const KvtRecovery* recovery = nullptr;
};

inline constexpr uint16_t kJapaneseCodePage = 932;

// Runs the tool on its arguments (argv[0] is the program, argv[1..argc) the arguments, code page
// 932) and returns the exit status, 0 or 1. Every run starts from zeroed state.
int RunKvt(const KvtSystem& system, int argc, const char* const* argv);

} // namespace kvt
