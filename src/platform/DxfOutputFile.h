// Platform layer: creating the files that drawings are written to.
#pragma once

#include <fstream>
#include <string>

namespace tarntools::platform {

// Creates or truncates the file and opens it for writing in binary mode: the
// bytes the drawing writers write reach the file as they are, their line end
// CR LF (platform/TextLineEnd.h) included. The wide form takes UTF-16 units,
// the narrow form text in the process's narrow code page. False when the file
// cannot be created; the stream is then closed.
bool openDxfOutputFile(std::ofstream& file, const std::wstring& path);
bool openDxfOutputFile(std::ofstream& file, const char* path);

} // namespace tarntools::platform
