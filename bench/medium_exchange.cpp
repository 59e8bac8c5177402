/*
 * Changes media by renaming directories beside the drive's root, with inDrive_ recording which one
 * is in. With medium 1 in, Insert(2) renames the root to DISK01 and then DISK02 to the root.
 */
#include "bench/medium_exchange.h"

#include <cstdio>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

MediumExchange::MediumExchange(fs::path root) : root_(std::move(root)) {}

fs::path MediumExchange::Place(int number) const
{
    char name[16];
    std::snprintf(name, sizeof name, "DISK%02d", number);
    return root_.parent_path() / name;
}

bool MediumExchange::Insert(int number, std::string& error)
{
    if (number == inDrive_) {
        return true;
    }
    std::error_code failure;
    // The drive's first, empty directory is no medium of the set: it goes, a medium takes its place.
    if (inDrive_ == 0) {
        // remove deletes only an empty directory, so files put there before the first Insert cause
        // an error instead of being lost.
        fs::remove(root_, failure);
    } else {
        fs::rename(root_, Place(inDrive_), failure);
    }
    if (!failure) {
        if (fs::exists(Place(number), failure)) {
            // A medium not found is no failure and gets an empty directory below; an error from
            // exists itself leaves failure set and creates nothing.
            fs::rename(Place(number), root_, failure);
        } else if (!failure) {
            fs::create_directory(root_, failure);
        }
    }
    if (failure) {
        error = "cannot put medium " + std::to_string(number) + " into " + root_.string() + ": " + failure.message();
        return false;
    }
    inDrive_ = number;
    return true;
}

bool MediumExchange::PutBack(std::string& error)
{
    if (inDrive_ == 0) {
        return true;
    }
    std::error_code failure;
    fs::rename(root_, Place(inDrive_), failure);
    if (!failure) {
        fs::create_directory(root_, failure);
    }
    if (failure) {
        error =
            "cannot take medium " + std::to_string(inDrive_) + " out of " + root_.string() + ": " + failure.message();
        return false;
    }
    // Back to 0, so the next Insert removes the empty directory made here.
    inDrive_ = 0;
    return true;
}
