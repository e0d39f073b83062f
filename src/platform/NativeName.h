// Platform layer: names in the file system's own form.
#pragma once

#include <cstddef>
#include <string>

namespace tarntools::platform {

// A name the library built with '/' separators, in the form this platform's file
// system writes names: unchanged on POSIX, where '/' is the separator and a
// backslash an ordinary character; with backslashes on Windows.
std::wstring nativeSeparators(const std::wstring& name);

// The characters that separate the elements of a name: "/" on POSIX, "\\/" on
// Windows.
const wchar_t* nameSeparators();

// Whether the name is absolute, naming the same file whatever the current
// directory: on POSIX it starts with '/'; on Windows with a drive letter, a
// colon and a separator, or with two separators (a UNC name).
bool isAbsoluteName(const std::wstring& name);

// The root folder that an absolute name starts from, and the index where the
// rest of the name begins: on POSIX "/" for a name that starts with '/'; on
// Windows the root of the drive ("C:\\") for a name that starts with a drive
// letter and a colon. False when the name has no such root (a relative name,
// and on Windows a UNC name).
bool splitRoot(const std::wstring& name, std::wstring& root, std::size_t& rest);

} // namespace tarntools::platform
