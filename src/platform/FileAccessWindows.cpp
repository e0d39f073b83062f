// Platform layer, Windows: files opened by their UTF-16 names through
// CreateFileW and the C runtime's wide functions (_wfopen, _wopen), not
// inherited; the C runtime's text mode turns every LF written into CR LF.
#include "platform/FileAccess.h"

#include "platform/Text.h"
#include "platform/WindowsApi.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace tarntools::platform {
namespace {

// The name a copy is written under before it replaces its target, with the
// process's id behind it.
constexpr const wchar_t* kCopySuffix = L".part-";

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

// Writes all n bytes; false on any failure.
bool writeAll(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const unsigned piece = n > static_cast<std::size_t>(INT_MAX) ? static_cast<unsigned>(INT_MAX)
                                                                     : static_cast<unsigned>(n);
        const int written = ::_write(fd, data, piece);
        if (written <= 0)
            return false;
        data += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::FILE* openFile(const std::wstring& name, const char* mode)
{
    // "N": not inherited, so that no program the application starts holds it.
    std::wstring wideMode;
    if (!decodeToUtf16(mode, std::strlen(mode), "UTF-8", wideMode))
        return nullptr;
    wideMode += L'N';
    return ::_wfopen(name.c_str(), wideMode.c_str());
}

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

bool openDxfOutputFile(std::ofstream& file, const std::wstring& path)
{
    // A NUL would cut the name short and open some other file.
    if (path.empty() || path.find(L'\0') != std::wstring::npos)
        return false;
    file.open(path.c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
    return file.is_open();
}

bool openDxfOutputFile(std::ofstream& file, const char* path)
{
    if (path == nullptr)
        return false;
    std::wstring wide;
    if (!decodeToUtf16(path, std::strlen(path), narrowCodePage(), wide))
        return false;
    return openDxfOutputFile(file, wide);
}

bool ImageFile::open(const std::wstring& name, bool truncate)
{
    close();
    if (name.empty() || name.find(L'\0') != std::wstring::npos)
        return false;
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (truncate ? _O_TRUNC : 0);
    fd_ = ::_wopen(name.c_str(), flags, _S_IREAD | _S_IWRITE);
    return fd_ >= 0;
}

bool ImageFile::replaceContent(const void* data, std::size_t n)
{
    if (fd_ < 0)
        return false;
    // Only a regular file has a length to cut; a device is written as it is.
    struct _stat64 st;
    if (::_fstat64(fd_, &st) != 0)
        return false;
    if ((st.st_mode & _S_IFMT) == _S_IFREG && (::_chsize_s(fd_, 0) != 0 || ::_lseeki64(fd_, 0, SEEK_SET) != 0))
        return false;
    return writeAll(fd_, static_cast<const char*>(data), n);
}

long long ImageFile::length() const
{
    return fd_ < 0 ? -1 : ::_filelengthi64(fd_);
}

bool ImageFile::close()
{
    if (fd_ < 0)
        return true;
    const int result = ::_close(fd_);
    fd_ = -1;
    return result == 0;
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

} // namespace tarntools::platform
