#pragma once

// Whether a medium's file system takes a file name. FAT, exFAT and NTFS (as Linux mounts them for
// removable media) refuse the characters < > : " / \ | ? * and control characters, the device names
// (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without an extension) and a name ending
// in a dot or a blank; other file systems take any name the program can form. The file system is
// the one the media service names, or else the one the kernel reports for the drive's directory.

// True, after telling the user which character or device name the medium's file system refuses,
// when the drive (letter in either case) cannot hold a file of this name (code page 932).
bool RefuseNameOnMedium(char letter, const char* name);
