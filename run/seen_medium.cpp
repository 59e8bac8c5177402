/*
 * Takes a fingerprint of a drive's medium at construction and a fresh one at each StillInDrive
 * call, and compares the two. Both come from LookAt, which gathers the root's place, the root's
 * entries and the record's bytes.
 */
#include "run/seen_medium.h"

#include <cstdio>

#include "format/varno_record.h"
#include "platform/dos/directory.h"
#include "platform/dos/disk.h"
#include "platform/dos/file_io.h"
#include "platform/dos/places.h"
#include "platform/dos/sjis.h"

// letter_ is declared before seen_, so it is already set in upper case when LookAt uses it.
SeenMedium::SeenMedium(char letter) : letter_(dos::ToUpperAscii(letter)), seen_(LookAt(letter_)) {}

bool SeenMedium::StillInDrive() const
{
    return LookAt(letter_) == seen_;
}

SeenMedium::Look SeenMedium::LookAt(char letter)
{
    Look look{dos::DriveRootPlace(letter), {}};
    if (dos::GetDriveType(letter - 'A') != static_cast<unsigned>(dos::DriveType::Removable)) {
        // On other drives contents stays empty, so just the root's place is compared.
        return look;
    }
    const char root[] = {letter, ':', '\\', '*', '.', '*', '\0'};
    dos::find_t entry;
    for (unsigned found = dos::_dos_findfirst(root, dos::_A_SUBDIR | dos::_A_HIDDEN | dos::_A_SYSTEM, &entry);
         found == 0; found = dos::_dos_findnext(&entry)) {
        char facts[64];
        std::snprintf(facts, sizeof facts, "/%02x/%llu/%04x/%04x\n", entry.attrib,
                      static_cast<unsigned long long>(entry.size), entry.wr_date, entry.wr_time);
        look.contents += entry.name;
        look.contents += facts;
    }
    char recordPath[4 + sizeof varno::kInfoFileName] = {letter, ':', '\\'};
    std::snprintf(recordPath + 3, sizeof recordPath - 3, "%s", varno::kInfoFileName);
    const dos::HFILE record = dos::_lopen(recordPath, dos::OF_READ);
    if (record != dos::HFILE_ERROR) {
        // One byte more than a record, so that a longer file shows too.
        char bytes[varno::kRecordBytes + 1];
        const std::int64_t count = dos::_lread(record, bytes, sizeof bytes);
        dos::_lclose(record);
        // A failed read gives a negative count and adds nothing, just as an empty record would.
        look.contents.append(bytes, count > 0 ? static_cast<std::size_t>(count) : 0);
    }
    return look;
}
