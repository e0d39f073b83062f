// Platform layer, Windows: the tool's files by their UTF-16 names (_wfopen;
// CreateFileW, GetFileType and ReadFile for private files).
#include "platform/ToolFiles.h"

#include "platform/Utf8Windows.h"
#include "platform/WindowsApi.h"

#include <algorithm>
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

PrivateFile readPrivateFile(const std::string& utf8Name, std::size_t maxBytes, std::string& text)
{
    text.clear();
    std::wstring name;
    if (!utf8ToUtf16(utf8Name, name))
        return PrivateFile::cannotOpen;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return PrivateFile::cannotOpen;
    PrivateFile result = PrivateFile::read;
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK)
        result = PrivateFile::notRegular;
    else if (!GetFileSizeEx(file, &size))
        result = PrivateFile::cannotOpen;
    else if (static_cast<unsigned long long>(size.QuadPart) > maxBytes)
        result = PrivateFile::tooLarge;
    // One byte more than allowed shows a file that grew since the size was read.
    std::string content(maxBytes + 1, '\0');
    std::size_t got = 0;
    while (result == PrivateFile::read && got < content.size()) {
        DWORD n = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(content.size() - got, 1u << 20));
        if (!ReadFile(file, &content[got], wanted, &n, nullptr))
            result = PrivateFile::cannotOpen;
        if (n == 0)
            break;
        got += n;
    }
    CloseHandle(file);
    if (result == PrivateFile::read && got > maxBytes)
        result = PrivateFile::tooLarge;
    if (result == PrivateFile::read)
        text.assign(content, 0, got);
    return result;
}

} // namespace tarntools::platform
