// Platform layer: files, folders, free space and the folders of the process.
#pragma once

#include <string>

namespace tarntools::platform {

// Every name is UTF-16 text (a unit above 0xFFFF counts as its surrogate pair),
// read up to its first NUL. The kernel sees it as UTF-8: surrogate pairs are
// combined, a lone surrogate becomes U+FFFD. Callers with narrow text decode it
// from the narrow code page first. Failures leave errno set.

// The UTF-8 bytes the kernel sees for a name.
std::string kernelName(const std::wstring& name);

// Whether a file or folder of that name exists (read and write rights untested).
bool fileExists(const std::wstring& name);

// Deletes a file; never a folder.
bool deleteFile(const std::wstring& name);

// Renames or moves a file or folder: 0 on success, -1 on failure, which includes
// a target that exists already.
int renameNoReplace(const std::wstring& from, const std::wstring& to);

// Copies a file's content; an existing target is overwritten.
bool copyFile(const std::wstring& from, const std::wstring& to);

// Makes the file exist: created empty when missing, an existing one untouched.
bool createIfMissing(const std::wstring& name);

// Appends the bytes to the file (created when missing) with one write, so that
// lines of several writers do not interleave. True when all bytes were written.
bool appendToFile(const std::wstring& name, const std::string& bytes);

// Creates the folder and its missing parents after dropping "." elements and
// every element followed by "..". True when the folder exists afterwards.
// Never throws.
bool createFolders(const std::wstring& folder);

// Bytes free to the caller and the total size of the file system that holds
// the named file or folder. False when it cannot be queried.
bool freeSpace(const std::wstring& name, unsigned long long& freeBytes, unsigned long long& totalBytes);

// The full name of the running program's file; empty when it cannot be read.
std::wstring executableName();

// The user's data folder: $XDG_DATA_HOME, else $HOME/.local/share; empty when
// neither is set.
std::wstring userDataFolder();

// Makes the folder the process's current directory.
bool changeDirectory(const std::wstring& folder);

// The process's current directory; empty when it cannot be read.
std::wstring currentDirectory();

// The system's message for the last failure (errno).
std::string lastErrorMessage();

} // namespace tarntools::platform
