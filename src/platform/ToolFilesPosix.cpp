// Platform layer, POSIX: the tool's files by name: fopen with close-on-exec,
// stat, and devices opened with O_NONBLOCK and checked by fstat on the
// descriptor that is then written; private files read
// through O_NONBLOCK and fstat; its configuration file where the XDG base
// directories put it.
#include "platform/ToolFiles.h"

#include "platform/PosixIo.h"
#include "platform/ToolProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarntools::platform {
namespace {

const char* const kWriteBinary = "wb";

// The descriptor as a blocking stdio stream; closed, errno kept, on failure.
std::FILE* streamOf(int fd, const char* mode)
{
    std::FILE* file = nullptr;
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        file = ::fdopen(fd, mode);
    if (file == nullptr) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return file;
}

} // namespace

std::FILE* openFile(const std::string& utf8Name, const char* mode)
{
    // "e": close-on-exec (O_CLOEXEC), so that the demo's server does not hold the file.
    return std::fopen(utf8Name.c_str(), (std::string(mode) + "e").c_str());
}

std::FILE* openRegularFile(const std::string& utf8Name)
{
    const int fd = posix::openRegular(utf8Name.c_str(), O_RDONLY);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

std::string userConfigFile()
{
    std::string base;
    if (environmentVariable("XDG_CONFIG_HOME", base) && !base.empty() && base[0] == '/')
        return base + "/tarntool/config";
    std::string home;
    if (!environmentVariable("HOME", home) || home.empty())
        return std::string();
    return home + "/.config/tarntool/config";
}

FileKind fileKind(const std::string& utf8Name)
{
    struct stat info {};
    if (::stat(utf8Name.c_str(), &info) != 0)
        return FileKind::missing;
    if (S_ISREG(info.st_mode))
        return FileKind::regular;
    return S_ISDIR(info.st_mode) ? FileKind::folder : FileKind::device;
}

std::FILE* openDeviceForWriting(const std::string& utf8Name)
{
    // Without O_CREAT nothing is made; without O_TRUNC nothing is cut; a FIFO
    // without a reader fails at once with ENXIO.
    int fd;
    do
        fd = ::open(utf8Name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    const int refusal = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) ? EINVAL : 0;
    if (refusal != 0) {
        ::close(fd);
        errno = refusal;
        return nullptr;
    }
    return streamOf(fd, kWriteBinary);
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

const std::vector<std::string>& netrcNames()
{
    static const std::vector<std::string> names{".netrc"};
    return names;
}

} // namespace tarntools::platform
