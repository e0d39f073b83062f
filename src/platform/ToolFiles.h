// Platform layer, for the tool: files named as the tool's command line names
// them, in UTF-8 (on Windows the tool reads its arguments wide and hands them
// on as UTF-8, see Console.h), and where its configuration file is.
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

// Opens an existing regular file of a UTF-8 name for reading, bytes
// untranslated. A folder, a FIFO, a device is refused at once and never waited
// for; null with errno set (ENOENT when the file is missing).
std::FILE* openRegularFile(const std::string& utf8Name);

// The tool's own configuration file, in UTF-8: POSIX
// $XDG_CONFIG_HOME/tarntool/config when that variable names an absolute
// folder, else $HOME/.config/tarntool/config (XDG base directories); Windows
// %APPDATA%\tarntool\config. Empty when the variable it needs is not set.
std::string userConfigFile();

} // namespace tarntools::platform
