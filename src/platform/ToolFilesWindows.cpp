// Platform layer, Windows: the tool's files by their UTF-16 names.
#include "platform/ToolFiles.h"

#include "platform/Utf8Windows.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace tarntools::platform {
std::FILE* openFile(const std::string& utf8Name, const char* mode)
{
    std::wstring name;
    if (!utf8ToUtf16(utf8Name, name)) {
        errno = EINVAL;
        return nullptr;
    }
    std::wstring wideMode;
    for (const char* c = mode; *c != '\0'; ++c)
        wideMode += static_cast<wchar_t>(*c);
    // "N": the handle is not inherited by programs the tool starts.
    wideMode += L'N';
    return _wfopen(name.c_str(), wideMode.c_str());
}

} // namespace tarntools::platform
