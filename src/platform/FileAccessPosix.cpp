// Platform layer, POSIX: files opened by open(2) with O_CLOEXEC (fopen's "e"),
// regular files checked by fstat, a text-mode writer by fopencookie that turns
// LF into CR LF, copies by mkostemp and rename.
#include "platform/FileAccess.h"
#include "platform/PosixIo.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarntools::platform {
namespace {

// The name a copy is written under before it replaces its target (mkostemp's pattern).
const char* const kCopySuffix = ".part-XXXXXX";
constexpr mode_t kPermissionBits = 07777;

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

// The cookie of a text-mode stream: its descriptor.
ssize_t textWrite(void* cookie, const char* buf, std::size_t size)
{
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
    std::string translated;
    translated.reserve(size + size / 16 + 2);
    for (std::size_t i = 0; i < size; ++i) {
        if (buf[i] == '\n')
            translated.push_back('\r');
        translated.push_back(buf[i]);
    }
    // A short count tells stdio that the write failed.
    return posix::writeAll(fd, translated.data(), translated.size()) ? static_cast<ssize_t>(size) : 0;
}

int textClose(void* cookie)
{
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
    return ::close(fd) == 0 ? 0 : EOF;
}

bool openByKernelName(std::ofstream& file, const std::string& name)
{
    // A NUL would cut the name short and open some other file.
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    file.open(name, std::ios::out | std::ios::binary | std::ios::trunc);
    return file.is_open();
}

} // namespace

std::FILE* openFile(const std::wstring& name, const char* mode)
{
    // "e": close-on-exec, so that no program the application starts inherits it.
    const std::string closeOnExec = std::string(mode) + "e";
    return std::fopen(kernelName(name).c_str(), closeOnExec.c_str());
}

std::FILE* openRegularFileForReading(const wchar_t* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = posix::openRegular(kernelName(path).c_str(), O_RDONLY);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

std::FILE* createTextFile(const wchar_t* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string name = kernelName(path);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    const cookie_io_functions_t functions = {nullptr, textWrite, nullptr, textClose};
    std::FILE* file = ::fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "w", functions);
    if (file == nullptr) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

bool openDxfOutputFile(std::ofstream& file, const std::wstring& path)
{
    std::string name;
    if (!encodeFromUtf16(path.data(), path.size(), "UTF-8", name))
        return false;
    return openByKernelName(file, name);
}

bool openDxfOutputFile(std::ofstream& file, const char* path)
{
    if (path == nullptr)
        return false;
    if (narrowCodePageIsUtf8())
        return openByKernelName(file, path);
    std::wstring wide;
    if (!decodeToUtf16(path, std::strlen(path), narrowCodePage(), wide))
        return false;
    return openDxfOutputFile(file, wide);
}

bool ImageFile::open(const std::wstring& name, bool truncate)
{
    close();
    std::string kernel;
    if (!encodeFromUtf16(name.data(), name.size(), "UTF-8", kernel) || kernel.empty() ||
        kernel.find('\0') != std::string::npos)
        return false;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    do
        fd_ = ::open(kernel.c_str(), flags, 0666);
    while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
}

bool ImageFile::replaceContent(const void* data, std::size_t n)
{
    if (fd_ < 0)
        return false;
    // Only a regular file has a length to cut; a device or pipe is written as it is.
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        return false;
    if (S_ISREG(st.st_mode) && (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0))
        return false;
    return posix::writeAll(fd_, static_cast<const char*>(data), n);
}

long long ImageFile::length() const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

bool ImageFile::close()
{
    if (fd_ < 0)
        return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 || errno == EINTR;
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

} // namespace tarntools::platform
