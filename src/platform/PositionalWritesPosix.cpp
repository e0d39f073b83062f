// Platform layer, POSIX: writes at positions by pwrite on the stream's
// descriptor (fileno), O_APPEND dropped through fcntl.
#include "platform/PositionalWrites.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarntools::platform {

bool allowWritesAt(std::FILE* file)
{
    const int fd = ::fileno(file);
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ((flags & O_APPEND) == 0 || ::fcntl(fd, F_SETFL, flags & ~O_APPEND) == 0);
}

bool writeAt(std::FILE* file, const char* data, std::size_t n, long long offset)
{
    const int fd = ::fileno(file);
    while (n > 0) {
        const ssize_t written = ::pwrite(fd, data, n, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        n -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

} // namespace tarntools::platform
