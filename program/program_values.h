#pragma once

#include <cstdint>

// The program-wide values that the copy, the restore and their dialogs share. Only one operation
// runs at a time (each disables the main window while it runs), so none of them needs protection.

// The letter of the drive in current use (the copy's destination, the restore's source) as the
// drive lists show it, lower case; compared upper-cased.
extern std::int16_t CurrentDrive;

// The number of the medium asked for or in hand: 0 while a drive is chosen, then 1, 2, 3 ...
extern std::int16_t DiskNumber;
