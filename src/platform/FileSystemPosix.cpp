// Platform layer, POSIX: names (UTF-8 to the kernel), access, renameat2, unlink,
// mkdir, statvfs, readlink of /proc/self/exe, getcwd and chdir.
#include "platform/FileSystem.h"

#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tarntools::platform {
namespace {

const char* const kUtf8 = "UTF-8";
const char* const kSelfExe = "/proc/self/exe";
const char* const kDataHomeVariable = "XDG_DATA_HOME";
const char* const kHomeVariable = "HOME";
const char* const kDataHomeBelowHome = "/.local/share";
const char* const kCurrentFolder = ".";
const char* const kRootFolder = "/";

std::wstring fromKernel(const std::string& bytes)
{
    std::wstring out;
    if (!decodeToUtf16(bytes.data(), bytes.size(), kUtf8, out))
        out.clear();
    return out;
}

} // namespace

std::string kernelName(const std::wstring& name)
{
    std::string out;
    if (!encodeFromUtf16(name.c_str(), std::wcslen(name.c_str()), kUtf8, out))
        out.clear();
    return out;
}

std::filesystem::path fileSystemPath(const std::wstring& name)
{
    return std::filesystem::path(kernelName(name));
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

int renameReplacing(const std::wstring& from, const std::wstring& to)
{
    const std::string target = kernelName(to);
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    return ::rename(kernelName(from).c_str(), target.c_str());
}

bool removeFolder(const std::wstring& folder)
{
    return ::rmdir(kernelName(folder).c_str()) == 0;
}

bool listFolder(const std::wstring& folder, std::vector<FolderEntry>& entries)
{
    DIR* dir = ::opendir(kernelName(folder).c_str());
    if (dir == nullptr)
        return false;
    const int dirFd = ::dirfd(dir);
    bool ok = true;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        FolderEntry item;
        item.name = fromKernel(name);
        // A name that is not UTF-8 has no wide form: it comes as an empty
        // name of the kind other, so that the caller reports it.
        if (item.name.empty() || ::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            entries.push_back(item);
            continue;
        }
        if (S_ISREG(info.st_mode)) {
            item.kind = FolderEntry::Kind::file;
            item.size = static_cast<long long>(info.st_size);
        } else if (S_ISDIR(info.st_mode)) {
            item.kind = FolderEntry::Kind::folder;
        } else if (S_ISLNK(info.st_mode)) {
            item.kind = FolderEntry::Kind::link;
        }
        item.modified = info.st_mtime;
        entries.push_back(item);
    }
    ::closedir(dir);
    return ok;
}

bool followLink(const std::wstring& name, FolderEntry& target, std::wstring& real)
{
    const std::string kernel = kernelName(name);
    struct stat info {};
    if (::stat(kernel.c_str(), &info) != 0)
        return false;
    char* resolved = ::realpath(kernel.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    real = fromKernel(resolved);
    std::free(resolved);
    target.kind = S_ISREG(info.st_mode)   ? FolderEntry::Kind::file
                  : S_ISDIR(info.st_mode) ? FolderEntry::Kind::folder
                                          : FolderEntry::Kind::other;
    target.size = target.kind == FolderEntry::Kind::file ? static_cast<long long>(info.st_size) : -1;
    target.modified = info.st_mtime;
    return !real.empty();
}

bool setModificationTime(const std::wstring& name, std::int64_t utcSeconds)
{
    struct timespec times[2] = {};
    times[0].tv_sec = utcSeconds;
    times[1].tv_sec = utcSeconds;
    return ::utimensat(AT_FDCWD, kernelName(name).c_str(), times, 0) == 0;
}

bool shortName(const std::wstring& name, std::size_t, std::wstring& result)
{
    if (!fileExists(name))
        return false;
    result = name;
    return true;
}

bool makeFolder(const std::wstring& folder)
{
    return ::mkdir(kernelName(folder).c_str(), 0777) == 0;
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
