// Platform layer: the local files and folders of FTP transfers.
#pragma once

#include <cstdio>
#include <string>

namespace tarntools::platform {

// fopen (_wfopen on Windows) of a UTF-16 name (as the system sees it, see
// Files.h) in an fopen mode; null on failure with errno set. No program the
// process starts inherits the stream (close-on-exec; not inheritable).
std::FILE* openFile(const std::wstring& name, const char* mode);

// Creates one folder (no parents; CreateDirectoryW on Windows); false when it
// cannot be created.
bool makeFolder(const std::wstring& folder);

} // namespace tarntools::platform
