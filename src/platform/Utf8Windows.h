// Platform layer, Windows only: UTF-8 to and from UTF-16, for the services
// whose callers speak UTF-8 whatever the process's code page is (the tool's
// file names, arguments, environment and helper programs).
#pragma once

#include "platform/WindowsApi.h"

#include <string>

namespace tarntools::platform {

// False for bytes that are not UTF-8: a name must not reach the system
// changed into another one.
inline bool utf8ToUtf16(const std::string& text, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0], length) == length;
}

// NUL-terminated wide text as UTF-8; false when it cannot be converted.
inline bool utf16ToUtf8(const wchar_t* wide, std::string& text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    text.assign(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], bytes, nullptr, nullptr);
    text.pop_back(); // the terminating NUL
    return true;
}

} // namespace tarntools::platform
