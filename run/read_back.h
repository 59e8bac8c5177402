#pragma once

#include <cstdint>

// The copy's read-back of a medium's files, a piece and its record, from the device: what lets the
// copy call a medium finished. On an images drive the device is the medium's image file: the files
// are taken out of it through mtools by their names, so what mtools wrote is what is checked, not
// the drive's working folder. It only reads; what a difference means is the caller's. It needs no
// user interface, so the console restore tool reads back with it too.

// Whether the medium holds the file at path (at its root) under that very name: false on an images
// drive whose image stores it under another (mtools keeps some names only in a changed form), where
// no restorer would find it; true on every other drive.
bool NameKeptOnMedium(const char* path);

// Reads the file at path back from its medium, its cached pages dropped first so that the bytes
// come from the device, calling eachBlock (unless null) after each block, where a program with
// windows lets a waiting message in: a large medium takes a while. True with their CRC and count,
// false when it cannot be read.
bool ReadBackPiece(const char* path, std::uint32_t& crc, std::int64_t& length, void (*eachBlock)());

// Reads the first size bytes (at most) of the file at path back from its medium, its cached pages
// dropped first: true with them in buffer and their count, false when it cannot be read.
bool ReadBackStart(const char* path, void* buffer, int size, int& count);
