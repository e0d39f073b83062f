// Platform layer: stdio streams opened by UTF-16 names, the stand-in for
// _wfopen in the two modes the XML documents use; the reader also opens the
// local file of an upload, and serves any reader that must refuse non-regular files.
#pragma once

#include <cstdio>

namespace tarntools::platform {

// Opens an existing regular file for reading, bytes untranslated ("rb").
// Folders, devices, pipes and other non-regular files are refused (null, errno
// set), so a reader never blocks on them or takes a folder's size for its length.
std::FILE* openRegularFileForReading(const wchar_t* path);

// Creates or truncates a file for writing in text mode ("w"): every LF written
// reaches the file as CR LF (the C runtime's text mode on Windows, a stream of
// the layer's own on POSIX). A write error shows in ferror() and in the result
// of fclose().
std::FILE* createTextFile(const wchar_t* path);

} // namespace tarntools::platform
