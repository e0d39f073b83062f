// The rules a name from a server must meet before it becomes a local name:
// a table of the faults' texts and one of the Windows device names.
#include <tarntools/files/RemoteName.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace tarnsdll {
namespace {

constexpr struct {
    NameFault fault;
    const char* text;
} kFaultTexts[] = {
    {NameFault::None, "the name is safe"},
    {NameFault::Empty, "the name is empty"},
    {NameFault::Dot, "the name is \".\""},
    {NameFault::DotDot, "the name is \"..\""},
    {NameFault::Absolute, "the name is absolute"},
    {NameFault::Separator, "the name holds a separator"},
    {NameFault::Nul, "the name holds a NUL byte"},
    {NameFault::DeviceName, "the name is a Windows device name"},
    {NameFault::TrailingDotOrBlank, "the name ends with a dot or a blank"},
    {NameFault::ForbiddenCharacter, "the name holds a character Windows forbids"},
    {NameFault::TooLong, "the name is too long"},
};

// Windows opens a device for these names whatever their extension and case;
// the superscript digits (UTF-8 of U+00B9, U+00B2, U+00B3) count as digits there.
constexpr const char* kDeviceNames[] = {
    "CON",         "PRN",         "AUX",         "NUL",         "CONIN$",      "CONOUT$",     "COM1", "COM2",
    "COM3",        "COM4",        "COM5",        "COM6",        "COM7",        "COM8",        "COM9", "LPT1",
    "LPT2",        "LPT3",        "LPT4",        "LPT5",        "LPT6",        "LPT7",        "LPT8", "LPT9",
    "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3",
};

constexpr std::string_view kWindowsForbidden = "<>:\"|?*";

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// The part Windows compares with the device names: up to the first dot, with
// the blanks before it dropped ("nul .txt" is NUL).
bool isDeviceName(std::string_view name)
{
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    return std::any_of(std::begin(kDeviceNames), std::end(kDeviceNames),
                       [stem](const char* device) { return equalsIgnoringAsciiCase(stem, device); });
}

// UTF-16 units of UTF-8 text: one for each character, two for those past
// U+FFFF (a four-byte sequence); a byte that is not UTF-8 counts as one.
std::size_t utf16Length(std::string_view name)
{
    std::size_t units = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

bool startsWithDrive(std::string_view name)
{
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

} // namespace

bool RemoteName::WindowsRules(NameRules rules)
{
#ifdef _WIN32
    return rules != NameRules::Posix;
#else
    return rules == NameRules::Windows;
#endif
}

NameFault RemoteName::CheckName(const std::string& name, NameRules rules)
{
    const bool windows = RemoteName::WindowsRules(rules);
    if (name.empty())
        return NameFault::Empty;
    if (name.find('\0') != std::string::npos)
        return NameFault::Nul;
    if (name == ".")
        return NameFault::Dot;
    if (name == "..")
        return NameFault::DotDot;
    if (isSeparator(name.front()) || (windows && startsWithDrive(name)))
        return NameFault::Absolute;
    if (std::any_of(name.begin(), name.end(), isSeparator))
        return NameFault::Separator;
    if ((windows ? utf16Length(name) : name.size()) > kMaxNameLength)
        return NameFault::TooLong;
    if (!windows)
        return NameFault::None;
    if (std::any_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || kWindowsForbidden.find(c) != std::string_view::npos;
        }))
        return NameFault::ForbiddenCharacter;
    if (name.back() == '.' || name.back() == ' ')
        return NameFault::TrailingDotOrBlank;
    if (isDeviceName(name))
        return NameFault::DeviceName;
    return NameFault::None;
}

NameFault RemoteName::CheckPath(const std::string& path, NameRules rules, std::size_t* position)
{
    if (position)
        *position = 0;
    if (path.empty())
        return NameFault::Empty;
    if (isSeparator(path.front()) || (RemoteName::WindowsRules(rules) && startsWithDrive(path)))
        return NameFault::Absolute;
    if (path.size() > kMaxPathBytes)
        return NameFault::TooLong;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const NameFault fault = CheckName(path.substr(begin, end - begin), rules);
        if (fault != NameFault::None) {
            if (position)
                *position = begin;
            return fault;
        }
        if (end == path.size())
            return NameFault::None;
        begin = end + 1;
    }
}

const char* RemoteName::Describe(NameFault fault)
{
    for (const auto& entry : kFaultTexts)
        if (entry.fault == fault)
            return entry.text;
    return "the name is refused";
}

} // namespace tarnsdll
