// Platform layer, POSIX: the XDG configuration folders stand in for the
// registry of machine-wide settings.
#include "platform/Config.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace tarntools::platform {
namespace {

// Looks a setting up in a text file below the first XDG configuration folder. readMachineSetting
// builds the path from machineConfigFolder, lets readSettingText find the raw bytes, then cuts,
// decodes and measures them; a failure at any of these steps returns false and leaves the caller's
// value as it was.
constexpr const char* kConfigDirsVariable = "XDG_CONFIG_DIRS";
constexpr const char* kDefaultConfigFolder = "/etc/xdg";
constexpr char kListSeparator = ':';
constexpr char kAssign = '=';
constexpr const char* kBlanks = " \t";
constexpr const char* kFileExtension = ".conf";
constexpr const char* kValueCharset = "UTF-8";

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string machineConfigFolder()
{
    const char* list = std::getenv(kConfigDirsVariable);
    const std::string dirs = list ? list : "";
    const std::string first = dirs.substr(0, dirs.find(kListSeparator));
    // A list such as :/opt/xdg has an empty first entry, so the default is used, as it is for an
    // unset variable.
    return first.empty() ? kDefaultConfigFolder : first;
}

bool readSettingText(const std::string& file, const std::string& name, std::string& value)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // A file that cannot be opened fails the first getline, so it counts as a missing setting.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first = divides the line: mode = a=b gives the name mode and the value a=b.
        const auto assign = line.find(kAssign);
        if (assign == std::string::npos || trimmed(line.substr(0, assign)) != name)
            continue;
        value = trimmed(line.substr(assign + 1));
        return true;
    }
    return false;
}

} // namespace

bool readMachineSetting(const char* vendor, const char* application, const char* name, std::size_t maxUnits,
                        std::wstring& value)
{
    std::string bytes;
    const std::string file = machineConfigFolder() + "/" + vendor + "/" + application + kFileExtension;
    if (!readSettingText(file, name, bytes))
        return false;
    bytes.erase(std::find(bytes.begin(), bytes.end(), '\0'), bytes.end());
    std::wstring text;
    // Measured after decoding, because maxUnits counts UTF-16 units rather than bytes.
    if (!decodeToUtf16(bytes.data(), bytes.size(), kValueCharset, text) || text.size() > maxUnits)
        return false;
    value = text;
    return true;
}

} // namespace tarntools::platform
