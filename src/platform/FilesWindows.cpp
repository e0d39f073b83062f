// Platform layer, Windows: files, folders, free space and the process's
// folders through the wide Windows and C runtime functions.
#include "platform/Files.h"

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
// The name a copy is written under before it replaces its target, with the
// process's id behind it.
constexpr const wchar_t* kCopySuffix = L".part-";
constexpr const wchar_t* kCurrentFolder = L".";

class OwnedHandle
{
public:
    explicit OwnedHandle(HANDLE h) : h_(h) {}
    ~OwnedHandle()
    {
        if (ok()) {
            const DWORD saved = GetLastError();
            CloseHandle(h_);
            SetLastError(saved);
        }
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    // Closes now; false when closing reported a failure.
    bool close()
    {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }

private:
    HANDLE h_;
};

// Where the appending writers' lock lies: the high half of a byte offset that
// no log reaches (2^62).
constexpr DWORD kAppendTurnOffsetHigh = 0x40000000;

// Opened for appending only: created when missing, never truncated, shared
// with readers and other writers. The handle is not inherited.
HANDLE openForAppending(const std::wstring& name)
{
    return CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Where a name opens as a disk file (not a folder, device or pipe): its
// volume and file index, which tell two names of one file apart from two files.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const FileIdentity& o) const
    {
        return volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow;
    }
};

// Opening without FILE_FLAG_BACKUP_SEMANTICS refuses folders; the type refuses
// devices (NUL, CON, COM1) and pipes. False with errno EINVAL for those.
bool regularFileIdentity(const std::wstring& name, FileIdentity& identity)
{
    OwnedHandle file(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok())
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        errno = EINVAL;
        return false;
    }
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// A handle for appending that turned out not to be a disk file (a device or a
// pipe) is closed and refused.
bool onDisk(OwnedHandle& file)
{
    if (GetFileType(file.get()) == FILE_TYPE_DISK)
        return true;
    file.close();
    SetLastError(ERROR_INVALID_FUNCTION);
    errno = EINVAL;
    return false;
}

bool isSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

} // namespace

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

bool copyFile(const std::wstring& from, const std::wstring& to)
{
    FileIdentity source, target;
    if (!regularFileIdentity(from, source))
        return false;
    // An existing target must be another regular file: a second name (a hard
    // link) of the source would be cut to nothing.
    if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (!regularFileIdentity(to, target))
            return false;
        if (target == source) {
            SetLastError(ERROR_INVALID_PARAMETER);
            errno = EINVAL;
            return false;
        }
    }
    // The copy goes to a new name beside the target and replaces it only when
    // complete, so a failed copy leaves an existing target as it was.
    const std::wstring temporary = to + kCopySuffix + std::to_wstring(GetCurrentProcessId());
    if (CopyFileW(from.c_str(), temporary.c_str(), FALSE) != 0 &&
        MoveFileExW(temporary.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    const DWORD saved = GetLastError();
    DeleteFileW(temporary.c_str());
    SetLastError(saved);
    return false;
}

bool createIfMissing(const std::wstring& name)
{
    OwnedHandle file(openForAppending(name));
    return file.ok() && onDisk(file) && file.close();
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

bool appendToFile(const std::wstring& name, const std::string& bytes)
{
    OwnedHandle file(openForAppending(name));
    if (!file.ok() || !onDisk(file))
        return false;
    // Windows appends each write of an append-only handle at the end as one
    // step; Wine finds the end first and then writes, so that two processes can
    // write at the same place. The writers therefore take turns on a lock of
    // one byte far beyond any data (readers of the data are not held up); the
    // lock ends with the handle at the latest. Where the system refuses the lock
    // to an append-only handle, its own append keeps the lines whole.
    OVERLAPPED turn{};
    turn.OffsetHigh = kAppendTurnOffsetHigh;
    const bool locked = LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
    DWORD written = 0;
    const bool whole = bytes.size() <= MAXDWORD &&
                       WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    if (locked)
        UnlockFileEx(file.get(), 0, 1, 0, &turn);
    return file.close() && whole;
}

bool createFolders(const std::wstring& folder)
{
    try {
        const std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
        std::error_code ec;
        if (std::filesystem::create_directories(path, ec))
            return true;
        return !ec && std::filesystem::is_directory(path, ec);
    } catch (...) {
        // Whatever the file-system library throws (an empty name, a bad path, no
        // memory) is a folder that was not made.
        return false;
    }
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
