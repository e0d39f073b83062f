// Platform layer, POSIX: the tool's files by name.
#include "platform/ToolFiles.h"

namespace tarntools::platform {

std::FILE* openFile(const std::string& utf8Name, const char* mode)
{
    // "e": close-on-exec (O_CLOEXEC), so that the demo's server does not hold the file.
    return std::fopen(utf8Name.c_str(), (std::string(mode) + "e").c_str());
}

} // namespace tarntools::platform
