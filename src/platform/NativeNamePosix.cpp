// Platform layer, POSIX: '/' is the separator already.
#include "platform/NativeName.h"

namespace tarntools::platform {

std::wstring nativeSeparators(const std::wstring& name)
{
    return name;
}

const wchar_t* nameSeparators()
{
    return L"/";
}

bool isAbsoluteName(const std::wstring& name)
{
    return !name.empty() && name[0] == L'/';
}

bool splitRoot(const std::wstring& name, std::wstring& root, std::size_t& rest)
{
    // Only the first character counts, so "//a" gives root "/" and rest 1, with "/a" left over. On
    // false, root and rest stay untouched.
    if (name.empty() || name[0] != L'/')
        return false;
    root = L"/";
    rest = 1;
    return true;
}

} // namespace tarntools::platform
