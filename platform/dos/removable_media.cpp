#include "platform/dos/removable_media.h"

#include <ctime>
#include <string>

#include "platform/dos/drive_map.h"

namespace dos {
namespace {

// Long enough to spare the bus the many look-ups of one step of an operation, short enough that a
// medium the user has just put in shows at the next prompt.
// (<chrono> does not compile for code page 932, so the monotonic clock is read directly.)
constexpr double kListingLifeSeconds = 1.0;

double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Kept {
    bool inRun = false;
    std::string letters;
};

Kept& TheKept()
{
    static Kept kept;
    return kept;
}

struct Listing {
    RemovableMediaService* service = nullptr;
    std::optional<std::vector<RemovableMedium>> media;
    double listedAt = 0;
    bool valid = false;
};

Listing& TheListing()
{
    static Listing listing;
    return listing;
}

void Forget()
{
    TheListing().valid = false;
}

// The drive's medium when it is one of the service's.
std::optional<Drive> ServiceDrive(char letter)
{
    Forget();
    std::optional<Drive> drive = FindDrive(letter);
    if (!drive || drive->mediumId.empty() || TheListing().service == nullptr) {
        return std::nullopt;
    }
    return drive;
}

} // namespace

void InstallRemovableMediaService(RemovableMediaService* service)
{
    TheListing().service = service;
    Forget();
}

std::optional<std::vector<RemovableMedium>> CurrentRemovableMedia()
{
    Listing& listing = TheListing();
    if (listing.service == nullptr) {
        return std::nullopt;
    }
    if (!listing.valid || MonotonicSeconds() - listing.listedAt >= kListingLifeSeconds) {
        listing.media = listing.service->Media();
        // Stamped when the answer came: a slow answer is as fresh as it is, not as old as its call.
        listing.listedAt = MonotonicSeconds();
        listing.valid = true;
    }
    return listing.media;
}

MountResult MountMedium(char letter)
{
    const std::optional<Drive> drive = ServiceDrive(letter);
    if (!drive) {
        const std::optional<Drive> other = FindDrive(letter);
        return other && other->noMedium ? MountResult::NoMedium : MountResult::Ready;
    }
    Kept& kept = TheKept();
    if (kept.inRun && kept.letters.find(drive->letter) == std::string::npos) {
        kept.letters += drive->letter;
    }
    if (!drive->hasFileSystem) {
        return MountResult::NoFileSystem;
    }
    if (!drive->hostRoot.empty()) {
        return MountResult::Ready;
    }
    const bool mounted = TheListing().service->Mount(drive->mediumId).has_value();
    Forget();
    return mounted ? MountResult::Ready : MountResult::Failed;
}

LettersKeptForRun::LettersKeptForRun()
{
    TheKept() = Kept{true, {}};
}

LettersKeptForRun::~LettersKeptForRun()
{
    TheKept() = Kept{};
}

std::string KeptLetters()
{
    return TheKept().letters;
}

ReleaseResult ReleaseMedium(char letter)
{
    const std::optional<Drive> drive = ServiceDrive(letter);
    if (!drive || drive->hostRoot.empty()) {
        return ReleaseResult::Failed;
    }
    const ReleaseResult result = TheListing().service->Release(drive->mediumId);
    Forget();
    return result;
}

} // namespace dos
