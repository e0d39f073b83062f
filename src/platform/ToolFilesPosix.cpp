// Platform layer, POSIX: the tool's files by name; its configuration file
// where the XDG base directories put it.
#include "platform/ToolFiles.h"

#include "platform/Console.h"
#include "platform/PosixIo.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarntools::platform {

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

} // namespace tarntools::platform
