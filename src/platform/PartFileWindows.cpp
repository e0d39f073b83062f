// Platform layer, Windows: part files by their UTF-16 names, opened by
// CreateFileW (CREATE_NEW for a new one, a reparse point opened as itself),
// checked by GetFileType and GetFileInformationByHandle on the handle that is
// then written, and made a stdio stream by _open_osfhandle and _fdopen.
#include "platform/PartFile.h"

#include "platform/Utf8Windows.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>

namespace tarntools::platform {
namespace {

HANDLE openPart(const std::wstring& name, DWORD disposition)
{
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link as itself, never what it names.
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        return handle;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    default: errno = EACCES; break;
    }
    return handle;
}

// Why an opened part may not be written: 0 when it may.
int partRefusal(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info))
        return EINVAL;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return ELOOP;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EISDIR;
    return info.nNumberOfLinks != 1 ? EINVAL : 0;
}

} // namespace

std::FILE* openPartFile(const std::string& utf8Name, bool keep, long long& length)
{
    std::wstring name;
    if (!utf8ToUtf16(utf8Name, name)) {
        errno = EINVAL;
        return nullptr;
    }
    // A new part is made here and nowhere else, so nothing planted is written.
    HANDLE handle = openPart(name, CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE && errno == EEXIST)
        handle = openPart(name, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) {
        // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS.
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            errno = EISDIR;
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    int refusal = partRefusal(handle, info);
    LARGE_INTEGER size{};
    size.HighPart = static_cast<LONG>(info.nFileSizeHigh);
    size.LowPart = info.nFileSizeLow;
    if (refusal == 0 && !keep && size.QuadPart > 0 && !SetEndOfFile(handle))
        refusal = EACCES;
    // The stream's position starts where the writing goes on.
    if (refusal == 0 && keep) {
        LARGE_INTEGER end{};
        if (!SetFilePointerEx(handle, end, nullptr, FILE_END))
            refusal = EACCES;
    }
    if (refusal != 0) {
        CloseHandle(handle);
        errno = refusal;
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                     _O_WRONLY | _O_BINARY | (keep ? _O_APPEND : 0));
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, keep ? "ab" : "wb");
    if (file == nullptr) {
        const int saved = errno;
        ::_close(fd);
        errno = saved;
        return nullptr;
    }
    length = keep ? size.QuadPart : 0;
    return file;
}

} // namespace tarntools::platform
