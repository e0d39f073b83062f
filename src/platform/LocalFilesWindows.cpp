// Platform layer, Windows: the local files and folders of FTP transfers.
#include "platform/LocalFiles.h"

#include "platform/Text.h"
#include "platform/WindowsApi.h"

#include <cstring>

namespace tarntools::platform {

std::FILE* openFile(const std::wstring& name, const char* mode)
{
    // "N": not inherited, so that no program the application starts holds it.
    std::wstring wideMode;
    if (!decodeToUtf16(mode, std::strlen(mode), "UTF-8", wideMode))
        return nullptr;
    wideMode += L'N';
    return ::_wfopen(name.c_str(), wideMode.c_str());
}

bool makeFolder(const std::wstring& folder)
{
    return CreateDirectoryW(folder.c_str(), nullptr) != 0;
}

} // namespace tarntools::platform
