#include "platform/media/udisks_media_service.h"

#include <algorithm>

#include "platform/media/udisks_media.h"

namespace media {

std::optional<std::vector<dos::RemovableMedium>> UDisksMediaService::Media()
{
    const std::optional<std::vector<RemovableVolume>> volumes = client_.Volumes();
    if (!volumes) {
        return std::nullopt;
    }
    std::vector<dos::RemovableMedium> media;
    for (const RemovableVolume& volume : *volumes) {
        media.push_back(dos::RemovableMedium{volume.blockObject, volume.mountPoint, volume.label, volume.fileSystem});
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
    if (volume->canPowerOff && !driveInUse) {
        // A drive that refuses is still safely unmounted: everything on it was written back.
        client_.PowerOff(volume->driveObject);
    }
    return dos::ReleaseResult::Released;
}

std::unique_ptr<dos::RemovableMediaService> CreateUDisksMediaService()
{
    return std::make_unique<UDisksMediaService>();
}

} // namespace media
