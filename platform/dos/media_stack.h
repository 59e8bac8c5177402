#pragma once

#include <string>
#include <vector>

#include "platform/dos/drive_map.h"

// Drives that exchange their own media. A stack drive's directory holds one folder per medium
// (DISK01, DISK02, ...); an images drive's directory one FAT12 floppy image per medium (DISK01.IMG,
// ...), which the drive presents through a working folder of this process, loaded from the image
// when the medium is put in, and carried back into the image in place, entry by entry, when a file
// written on it is closed; hidden and system entries of the image are never shown. Every other
// service sees the medium in the drive as an ordinary directory. Ordinary drives are not affected by
// anything here.

namespace dos {

// The program asks for medium number (1, 2, ...) of the drive with this letter (either case): a
// stack or images drive then holds that medium, created empty (a new formatted image) when it does
// not exist yet, after the medium it held before was written back. Until the first call a drive
// holds medium 1; between calls it keeps the medium last put in. True for an ordinary drive, which
// the user exchanges by hand; false when the medium could not be made ready (the folder or image
// cannot be created, read or written), which the caller explains.
bool InsertMedium(char letter, int number);

// True when the drive is an images drive that refused the image of the medium asked for: a file of
// that name exists in the drive's directory and is no FAT12 image of the drive's floppy (another
// file system, another size), so it is the user's own and is left as it is.
bool RefusedForeignImage(char letter);

// The image file that holds the medium in an images drive now (host path), so that what was
// written can be read back from the image itself (see ReadImageFile); empty for every other drive.
std::string ImageOfMedium(char letter);

// Points each stack and images drive of a freshly built drive list at the medium it holds now,
// making that medium ready the first time. Called by the drive map.
void HoldCurrentMedia(std::vector<Drive>& drives);

// Writes an images drive's medium back into its image when it changed since it was put in or last
// written; true at once for every other drive. Called when a file written on the drive is closed, so
// the image is complete before the user is asked for the next medium.
bool SaveMedium(char letter);

// The numbers of the media a stack or images drive (letter in either case) holds now, in order:
// its DISKnn folders or DISKnn.IMG images. Empty for every other drive.
std::vector<int> MediaOnStack(char letter);

// Removes medium number of a stack or images drive, with everything on it; true when it is gone.
// The drive must not hold that medium now.
bool RemoveStackMedium(char letter, int number);

// The medium number the program asks for next (0: none), which a stack or images drive's
// description names as its place while a prompt for it is open.
void NoteAskedMedium(int number);
// Where a stack or images drive keeps the medium the program asks for next; its current medium's
// place when it asks for none, or for an ordinary drive.
std::string PlaceOfAskedMedium(const Drive& drive);

} // namespace dos
