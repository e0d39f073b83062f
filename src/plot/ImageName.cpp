// The file names plots are saved under.
#include "plot/ImageName.h"

#include <string>

namespace tarntools::plot {
namespace {

// Cuts a file name at the extension of its last path element, if it has one, and appends the
// wanted ending.
constexpr wchar_t kSeparator = L'/';
constexpr wchar_t kExtensionMark = L'.';

} // namespace

tarnsdll::FileName withEnding(const tarnsdll::FileName& name, const wchar_t* ending)
{
    std::wstring text = name.WString();
    const std::size_t slash = text.rfind(kSeparator);
    const std::size_t element = slash == std::wstring::npos ? 0 : slash + 1;
    const std::size_t dot = text.rfind(kExtensionMark);
    // For "a.b/c.png" element is 4 and dot is 5, so "a.b/c" remains.
    if (dot != std::wstring::npos && dot > element)
        text.resize(dot);
    return tarnsdll::FileName(text + ending);
}

} // namespace tarntools::plot
