// Platform layer: the file system's names, folders and metadata: whether a
// name exists, renaming and deleting, folders, free space, the folders of the
// process. Opening a file and moving its bytes is platform/FileAccess.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarntools::platform {

// Every name is UTF-16 text (a unit above 0xFFFF counts as its surrogate pair),
// read up to its first NUL. Windows sees the wide text itself; a POSIX kernel
// sees it as UTF-8: surrogate pairs are combined, a lone surrogate becomes
// U+FFFD. Callers with narrow text decode it from the narrow code page first.
// Failures leave the system's error set (errno; on Windows GetLastError, and
// errno where a C runtime function failed).

// POSIX only: the UTF-8 bytes the kernel sees for a name.
std::string kernelName(const std::wstring& name);

// The name as the standard file-system library takes it on this system: the
// kernel's bytes on POSIX, the wide text itself on Windows.
std::filesystem::path fileSystemPath(const std::wstring& name);

// Whether a file or folder of that name exists (read and write rights untested).
bool fileExists(const std::wstring& name);

// Deletes a file; never a folder.
bool deleteFile(const std::wstring& name);

// Renames or moves a file or folder: 0 on success, -1 on failure, which includes
// a target that exists already.
int renameNoReplace(const std::wstring& from, const std::wstring& to);

// Renames a file over its target, which is replaced when it exists (a folder
// is never replaced): 0 on success, -1 on failure.
int renameReplacing(const std::wstring& from, const std::wstring& to);

// Deletes an empty folder; false for anything else.
bool removeFolder(const std::wstring& folder);

// One entry of a folder, as listFolder reads it: the link itself, never what
// it names.
struct FolderEntry {
    enum class Kind { file, folder, link, other } kind = Kind::other;
    std::wstring name;
    long long size = -1;        // bytes of a file; -1 for the other kinds
    std::int64_t modified = -1; // seconds since 1970 UTC
};

// The entries of a folder, "." and ".." left out, in the system's order.
// False (entries then incomplete) when the folder cannot be read.
bool listFolder(const std::wstring& folder, std::vector<FolderEntry>& entries);

// What the link name leads to, every link on the way followed: target gets
// its kind (file, folder or other), size and modification time (its name is
// left alone), real the absolute name with no link in it. False, with errno
// set, when it leads nowhere. POSIX: stat and realpath; Windows: a handle
// opened through the reparse points, GetFileInformationByHandle and
// GetFinalPathNameByHandleW.
bool followLink(const std::wstring& name, FolderEntry& target, std::wstring& real);

// Sets a file's modification time, in seconds since 1970 UTC; the access time
// may become the same.
bool setModificationTime(const std::wstring& name, std::int64_t utcSeconds);

// The short (8.3) form of the name of an existing file or folder, when it fits
// into `room` UTF-16 units with its terminating NUL. False when the file is not
// found or its short name does not fit. POSIX file systems have no short names:
// there the result is the name itself whenever the file exists.
bool shortName(const std::wstring& name, std::size_t room, std::wstring& result);

// Creates one folder (no parents); false when it cannot be created.
bool makeFolder(const std::wstring& folder);

// Creates the folder and its missing parents after dropping "." elements and
// every element followed by "..". True when the folder exists afterwards.
// Never throws.
bool createFolders(const std::wstring& folder);

// Bytes free to the caller and the total size of the file system that holds
// the named file or folder; for a name that does not exist yet, that of the
// nearest folder above it that exists (the current folder for a relative name
// without one). False when it cannot be queried.
bool freeSpace(const std::wstring& name, unsigned long long& freeBytes, unsigned long long& totalBytes);

// The full name of the running program's file (/proc/self/exe,
// GetModuleFileNameW); empty when it cannot be read.
std::wstring executableName();

// The user's data folder: on POSIX $XDG_DATA_HOME when it is an absolute name,
// else $HOME/.local/share (joined with one '/'), empty when neither is set; on
// Windows the roaming application-data folder (SHGetFolderPathW with
// CSIDL_APPDATA), empty when the shell cannot name it.
std::wstring userDataFolder();

// Makes the folder the process's current directory.
bool changeDirectory(const std::wstring& folder);

// The process's current directory; empty when it cannot be read.
std::wstring currentDirectory();

// The system's message for the last failure: strerror(errno) on POSIX; on
// Windows FormatMessage of GetLastError in the user's language, in the narrow
// code page, without its line end.
std::string lastErrorMessage();

} // namespace tarntools::platform
