// Platform layer, POSIX: stdio streams by UTF-16 names (the kernel sees the
// names as the file services make them) and a text-mode writer that turns LF
// into CR LF.
#include "platform/PosixIo.h"
#include "platform/WideFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarntools::platform {
namespace {

// The cookie of a text-mode stream: its descriptor.
ssize_t textWrite(void* cookie, const char* buf, std::size_t size)
{
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
    std::string translated;
    translated.reserve(size + size / 16 + 2);
    for (std::size_t i = 0; i < size; ++i) {
        if (buf[i] == '\n')
            translated.push_back('\r');
        translated.push_back(buf[i]);
    }
    // A short count tells stdio that the write failed.
    return posix::writeAll(fd, translated.data(), translated.size()) ? static_cast<ssize_t>(size) : 0;
}

int textClose(void* cookie)
{
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
    return ::close(fd) == 0 ? 0 : EOF;
}

} // namespace

std::FILE* openRegularFileForReading(const wchar_t* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = posix::openRegular(kernelName(path).c_str(), O_RDONLY);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

std::FILE* createTextFile(const wchar_t* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string name = kernelName(path);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    const cookie_io_functions_t functions = {nullptr, textWrite, nullptr, textClose};
    std::FILE* file = ::fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "w", functions);
    if (file == nullptr) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

} // namespace tarntools::platform
