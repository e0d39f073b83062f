// Platform layer, POSIX: the local files and folders of FTP transfers.
#include "platform/LocalFiles.h"

#include "platform/Files.h"

#include <string>
#include <sys/stat.h>

namespace tarntools::platform {

std::FILE* openFile(const std::wstring& name, const char* mode)
{
    // "e": close-on-exec, so that no program the application starts inherits it.
    const std::string closeOnExec = std::string(mode) + "e";
    return std::fopen(kernelName(name).c_str(), closeOnExec.c_str());
}

bool makeFolder(const std::wstring& folder)
{
    return ::mkdir(kernelName(folder).c_str(), 0777) == 0;
}

} // namespace tarntools::platform
