// Platform layer, for the tool: files named as the tool's command line names
// them, in UTF-8 (on Windows the tool reads its arguments wide and hands them
// on as UTF-8, see Console.h).
#pragma once

#include <cstdio>
#include <string>

namespace tarntools::platform {

// fopen of a UTF-8 name in an fopen mode; null on failure with errno set. POSIX
// gives the system the bytes as they are; Windows opens the name's UTF-16 form
// (_wfopen), so that names beyond the ANSI code page reach the file system
// whole. A name that is not UTF-8 there is refused (EINVAL). No program the
// tool starts inherits the stream.
std::FILE* openFile(const std::string& utf8Name, const char* mode);

} // namespace tarntools::platform
