// Platform layer, for the tool: files named as the tool's command line names
// them, in UTF-8 (on Windows the tool reads its arguments wide and hands them
// on as UTF-8, see Console.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tarntools::platform {

// fopen of a UTF-8 name in an fopen mode; null on failure with errno set. POSIX
// gives the system the bytes as they are; Windows opens the name's UTF-16 form
// (_wfopen), so that names beyond the ANSI code page reach the file system
// whole. A name that is not UTF-8 there is refused (EINVAL). No program the
// tool starts inherits the stream.
std::FILE* openFile(const std::string& utf8Name, const char* mode);

// How reading a file that holds secrets went.
enum class PrivateFile { read, cannotOpen, notRegular, notOwn, othersMayAccess, tooLarge };

// Reads the whole of a file that holds secrets (a netrc) into text, without
// ever waiting: only a regular file is read, at most maxBytes long. POSIX
// opens it with O_NONBLOCK, so that a FIFO does not wait for a writer, and
// refuses a file that is not the user's own or that has any permission bit
// for the group or others. Windows reads only a disk file (GetFileType), so
// that NUL or a pipe is refused; who may read a file there is a matter of its
// access-control list, which the user's profile folder keeps private, so
// notOwn and othersMayAccess do not occur. Text is empty unless read.
PrivateFile readPrivateFile(const std::string& utf8Name, std::size_t maxBytes, std::string& text);

} // namespace tarntools::platform
