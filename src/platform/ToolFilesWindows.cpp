// Platform layer, Windows: the tool's files by their UTF-16 names: _wfopen,
// devices opened by CreateFileW and checked by GetFileType on the handle that
// is then written; private files read by CreateFileW, GetFileType
// and ReadFile; its configuration file in the roaming application data folder.
#include "platform/ToolFiles.h"

#include "platform/ToolProcess.h"
#include "platform/Utf8Windows.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>

namespace tarntools::platform {
namespace {

const char* const kWriteBinary = "wb";
const char* const kAppendBinary = "ab";
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The handle as a stdio stream; closed, errno kept, on failure.
std::FILE* streamOf(HANDLE handle, bool append)
{
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                     _O_WRONLY | _O_BINARY | (append ? _O_APPEND : 0));
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, append ? kAppendBinary : kWriteBinary);
    if (file == nullptr) {
        const int saved = errno;
        ::_close(fd);
        errno = saved;
    }
    return file;
}

// errno for a failed CreateFileW.
int errnoOfLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    default: return EACCES;
    }
}

} // namespace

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
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = errnoOfLastError();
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

FileKind fileKind(const std::string& utf8Name)
{
    std::wstring name;
    if (!utf8ToUtf16(utf8Name, name))
        return FileKind::missing;
    // FILE_FLAG_BACKUP_SEMANTICS opens folders as well; devices (NUL, CON) open
    // by their names, which have no attributes to read.
    const HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return errnoOfLastError() == ENOENT ? FileKind::missing : FileKind::regular;
    BY_HANDLE_FILE_INFORMATION info{};
    FileKind kind = FileKind::device;
    if (GetFileType(handle) == FILE_TYPE_DISK)
        kind = GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                   ? FileKind::folder
                   : FileKind::regular;
    CloseHandle(handle);
    return kind;
}

std::FILE* openDeviceForWriting(const std::string& utf8Name)
{
    std::wstring name;
    if (!utf8ToUtf16(utf8Name, name)) {
        errno = EINVAL;
        return nullptr;
    }
    // OPEN_EXISTING makes nothing and cuts nothing.
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errnoOfLastError();
        return nullptr;
    }
    if (GetFileType(handle) == FILE_TYPE_DISK) {
        CloseHandle(handle);
        errno = EINVAL;
        return nullptr;
    }
    return streamOf(handle, false);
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

const std::vector<std::string>& netrcNames()
{
    static const std::vector<std::string> names{".netrc", "_netrc"};
    return names;
}

} // namespace tarntools::platform
