#include "platform/dos/removable_media.h"

namespace dos {
namespace {

RemovableMediaService*& Installed()
{
    static RemovableMediaService* service = nullptr;
    return service;
}

} // namespace

void InstallRemovableMediaService(RemovableMediaService* service)
{
    Installed() = service;
}

RemovableMediaService* InstalledRemovableMediaService()
{
    return Installed();
}

} // namespace dos
