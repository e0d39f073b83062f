// Platform layer, for the tool: its local files, named in UTF-8 as its command
// line names them (on Windows the tool reads its arguments wide and hands them
// on as UTF-8, see ToolProcess.h), and where its configuration file is. No
// program the tool starts inherits a file opened here. Its part files are
// opened by PartFile.h, which the library shares.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace tarntools::platform {

// fopen of a UTF-8 name in an fopen mode; null on failure with errno set. POSIX
// gives the system the bytes as they are; Windows opens the name's UTF-16 form
// (_wfopen), so that names beyond the ANSI code page reach the file system
// whole. A name that is not UTF-8 there is refused (EINVAL).
std::FILE* openFile(const std::string& utf8Name, const char* mode);

// Opens an existing regular file of a UTF-8 name for reading, bytes
// untranslated. A folder, a FIFO, a device is refused at once and never waited
// for; null with errno set (ENOENT when the file is missing).
std::FILE* openRegularFile(const std::string& utf8Name);

// The tool's own configuration file, in UTF-8: POSIX
// $XDG_CONFIG_HOME/tarntool/config when that variable names an absolute
// folder, else $HOME/.config/tarntool/config (XDG base directories); Windows
// %APPDATA%\tarntool\config. Empty when the variable it needs is not set.
std::string userConfigFile();

// What a name is, a symbolic link followed to what it names.
enum class FileKind {
    missing, // nothing of that name, or a link to nothing
    regular,
    folder,
    device // a device, FIFO or socket (on Windows a character device or pipe, NUL among them)
};
FileKind fileKind(const std::string& utf8Name);

// Opens an existing device or FIFO for writing in binary mode, neither creating
// nor truncating anything. A FIFO that no one reads yet is refused (ENXIO)
// rather than waited for; a regular file or folder is refused (EINVAL).
std::FILE* openDeviceForWriting(const std::string& utf8Name);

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

// The names the user's netrc file has in the home folder, in the order they
// are looked for: ".netrc" on POSIX, as ftp(1) reads it; ".netrc", then
// "_netrc" on Windows, as curl looks for them there.
const std::vector<std::string>& netrcNames();

} // namespace tarntools::platform
