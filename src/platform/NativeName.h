// Platform layer: names in the file system's own form.
#pragma once

#include <string>

namespace tarntools::platform {

// A name the library built with '/' separators, in the form this platform's file
// system writes names: unchanged here, where '/' is the separator and a
// backslash an ordinary character (a Windows build turns '/' into backslashes).
std::wstring nativeSeparators(const std::wstring& name);

} // namespace tarntools::platform
