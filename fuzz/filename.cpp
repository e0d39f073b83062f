// FileName on any input: Set in its narrow and wide forms, then composition,
// extension and replacement operations. Nothing may crash or hang, and every
// name that Set, Normalize, AddName or InsertPath leaves must be in canonical form.
#include <tarntools/core/TarnConvert.h>
#include <tarntools/files/FileName.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using tarnsdll::FileName;

bool startsWithTwo(const std::wstring& p, wchar_t c)
{
    return p.size() >= 2 && p[0] == c && p[1] == c;
}

// Backslashes only as the two first units of a network name; no leading "//";
// no "/./"; a "//" only when the first one sits at index 1; and normalising
// again changes nothing.
void requireCanonical(const FileName& name)
{
    const std::wstring& p = name.WString();
    for (std::size_t i = startsWithTwo(p, L'\\') ? 2 : 0; i < p.size(); ++i)
        if (p[i] == L'\\')
            std::abort();
    if (startsWithTwo(p, L'/') || p.find(L"/./") != std::wstring::npos)
        std::abort();
    const std::size_t doubled = p.find(L"//");
    if (doubled != std::wstring::npos && doubled != 1)
        std::abort();
    for (wchar_t u : p)
        if (static_cast<unsigned long>(u) > 0xFFFF)
            std::abort();
    FileName again;
    again = p;
    again.Normalize();
    if (again.WString() != p || FileName(name).WString() != p)
        std::abort();
}

// Two-byte units, lone surrogates included.
std::wstring asUnits(const std::string& bytes)
{
    std::wstring out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
}

// Three-byte values: many lie above 0xFFFF, some beyond Unicode.
std::wstring asValues(const std::string& bytes)
{
    std::wstring out;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                           (static_cast<unsigned char>(bytes[i + 2]) << 16)));
    return out;
}

// The first half of a text, to replace by or with.
std::string first(const std::string& text)
{
    return text.substr(0, text.size() / 2);
}

void compose(const FileName& start, const std::string& argument)
{
    std::wstring wide;
    tarnsdll::TarnConvert::UTF8_to_UTF16(argument, wide);

    FileName f = start;
    f.AddPath(wide);
    f = start;
    f.AddPath(argument);
    f = start;
    f.AddName(wide);
    requireCanonical(f);
    f = start;
    f.InsertPath(wide);
    requireCanonical(f);
    f = start;
    f.InsertPath(argument.c_str());
    requireCanonical(f);
    f = start;
    f.RelPath(wide);
    f += wide;
    f += argument.c_str();
    f = start;
    f.RemoveName();
    f = start;
    f.RemovePath();
    f.trim();

    f = start;
    f.getExtW();
    f.getExtC();
    f.RemoveExt();
    f = start;
    f.RemoveExt(wide);
    f = start;
    std::wstring ext;
    f.RemoveExtFull(ext);
    f = start;
    f.ReplaceExt(wide);
    f = start;
    f.AddExt(argument);
    f = start;
    f.AddExt(wide.c_str());
    f = start;
    f.endsWith(wide);
    FileName::endsWith(start.WString(), argument);

    // Replace ends whatever the texts: the argument by the name, and back.
    f = start;
    f.Replace(wide, start.WString());
    f.Replace(start.WString(), wide);
    f.Replace(argument, first(argument));

    f = start;
    f.HasDrive();
    f.IsAbs();
    f.GetDrive();
    f.SetDrive(wide.c_str(), argument.size() % 2 == 0);
    f = start;
    f.SetDrive(argument.c_str(), true);
    f.makeLower();
    (void)(f == start);
    (void)(f == wide);
    f.icmp(wide.c_str());
    f.icmp(argument.c_str());
    f.c_str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    // An odd first byte reads the narrow forms in a single-byte code page.
    tarnsdll::TarnConvert::SetCodePage(size > 0 && (data[0] & 1) ? "CP1252" : "UTF-8");

    FileName name;
    name.Set(input.c_str());
    requireCanonical(name);
    name.Set(input);
    requireCanonical(name);
    name.Set(asUnits(input));
    requireCanonical(name);
    name.Set(asValues(input));
    requireCanonical(name);
    requireCanonical(FileName(input));

    FileName raw;
    raw = asUnits(input);
    raw.slash();
    raw.Normalize();
    requireCanonical(raw);

    // A '|' splits the input into a name and an argument of the operations.
    const std::size_t bar = input.find('|');
    const std::string first = input.substr(0, bar);
    const std::string second = bar == std::string::npos ? std::string() : input.substr(bar + 1);
    FileName start;
    start.Set(first);
    compose(start, second);
    FileName rawStart;
    rawStart = asUnits(first);
    compose(rawStart, second);
    return 0;
}
