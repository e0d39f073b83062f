// Platform layer, POSIX: the tool's files by name (fopen; open with
// O_NONBLOCK, fstat and read for private files).
#include "platform/ToolFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarntools::platform {

std::FILE* openFile(const std::string& utf8Name, const char* mode)
{
    // "e": close-on-exec (O_CLOEXEC), so that the demo's server does not hold the file.
    return std::fopen(utf8Name.c_str(), (std::string(mode) + "e").c_str());
}

PrivateFile readPrivateFile(const std::string& utf8Name, std::size_t maxBytes, std::string& text)
{
    text.clear();
    const int fd = ::open(utf8Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return PrivateFile::cannotOpen;
    struct stat info {};
    PrivateFile result = PrivateFile::read;
    if (::fstat(fd, &info) != 0)
        result = PrivateFile::cannotOpen;
    else if (!S_ISREG(info.st_mode))
        result = PrivateFile::notRegular;
    else if (info.st_uid != ::geteuid())
        result = PrivateFile::notOwn;
    else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        result = PrivateFile::othersMayAccess;
    else if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        result = PrivateFile::tooLarge;
    // One byte more than allowed shows a file that grew since fstat.
    std::string content(maxBytes + 1, '\0');
    std::size_t got = 0;
    while (result == PrivateFile::read && got < content.size()) {
        const ssize_t n = ::read(fd, &content[got], content.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            result = PrivateFile::cannotOpen;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (result == PrivateFile::read && got > maxBytes)
        result = PrivateFile::tooLarge;
    if (result == PrivateFile::read)
        text.assign(content, 0, got);
    return result;
}

} // namespace tarntools::platform
