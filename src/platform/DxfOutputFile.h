// Platform layer: creating the files that drawings are written to.
#pragma once

#include <fstream>
#include <string>

namespace tarntools::platform {

// Creates or truncates the file and opens it for writing in text mode: what
// the drawing writers write as TARNTOOLS_TEXT_LINE_END (platform/TextLineEnd.h)
// reaches the file as CR LF (on POSIX, which has no text mode, the stream
// writes bytes as they are and the line end is CR LF itself). The wide form takes UTF-16 units, the
// narrow form text in the process's narrow code page. False when the file
// cannot be created; the stream is then closed.
bool openDxfOutputFile(std::ofstream& file, const std::wstring& path);
bool openDxfOutputFile(std::ofstream& file, const char* path);

} // namespace tarntools::platform
