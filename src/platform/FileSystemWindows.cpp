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
