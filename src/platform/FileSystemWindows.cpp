// Platform layer, Windows: names, folders, free space and the process's
// folders through the wide Windows and C runtime functions.
#include "platform/FileSystem.h"

#include "platform/Text.h"
#include "platform/WindowsApi.h"

#include <shlobj.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <io.h>
#include <string>
#include <vector>

namespace tarntools::platform {
namespace {

// GetModuleFileNameW's first buffer; it grows for longer names.
constexpr DWORD kModuleNameUnits = MAX_PATH;
constexpr const wchar_t* kCurrentFolder = L".";

bool isSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

// FILETIME counts 100 ns steps from 1601; Unix time seconds from 1970.
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;

std::int64_t unixSeconds(const FILETIME& time)
{
    const std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                                         time.dwLowDateTime);
    return ticks / kTicksPerSecond - kSecondsFrom1601To1970;
}

FILETIME fileTime(std::int64_t utcSeconds)
{
    const std::uint64_t ticks = static_cast<std::uint64_t>((utcSeconds + kSecondsFrom1601To1970) * kTicksPerSecond);
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

} // namespace

std::filesystem::path fileSystemPath(const std::wstring& name)
{
    return std::filesystem::path(name);
}

bool fileExists(const std::wstring& name)
{
    return ::_waccess(name.c_str(), 0) == 0;
}

bool deleteFile(const std::wstring& name)
{
    return DeleteFileW(name.c_str()) != 0;
}

int renameNoReplace(const std::wstring& from, const std::wstring& to)
{
    // _wrename never replaces an existing target, and leaves errno set.
    return ::_wrename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

int renameReplacing(const std::wstring& from, const std::wstring& to)
{
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;
        return -1;
    }
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0 ? 0 : -1;
}

bool removeFolder(const std::wstring& folder)
{
    return RemoveDirectoryW(folder.c_str()) != 0;
}

bool listFolder(const std::wstring& folder, std::vector<FolderEntry>& entries)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        FolderEntry item;
        item.name = name;
        // A reparse point (a symbolic link, a junction) counts as a link,
        // whatever it names.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            item.kind = FolderEntry::Kind::link;
        } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            item.kind = FolderEntry::Kind::folder;
        } else {
            item.kind = FolderEntry::Kind::file;
            item.size = static_cast<long long>((static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) |
                                               found.nFileSizeLow);
        }
        item.modified = unixSeconds(found.ftLastWriteTime);
        entries.push_back(item);
    } while (FindNextFileW(search, &found));
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return complete;
}

bool followLink(const std::wstring& name, FolderEntry& target, std::wstring& real)
{
    const HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ENOENT;
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    std::vector<wchar_t> path(32768);
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED);
    CloseHandle(handle);
    if (!known || length == 0 || length >= path.size()) {
        errno = EIO;
        return false;
    }
    real.assign(path.data(), length);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        target.kind = FolderEntry::Kind::folder;
        target.size = -1;
    } else {
        target.kind = FolderEntry::Kind::file;
        target.size = static_cast<long long>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                             info.nFileSizeLow);
    }
    target.modified = unixSeconds(info.ftLastWriteTime);
    return true;
}

bool setModificationTime(const std::wstring& name, std::int64_t utcSeconds)
{
    const HANDLE file = CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const FILETIME time = fileTime(utcSeconds);
    const bool set = SetFileTime(file, nullptr, &time, &time) != 0;
    CloseHandle(file);
    return set;
}

bool shortName(const std::wstring& name, std::size_t room, std::wstring& result)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    if (room == 0 || room > MAXDWORD)
        return false;
    std::vector<wchar_t> buffer(room, L'\0');
    const DWORD n = GetShortPathNameW(name.c_str(), buffer.data(), static_cast<DWORD>(room));
    // A short name that does not fit comes back as the room it would need.
    if (n == 0 || n >= room || buffer[0] == L'\0')
        return false;
    result.assign(buffer.data(), n);
    return true;
}

bool makeFolder(const std::wstring& folder)
{
    return CreateDirectoryW(folder.c_str(), nullptr) != 0;
}

bool freeSpace(const std::wstring& name, unsigned long long& freeBytes, unsigned long long& totalBytes)
{
    // A file about to be written does not exist yet: what counts is the volume
    // of the nearest folder above it that does.
    std::wstring path = name.c_str();
    ULARGE_INTEGER available{}, total{};
    while (!GetDiskFreeSpaceExW(path.c_str(), &available, &total, nullptr)) {
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_DIRECTORY) ||
            path.empty() || path == kCurrentFolder)
            return false;
        std::size_t cut = path.size();
        while (cut > 0 && !isSeparator(path[cut - 1]))
            --cut;
        while (cut > 1 && isSeparator(path[cut - 1]))
            --cut;
        // A drive that is not there has no folder above it.
        const bool drive = path.size() >= 2 && path[1] == L':';
        if (cut == 0 && drive)
            return false;
        const std::wstring parent = cut == 0 ? std::wstring(kCurrentFolder) : path.substr(0, cut);
        if (parent == path)
            return false;
        path = parent;
    }
    freeBytes = available.QuadPart;
    totalBytes = total.QuadPart;
    return true;
}

std::wstring executableName()
{
    std::wstring buffer(kModuleNameUnits, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return std::wstring();
        // A name that filled the buffer may have been cut: try a larger one.
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring userDataFolder()
{
    wchar_t folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder) != S_OK)
        return std::wstring();
    return folder;
}

bool changeDirectory(const std::wstring& folder)
{
    return SetCurrentDirectoryW(folder.c_str()) != 0;
}

std::wstring currentDirectory()
{
    // The first call asks for the room, the second fills it; a directory
    // changed in between asks again.
    std::wstring buffer;
    for (DWORD room = GetCurrentDirectoryW(0, nullptr); room > 0;) {
        buffer.assign(room, L'\0');
        const DWORD n = GetCurrentDirectoryW(room, &buffer[0]);
        if (n == 0)
            return std::wstring();
        if (n < room) {
            buffer.resize(n);
            return buffer;
        }
        room = n;
    }
    return std::wstring();
}

std::string lastErrorMessage()
{
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide(text != nullptr ? text : L"", n);
    LocalFree(text);
    // The system's texts end with a line end; the message is one line.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
        wide.pop_back();
    std::string message;
    if (wide.empty() || !encodeFromUtf16(wide.data(), wide.size(), narrowCodePage(), message))
        message = "error " + std::to_string(error);
    return message;
}

} // namespace tarntools::platform
