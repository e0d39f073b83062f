// Platform layer, POSIX: drawing files are named to the kernel in UTF-8.
#include "platform/DxfOutputFile.h"

#include "platform/Text.h"

#include <cstring>

namespace tarntools::platform {
namespace {

bool openByKernelName(std::ofstream& file, const std::string& name)
{
    // A NUL would cut the name short and open some other file.
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    file.open(name, std::ios::out | std::ios::binary | std::ios::trunc);
    return file.is_open();
}

} // namespace

bool openDxfOutputFile(std::ofstream& file, const std::wstring& path)
{
    std::string name;
    if (!encodeFromUtf16(path.data(), path.size(), "UTF-8", name))
        return false;
    return openByKernelName(file, name);
}

bool openDxfOutputFile(std::ofstream& file, const char* path)
{
    if (path == nullptr)
        return false;
    if (narrowCodePageIsUtf8())
        return openByKernelName(file, path);
    std::wstring wide;
    if (!decodeToUtf16(path, std::strlen(path), narrowCodePage(), wide))
        return false;
    return openDxfOutputFile(file, wide);
}

} // namespace tarntools::platform
