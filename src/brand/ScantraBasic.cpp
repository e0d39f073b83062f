// Scantra project preparation.
#include <tarntools/brand/ScantraBasic.h>

#include <tarntools/files/FileName.h>

#include "platform/Config.h"
#include "platform/FileAccess.h"
#include "platform/NativeName.h"

#include <algorithm>

namespace {

constexpr const wchar_t* kCopySuffix = L"_scantra";
constexpr const wchar_t* kProjectExtension = L".tarnprj";
constexpr const wchar_t* kSeparator = L"/";
constexpr wchar_t kReplacedByUnderscore[] = {L'.', L' '};
constexpr wchar_t kUnderscore = L'_';

// Where Scantra records its start path: its vendor's and its own name (the
// registry key Software\technet-GmbH\Scantra), and the value's name (the
// letters SV and the numbers 9 and 0).
constexpr const char* kScantraVendor = "technet-GmbH";
constexpr const char* kScantraName = "Scantra";
constexpr const char* kStartPathValue = "SV90";
// The registry value is read into 265 UTF-16 units, its terminating NUL included.
constexpr std::size_t kStartPathMaxUnits = 264;

} // namespace

ScantraBasic::ScantraBasic() = default;

ScantraBasic::ScantraBasic(const ScantraBasic&) = default;

ScantraBasic& ScantraBasic::operator=(const ScantraBasic&) = default;

ScantraBasic::~ScantraBasic() = default;

std::wstring ScantraBasic::Prj4Scantra(const std::wstring& project)
{
    tarnsdll::FileName base(project);
    base.RemovePath();
    base.RemoveExt(kProjectExtension);
    std::wstring name = base.WString();
    for (wchar_t c : kReplacedByUnderscore)
        std::replace(name.begin(), name.end(), c, kUnderscore);

    tarnsdll::FileName folder(project);
    std::wstring result;
    if (folder.RemoveName())
        result = folder.WString() + kSeparator;
    result += name + kCopySuffix + kProjectExtension;
    return tarntools::platform::nativeSeparators(result);
}

std::wstring ScantraBasic::copyPrj4Scantra(const std::wstring& project)
{
    std::wstring target = Prj4Scantra(project);
    if (!tarntools::platform::copyFile(project, target))
        return std::wstring();
    return target;
}

std::wstring ScantraBasic::getScantraStartPath()
{
    std::wstring path;
    if (!tarntools::platform::readMachineSetting(kScantraVendor, kScantraName, kStartPathValue, kStartPathMaxUnits,
                                                 path))
        return std::wstring();
    return path;
}
