// Platform layer, Windows: GlobalMemoryStatusEx.
#include "platform/Memory.h"

#include "platform/WindowsApi.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarntools::platform {
namespace {

using Bytes = std::uint64_t;

// Kept back from the physical memory that other processes share: a sixteenth
// of it, and at least this much.
constexpr Bytes kSharedMarginMinimum = 64 * 1024 * 1024;
constexpr Bytes kSharedMarginDivisor = 16;

Bytes lessMargin(Bytes bound)
{
    const Bytes margin = std::max(kSharedMarginMinimum, bound / kSharedMarginDivisor);
    return bound > margin ? bound - margin : 0;
}

} // namespace

std::size_t memoryHeadroom()
{
    // Windows commits memory when it is allocated: what the process can still
    // commit (the commit limit) and address is really there. The physical memory
    // available bounds it too, so that taking it does not page the system out.
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    Bytes headroom = std::min<Bytes>(status.ullAvailPageFile, status.ullAvailVirtual);
    headroom = std::min(headroom, lessMargin(status.ullAvailPhys));
    return static_cast<std::size_t>(std::min<Bytes>(headroom, std::numeric_limits<std::size_t>::max()));
}

} // namespace tarntools::platform
