// Platform layer, POSIX only: small descriptor helpers shared by the POSIX
// implementations of the file services.
#pragma once

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarntools::platform::posix {

// Opens a regular file with the open flags (close-on-exec added) and, where
// they create one, the mode. Anything else is refused at once, never waited
// for: a FIFO is opened without blocking and closed again, a folder gives
// EISDIR, every other kind EINVAL. The descriptor is blocking again when
// returned; -1 with errno set on failure. st, when given, receives the file's
// status.
inline int openRegular(const char* name, int flags, mode_t mode = 0666, struct stat* st = nullptr)
{
    int fd;
    do
        fd = ::open(name, flags | O_NONBLOCK | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat own;
    struct stat& info = st != nullptr ? *st : own;
    int err = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : !S_ISREG(info.st_mode) ? EINVAL : 0;
    if (err == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        err = errno;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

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
