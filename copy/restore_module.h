#pragma once

#include "program/package_format.h"

// Installing the restore tool on a medium: the DOS program KVT.EXE that travels inside
// PARVOLIN.EXE, after the program's own bytes, is written to the root of the current drive so
// that a set can be joined again on a machine without this program. An existing KVT.EXE there is
// replaced. The program file is found in the program's directory; the tool's place in it is fixed
// when the program is packaged.

// Writes KVT.EXE to the root of the current drive from the program in the program directory.
// 1 when the whole tool was written; 0 after a failure, which has been explained to the user.
// A KVT.EXE written in part stays on the medium.
int InstallRestoreModule();

// Where the tool starts in the program file. The packaging step writes the offset into the
// executable's own copy of this record, so the program reads it through a volatile access that
// the compiler cannot fold into the value it was linked with.
extern volatile RestoreModuleLocation PackagedRestoreModule;
