#include "platform/media/udisks_media_service.h"

#include <algorithm>

#include "platform/media/udisks_media.h"

namespace media {
namespace {

// No stick or card is larger than this; a drive that is, is a disk (the README states the limit).
constexpr std::uint64_t kLargestMediumBytes = 512ULL << 30;

dos::RemovableDriveKind KindOf(const RemovableVolume& volume)
{
    if (volume.mediaRemovable) {
        return dos::RemovableDriveKind::MediaReader;
    }
    if (volume.rotationRate > 0 || volume.driveBytes > kLargestMediumBytes) {
        return dos::RemovableDriveKind::Disk;
    }
    return dos::RemovableDriveKind::Stick;
}

} // namespace

std::optional<std::vector<dos::RemovableMedium>> UDisksMediaService::Media()
{
    const std::optional<std::vector<RemovableVolume>> volumes = client_.Volumes();
    if (!volumes) {
        return std::nullopt;
    }
    std::vector<dos::RemovableMedium> media;
    for (const RemovableVolume& volume : *volumes) {
        media.push_back(dos::RemovableMedium{volume.blockObject, volume.mountPoint, volume.label, volume.fileSystem,
                                             KindOf(volume), volume.hasFileSystem});
    }
    return media;
}

std::optional<std::string> UDisksMediaService::Mount(const std::string& id)
{
    return client_.Mount(id);
}

dos::ReleaseResult UDisksMediaService::Release(const std::string& id)
{
    const std::optional<std::vector<RemovableVolume>> volumes = client_.Volumes();
    if (!volumes) {
        return dos::ReleaseResult::Failed;
    }
    const auto volume =
        std::find_if(volumes->begin(), volumes->end(), [&](const RemovableVolume& v) { return v.blockObject == id; });
    if (volume == volumes->end()) {
        return dos::ReleaseResult::Failed;
    }
    if (!volume->mountPoint.empty()) {
        const UnmountResult unmounted = client_.Unmount(id);
        if (unmounted != UnmountResult::Unmounted) {
            return unmounted == UnmountResult::Busy ? dos::ReleaseResult::Busy : dos::ReleaseResult::Failed;
        }
    }
    const bool driveInUse = std::any_of(volumes->begin(), volumes->end(), [&](const RemovableVolume& other) {
        return other.driveObject == volume->driveObject && other.blockObject != id && !other.mountPoint.empty();
    });
    // A drive that refuses is still safely unmounted: everything on it was written back.
    if (driveInUse) {
        return dos::ReleaseResult::Released;
    }
    if (volume->mediaRemovable) {
        // Powered off, a card reader or floppy drive is gone until it is plugged in again, and the
        // next card or floppy would never appear.
        client_.Eject(volume->driveObject);
    } else if (volume->canPowerOff) {
        client_.PowerOff(volume->driveObject);
    }
    return dos::ReleaseResult::Released;
}

std::unique_ptr<dos::RemovableMediaService> CreateUDisksMediaService()
{
    return std::make_unique<UDisksMediaService>();
}

} // namespace media
