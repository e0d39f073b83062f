// Platform layer, Windows: writes at positions by WriteFile with an
// OVERLAPPED offset on the stream's handle (_get_osfhandle of _fileno).
#include "platform/PositionalWrites.h"

#include "platform/WindowsApi.h"

#include <algorithm>
#include <cerrno>
#include <io.h>

namespace tarntools::platform {
namespace {

// One WriteFile moves at most this much (its count is a DWORD).
constexpr std::size_t kLargestWrite = std::size_t(1) << 30;

int errnoOfWriteError(DWORD error)
{
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
}

} // namespace

bool allowWritesAt(std::FILE* file)
{
    if (_get_osfhandle(_fileno(file)) == -1) {
        errno = EBADF;
        return false;
    }
    return true;
}

bool writeAt(std::FILE* file, const char* data, std::size_t n, long long offset)
{
    const intptr_t osHandle = _get_osfhandle(_fileno(file));
    if (osHandle == -1) {
        errno = EBADF;
        return false;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(osHandle);
    while (n > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
        const DWORD piece = static_cast<DWORD>(std::min(n, kLargestWrite));
        DWORD written = 0;
        if (!WriteFile(handle, data, piece, &written, &at)) {
            errno = errnoOfWriteError(GetLastError());
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        n -= written;
        offset += written;
    }
    return true;
}

} // namespace tarntools::platform
