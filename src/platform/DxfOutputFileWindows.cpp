// Platform layer, Windows: drawing files opened by their UTF-16 names, in
// binary mode (the drawing writers write CR LF themselves).
#include "platform/DxfOutputFile.h"

#include "platform/Text.h"

#include <cstring>

namespace tarntools::platform {

bool openDxfOutputFile(std::ofstream& file, const std::wstring& path)
{
    // A NUL would cut the name short and open some other file.
    if (path.empty() || path.find(L'\0') != std::wstring::npos)
        return false;
    file.open(path.c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
    return file.is_open();
}

bool openDxfOutputFile(std::ofstream& file, const char* path)
{
    if (path == nullptr)
        return false;
    std::wstring wide;
    if (!decodeToUtf16(path, std::strlen(path), narrowCodePage(), wide))
        return false;
    return openDxfOutputFile(file, wide);
}

} // namespace tarntools::platform
