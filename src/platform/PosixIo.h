// Platform layer, POSIX only: small descriptor helpers shared by the POSIX
// implementations of the file services.
#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace tarntools::platform::posix {

// Writes all n bytes, going on after a signal; false on any other failure.
inline bool writeAll(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t written = ::write(fd, data, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace tarntools::platform::posix
