// Platform layer, Windows: stdio streams by UTF-16 names; the C runtime's text
// mode turns every LF written into CR LF.
#include "platform/WideFile.h"

#include "platform/WindowsApi.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>

namespace tarntools::platform {

std::FILE* openRegularFileForReading(const wchar_t* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // The type is checked on the handle that is then read, so the file cannot
    // be swapped in between. Without FILE_FLAG_BACKUP_SEMANTICS a folder does
    // not open at all; devices and pipes are refused by their type.
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return nullptr;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        SetLastError(ERROR_INVALID_FUNCTION);
        errno = EINVAL;
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = ::_fdopen(fd, "rb");
    if (stream == nullptr) {
        const int err = errno;
        ::_close(fd);
        errno = err;
    }
    return stream;
}

std::FILE* createTextFile(const wchar_t* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // "t": text mode whatever the program's default; "N": not inherited.
    return ::_wfopen(path, L"wtN");
}

} // namespace tarntools::platform
