// Platform layer, Windows: the tool's files by their UTF-16 names.
#include "platform/ToolFiles.h"

#include "platform/WindowsApi.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace tarntools::platform {
namespace {

bool toUtf16(const std::string& text, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0], length) == length;
}

} // namespace

std::FILE* openFile(const std::string& utf8Name, const char* mode)
{
    std::wstring name;
    if (!toUtf16(utf8Name, name)) {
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
