// Platform layer, POSIX: part files opened by open(2) with O_NOFOLLOW,
// O_NONBLOCK and O_CLOEXEC (O_EXCL for a new one), checked by fstat on the
// descriptor that is then written, and made a stdio stream by fdopen.
#include "platform/PartFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarntools::platform {
namespace {

// open(2) without a link followed at the end and without waiting on a FIFO,
// close-on-exec; -1 with errno set.
int openNoFollow(const char* name, int flags)
{
    int fd;
    do
        fd = ::open(name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Why an opened part may not be written: 0 when it may.
int partRefusal(const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1)
        return EINVAL;
    if (info.st_uid != ::geteuid())
        return EPERM;
    return 0;
}

} // namespace

std::FILE* openPartFile(const std::string& utf8Name, bool keep, long long& length)
{
    const int access = O_WRONLY | (keep ? O_APPEND : 0);
    // A new part is made here and nowhere else, so nothing planted is written.
    int fd = openNoFollow(utf8Name.c_str(), access | O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST)
        fd = openNoFollow(utf8Name.c_str(), access);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    int refusal = ::fstat(fd, &info) != 0 ? errno : partRefusal(info);
    if (refusal == 0 && !keep && info.st_size > 0 && ::ftruncate(fd, 0) != 0)
        refusal = errno;
    // Written as a blocking stream from here on.
    if (refusal == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        refusal = errno;
    std::FILE* file = refusal == 0 ? ::fdopen(fd, keep ? "ab" : "wb") : nullptr;
    if (file == nullptr) {
        if (refusal == 0)
            refusal = errno;
        ::close(fd);
        errno = refusal;
        return nullptr;
    }
    length = keep ? static_cast<long long>(info.st_size) : 0;
    return file;
}

} // namespace tarntools::platform
