// Platform layer: the local files and folders of FTP transfers.
#pragma once

#include <cstdio>
#include <string>

namespace tarntools::platform {

// fopen of a UTF-16 name (as the kernel sees it, see Files.h) in an fopen
// mode; null on failure with errno set. The stream is close-on-exec.
std::FILE* openFile(const std::wstring& name, const char* mode);

// Creates one folder (no parents); false when it cannot be created.
bool makeFolder(const std::wstring& folder);

} // namespace tarntools::platform
