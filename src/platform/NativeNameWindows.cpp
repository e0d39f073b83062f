// Platform layer, Windows: names are written with backslashes; drive letters
// are real.
#include "platform/NativeName.h"

#include <algorithm>

namespace tarntools::platform {

namespace {

bool isSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

// Only the ASCII letters count, and the length is tested first, so a name of one character is
// never indexed past its end.
bool startsWithDrive(const std::wstring& name)
{
    return name.size() >= 2 && name[1] == L':' &&
           ((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'a' && name[0] <= L'z'));
}

} // namespace

std::wstring nativeSeparators(const std::wstring& name)
{
    std::wstring native = name;
    std::replace(native.begin(), native.end(), L'/', L'\\');
    return native;
}

const wchar_t* nameSeparators()
{
    return L"\\/";
}

bool isAbsoluteName(const std::wstring& name)
{
    // A drive alone is not enough: "C:x" depends on the drive's current directory and is relative
    // here, while "C:/x" and "//host/share" are absolute.
    return (startsWithDrive(name) && name.size() > 2 && isSeparator(name[2])) ||
           (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1]));
}

bool splitRoot(const std::wstring& name, std::wstring& root, std::size_t& rest)
{
    if (!startsWithDrive(name))
        return false;
    root = name.substr(0, 2) + L"\\";
    // "C:\\x" gives 3 and "C:x" gives 2, so in both cases the rest is "x" under the root "C:\\".
    rest = name.size() > 2 && isSeparator(name[2]) ? 3 : 2;
    return true;
}

} // namespace tarntools::platform
