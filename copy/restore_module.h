#pragma once

// Installing the restore tool on a medium: the DOS program KVT.EXE that travels inside
// PARVOLIN.EXE, after the program's own bytes, is written to the root of the current drive so
// that a set can be joined again on a machine without this program. An existing KVT.EXE there is
// replaced. The program file is found in the program's directory; the tool's place in it is fixed
// when the program is packaged.

// Writes KVT.EXE to the root of the current drive from the program in the program directory.
// 1 on success; 0 after a failure, which is explained to the user with an alert sound.
int InstallRestoreModule();
