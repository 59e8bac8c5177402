#pragma once

#include "platform/dos/medium_lock.h"

// What keeps a run of the copy or the restore off media it must not write: the source and the
// destination apart, compared by place as well as by letter (letters overlap on this host: C: holds
// every medium's directory, and two letters may reach one directory), and one run per medium. Each
// refusal is explained to the user here; the callers only act on the result.

// True, after the same-drive message, when the drive is the one the path names or the drive's
// root holds the place the path names (at any depth, whatever letter the path uses). The path may
// name a file or a directory.
bool RefuseSameDrive(char drive, const char* path);

// Takes the place this run writes into (the directory, a DOS path) for the run: on a removable
// drive its whole medium, on a fixed drive only the directory, since a fixed drive here is the
// host itself and holds every other run's places too. False, after a message, when another run of
// the program (in this process or another) is writing there; true when the lock is held, and also
// when the place cannot be opened at all, since then nothing can be written there and the run's
// own steps report it.
bool TakeMedium(dos::MediumLock& lock, const char* directory);
