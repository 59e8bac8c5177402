#pragma once

#include <QString>

#include <optional>

// What a drive list's entry ("[-a-]", the letter as its third character) says beyond its text:
// a tooltip with the drive's host directory, its kind (a virtual floppy or medium, a removable
// medium with its label, a fixed drive), whether it is write-protected and its free space, and
// whether it is fixed, which the list marks. Looked up when the entry is drawn; it changes nothing.

namespace qtscreen {

struct DriveEntryNote {
    QString tip;
    bool fixed = false;
};

// The note for an entry of the drive-entry form whose drive exists now; nothing for other texts.
std::optional<DriveEntryNote> DescribeDriveEntry(const QString& entry);

} // namespace qtscreen
