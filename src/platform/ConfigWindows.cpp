// Platform layer, Windows: machine-wide settings from the registry.
#include "platform/Config.h"

#include "platform/WindowsApi.h"

#include <algorithm>
#include <vector>

namespace tarntools::platform {
namespace {

// Reads one registry value below HKEY_LOCAL_MACHINE\Software into a buffer of fixed size. OpenKey
// holds the key open for the length of the query and closes it on every return; a missing key, a
// missing value or one too large for the buffer returns false before the caller's value is
// touched.
constexpr const char* kSoftwareKey = "Software\\";

class OpenKey
{
public:
    explicit OpenKey(const std::string& path)
    {
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~OpenKey()
    {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

} // namespace

bool readMachineSetting(const char* vendor, const char* application, const char* name, std::size_t maxUnits,
                        std::wstring& value)
{
    const OpenKey key(std::string(kSoftwareKey) + vendor + "\\" + application);
    if (key.get() == nullptr)
        return false;
    // The names are ASCII: each byte is its own UTF-16 unit.
    const std::string narrowName = name;
    const std::wstring wideName(narrowName.begin(), narrowName.end());
    std::vector<wchar_t> buffer(maxUnits + 1, L'\0');
    // Carries the buffer's size in and the stored size out; data that does not fit gives
    // ERROR_MORE_DATA and so false.
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.get(), wideName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                         &bytes) != ERROR_SUCCESS)
        return false;
    // Registry text need not end in a NUL, so the search stops at the stored size: 7 bytes give 3
    // whole units.
    const auto end = buffer.begin() +
                     static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes / sizeof(wchar_t), buffer.size()));
    value.assign(buffer.begin(), std::find(buffer.begin(), end, L'\0'));
    return true;
}

} // namespace tarntools::platform
