// Platform layer, Windows: GetTickCount and Sleep.
#include "platform/Time.h"

#include "platform/WindowsApi.h"

namespace tarntools::platform {

std::uint32_t tickCount()
{
    return GetTickCount();
}

void sleepMilliseconds(unsigned milliseconds)
{
    Sleep(milliseconds);
}

} // namespace tarntools::platform
