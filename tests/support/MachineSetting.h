// Windows tests: the machine-wide registry values the library reads, written
// and removed by the test itself.
#pragma once

#ifdef _WIN32

#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>

#  include <string>

namespace testsupport {

// Writes the text value `name` (ASCII) of HKEY_LOCAL_MACHINE\<key> (the key created
// when missing) as REG_SZ, its terminating NUL included; value may hold NULs.
inline bool writeMachineText(const std::string& key, const char* name, const std::wstring& value)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    // RegSetValueExA would take the data as ANSI text: the wide form keeps it.
    const std::string narrowName = name;
    const std::wstring wideName(narrowName.begin(), narrowName.end());
    const LONG result = RegSetValueExW(handle, wideName.c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}

// Removes the value `name` of HKEY_LOCAL_MACHINE\<key>; true when it is gone.
inline bool removeMachineValue(const std::string& key, const char* name)
{
    HKEY handle = nullptr;
    const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &handle);
    if (opened == ERROR_FILE_NOT_FOUND)
        return true;
    if (opened != ERROR_SUCCESS)
        return false;
    const LONG result = RegDeleteValueA(handle, name);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

} // namespace testsupport

#endif
