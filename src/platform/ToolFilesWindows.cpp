// Platform layer, Windows: the tool's files by their UTF-16 names; its
// configuration file in the roaming application data folder.
#include "platform/ToolFiles.h"

#include "platform/Console.h"
#include "platform/Utf8Windows.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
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

std::FILE* openRegularFile(const std::string& utf8Name)
{
    std::wstring name;
    if (!utf8ToUtf16(utf8Name, name)) {
        errno = EINVAL;
        return nullptr;
    }
    // The type is checked on the handle that is then read. Without
    // FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all; devices and
    // pipes are refused by their type before anything is read.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return nullptr;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        errno = EINVAL;
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = ::_fdopen(fd, "rb");
    if (stream == nullptr)
        ::_close(fd);
    return stream;
}

std::string userConfigFile()
{
    std::string appData;
    if (!environmentVariable("APPDATA", appData) || appData.empty())
        return std::string();
    return appData + "\\tarntool\\config";
}

} // namespace tarntools::platform
