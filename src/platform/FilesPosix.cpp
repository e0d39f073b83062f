// Platform layer, POSIX: files, folders, free space and the process's folders.
#include "platform/Files.h"
#include "platform/PosixIo.h"

#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace tarntools::platform {
namespace {

const char* const kUtf8 = "UTF-8";
const char* const kSelfExe = "/proc/self/exe";
const char* const kDataHomeVariable = "XDG_DATA_HOME";
const char* const kHomeVariable = "HOME";
const char* const kDataHomeBelowHome = "/.local/share";
const char* const kCurrentFolder = ".";
const char* const kRootFolder = "/";
// The name a copy is written under before it replaces its target (mkostemp's pattern).
const char* const kCopySuffix = ".part-XXXXXX";
constexpr mode_t kPermissionBits = 07777;

std::wstring fromKernel(const std::string& bytes)
{
    std::wstring out;
    if (!decodeToUtf16(bytes.data(), bytes.size(), kUtf8, out))
        out.clear();
    return out;
}

// Closes a descriptor on every way out, keeping the errno of the failure that
// matters to the caller.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Closes now; false when closing reported a failure (the data may be lost).
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace

std::string kernelName(const std::wstring& name)
{
    std::string out;
    if (!encodeFromUtf16(name.c_str(), std::wcslen(name.c_str()), kUtf8, out))
        out.clear();
    return out;
}

bool fileExists(const std::wstring& name)
{
    return ::access(kernelName(name).c_str(), F_OK) == 0;
}

bool deleteFile(const std::wstring& name)
{
    return ::unlink(kernelName(name).c_str()) == 0;
}

int renameNoReplace(const std::wstring& from, const std::wstring& to)
{
    const std::string source = kernelName(from), target = kernelName(to);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing
    // target, as the rename must.
    if (::link(source.c_str(), target.c_str()) != 0)
        return -1;
    if (::unlink(source.c_str()) != 0) {
        const int saved = errno;
        ::unlink(target.c_str());
        errno = saved;
        return -1;
    }
    return 0;
}

bool copyFile(const std::wstring& from, const std::wstring& to)
{
    const std::string target = kernelName(to);
    struct stat source;
    Descriptor in(posix::openRegular(kernelName(from).c_str(), O_RDONLY, 0, &source));
    if (!in.ok())
        return false;
    // Writing over the source itself (a link to it under the target's name)
    // would cut it to nothing; an existing target must be a regular file.
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0) {
        if (existing.st_dev == source.st_dev && existing.st_ino == source.st_ino) {
            errno = EINVAL;
            return false;
        }
        if (!S_ISREG(existing.st_mode)) {
            errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
            return false;
        }
    }
    // The copy goes to a new name beside the target and replaces it only when
    // complete, so a failed copy leaves an existing target as it was.
    std::string temporary = target + kCopySuffix;
    Descriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!out.ok())
        return false;
    std::vector<char> buffer(1 << 16);
    bool copied = ::fchmod(out.get(), source.st_mode & kPermissionBits) == 0;
    while (copied) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = posix::writeAll(out.get(), buffer.data(), static_cast<std::size_t>(got));
    }
    copied = out.close() && copied && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!copied) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
    }
    return copied;
}

bool createIfMissing(const std::wstring& name)
{
    Descriptor fd(posix::openRegular(kernelName(name).c_str(), O_WRONLY | O_CREAT | O_APPEND));
    return fd.ok() && fd.close();
}

bool shortName(const std::wstring& name, std::size_t, std::wstring& result)
{
    if (!fileExists(name))
        return false;
    result = name;
    return true;
}

bool appendToFile(const std::wstring& name, const std::string& bytes)
{
    // A FIFO without a reader would block the writer for ever.
    Descriptor fd(posix::openRegular(kernelName(name).c_str(), O_WRONLY | O_APPEND | O_CREAT));
    if (!fd.ok())
        return false;
    ssize_t written;
    do
        written = ::write(fd.get(), bytes.data(), bytes.size());
    while (written < 0 && errno == EINTR);
    const bool whole = written == static_cast<ssize_t>(bytes.size());
    return fd.close() && whole;
}

bool createFolders(const std::wstring& folder)
{
    try {
        const std::filesystem::path path = std::filesystem::path(kernelName(folder)).lexically_normal();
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
    // A file about to be written does not exist yet: what counts is the file
    // system of the nearest folder above it that does.
    std::string path = kernelName(name);
    struct statvfs info;
    while (::statvfs(path.c_str(), &info) != 0) {
        if ((errno != ENOENT && errno != ENOTDIR) || path.empty() || path == kCurrentFolder || path == kRootFolder)
            return false;
        const std::size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? kCurrentFolder : path.substr(0, std::max<std::size_t>(slash, 1));
    }
    freeBytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    totalBytes = static_cast<unsigned long long>(info.f_blocks) * info.f_frsize;
    return true;
}

std::wstring executableName()
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(kSelfExe, buffer.data(), buffer.size());
        if (n < 0)
            return std::wstring();
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return fromKernel(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring userDataFolder()
{
    // The XDG rules: a relative $XDG_DATA_HOME is invalid and ignored.
    const char* dataHome = std::getenv(kDataHomeVariable);
    if (dataHome != nullptr && *dataHome == '/')
        return fromKernel(dataHome);
    const char* home = std::getenv(kHomeVariable);
    if (home == nullptr || *home == '\0')
        return std::wstring();
    // HOME=/ must not give "//.local/share", which names a network share.
    std::string folder = home;
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return fromKernel(folder + kDataHomeBelowHome);
}

bool changeDirectory(const std::wstring& folder)
{
    return ::chdir(kernelName(folder).c_str()) == 0;
}

std::wstring currentDirectory()
{
    std::string buffer(256, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return fromKernel(buffer);
}

std::string lastErrorMessage()
{
    char buffer[256];
    return ::strerror_r(errno, buffer, sizeof buffer);
}

} // namespace tarntools::platform
