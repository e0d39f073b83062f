// Platform layer, Windows: the output file of the plots, through the C
// runtime's descriptors on the UTF-16 name, in binary mode.
#include "platform/ImageFile.h"

#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace tarntools::platform {
namespace {

// Writes all n bytes; false on any failure.
bool writeAll(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const unsigned piece = n > static_cast<std::size_t>(INT_MAX) ? static_cast<unsigned>(INT_MAX)
                                                                     : static_cast<unsigned>(n);
        const int written = ::_write(fd, data, piece);
        if (written <= 0)
            return false;
        data += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

ImageFile::~ImageFile()
{
    close();
}

bool ImageFile::open(const std::wstring& name, bool truncate)
{
    close();
    if (name.empty() || name.find(L'\0') != std::wstring::npos)
        return false;
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (truncate ? _O_TRUNC : 0);
    fd_ = ::_wopen(name.c_str(), flags, _S_IREAD | _S_IWRITE);
    return fd_ >= 0;
}

bool ImageFile::replaceContent(const void* data, std::size_t n)
{
    if (fd_ < 0)
        return false;
    // Only a regular file has a length to cut; a device is written as it is.
    struct _stat64 st;
    if (::_fstat64(fd_, &st) != 0)
        return false;
    if ((st.st_mode & _S_IFMT) == _S_IFREG && (::_chsize_s(fd_, 0) != 0 || ::_lseeki64(fd_, 0, SEEK_SET) != 0))
        return false;
    return writeAll(fd_, static_cast<const char*>(data), n);
}

long long ImageFile::length() const
{
    return fd_ < 0 ? -1 : ::_filelengthi64(fd_);
}

bool ImageFile::close()
{
    if (fd_ < 0)
        return true;
    const int result = ::_close(fd_);
    fd_ = -1;
    return result == 0;
}

} // namespace tarntools::platform
