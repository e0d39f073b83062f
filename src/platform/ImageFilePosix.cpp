// Platform layer, POSIX: the output file of the plots.
#include "platform/ImageFile.h"
#include "platform/PosixIo.h"

#include "platform/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarntools::platform {

ImageFile::~ImageFile()
{
    close();
}

bool ImageFile::open(const std::wstring& name, bool truncate)
{
    close();
    std::string kernelName;
    if (!encodeFromUtf16(name.data(), name.size(), "UTF-8", kernelName) || kernelName.empty() ||
        kernelName.find('\0') != std::string::npos)
        return false;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    do
        fd_ = ::open(kernelName.c_str(), flags, 0666);
    while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
}

bool ImageFile::replaceContent(const void* data, std::size_t n)
{
    if (fd_ < 0)
        return false;
    // Only a regular file has a length to cut; a device or pipe is written as it is.
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        return false;
    if (S_ISREG(st.st_mode) && (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0))
        return false;
    return posix::writeAll(fd_, static_cast<const char*>(data), n);
}

long long ImageFile::length() const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

bool ImageFile::close()
{
    if (fd_ < 0)
        return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 || errno == EINTR;
}

} // namespace tarntools::platform
