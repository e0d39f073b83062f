// Platform layer, Windows: code pages through MultiByteToWideChar and
// WideCharToMultiByte; the default narrow code page is the process's ANSI code
// page (CP_ACP).
#include "platform/Text.h"

#include "platform/WindowsApi.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarntools::platform {
namespace {

constexpr UINT kNoCodePage = 0;

// An explicit setting as the number of a code page; 0 means "the ANSI code
// page". A plain integer, so that the setting needs no constructor at load.
UINT explicitCodePage = kNoCodePage;

// Names that are no "CP<number>" text, and the code pages they stand for.
struct CodePageName {
    const char* name;
    UINT codePage;
};
const CodePageName kCodePageNames[] = {
    {"UTF-8", CP_UTF8}, {"UTF8", CP_UTF8}, {"ASCII", 20127},  {"US-ASCII", 20127}, {"ANSI_X3.4-1968", 20127},
    {"LATIN1", 28591},  {"KOI8-R", 20866}, {"KOI8-U", 21866}, {"SHIFT_JIS", 932},  {"EUC-JP", 20932},
    {"GBK", 936},       {"BIG5", 950},     {"EUC-KR", 51949},
};
// Prefixes followed by a number: the code page itself, or (ISO-8859-n) the
// part n of ISO 8859, which Windows numbers from 28590.
const char* const kNumberedPrefixes[] = {"CP", "WINDOWS-", "IBM", ""};
const char* const kIsoPrefix = "ISO-8859-";
constexpr UINT kIsoBase = 28590;

bool sameLetters(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The number after prefix (compared ignoring case) when the text is exactly
// that prefix and 1 to 5 digits; 0 otherwise.
UINT numberAfter(const char* text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i])
            return kNoCodePage;
    const char* digits = text + n;
    const std::size_t count = std::strspn(digits, "0123456789");
    if (count == 0 || count > 5 || digits[count] != '\0')
        return kNoCodePage;
    return static_cast<UINT>(std::strtoul(digits, nullptr, 10));
}

// The code page a name stands for, when this system can convert with it.
UINT codePageOf(const char* name)
{
    if (name == nullptr || *name == '\0')
        return kNoCodePage;
    UINT codePage = kNoCodePage;
    for (const CodePageName& entry : kCodePageNames)
        if (sameLetters(name, entry.name))
            codePage = entry.codePage;
    if (codePage == kNoCodePage) {
        const UINT part = numberAfter(name, kIsoPrefix);
        if (part != kNoCodePage)
            codePage = kIsoBase + part;
    }
    for (const char* prefix : kNumberedPrefixes)
        if (codePage == kNoCodePage)
            codePage = numberAfter(name, prefix);
    return codePage != kNoCodePage && IsValidCodePage(codePage) ? codePage : kNoCodePage;
}

UINT currentCodePage()
{
    return explicitCodePage != kNoCodePage ? explicitCodePage : GetACP();
}

} // namespace

bool setNarrowCodePage(const char* name)
{
    const UINT codePage = codePageOf(name);
    if (codePage == kNoCodePage)
        return false;
    explicitCodePage = codePage;
    return true;
}

const char* narrowCodePage()
{
    const UINT codePage = currentCodePage();
    if (codePage == CP_UTF8)
        return "UTF-8";
    // Built per thread, so that the text stays valid while the thread uses it.
    static thread_local char name[16];
    std::snprintf(name, sizeof name, "CP%u", codePage);
    return name;
}

bool narrowCodePageIsUtf8()
{
    return currentCodePage() == CP_UTF8;
}

bool decodeToUtf16(const char* bytes, std::size_t n, const char* charset, std::wstring& out)
{
    const UINT codePage = codePageOf(charset);
    if (codePage == kNoCodePage || n > static_cast<std::size_t>(INT_MAX))
        return false;
    if (n == 0)
        return true;
    // Flags 0: bytes the code page cannot decode become U+FFFD (or the code
    // page's own replacement), never a failure.
    const int length = static_cast<int>(n);
    const int units = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
    if (units <= 0)
        return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(units));
    if (MultiByteToWideChar(codePage, 0, bytes, length, &out[start], units) != units) {
        out.resize(start);
        return false;
    }
    return true;
}

bool encodeFromUtf16(const wchar_t* units, std::size_t n, const char* charset, std::string& out)
{
    const UINT codePage = codePageOf(charset);
    if (codePage == kNoCodePage || n > static_cast<std::size_t>(INT_MAX))
        return false;
    if (n == 0)
        return true;
    // Flags 0 and no default character of our own: characters the code page
    // lacks become its default character ('?' for the Windows code pages),
    // lone surrogates in UTF-8 become U+FFFD.
    const int length = static_cast<int>(n);
    const int bytes = WideCharToMultiByte(codePage, 0, units, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(bytes));
    if (WideCharToMultiByte(codePage, 0, units, length, &out[start], bytes, nullptr, nullptr) != bytes) {
        out.resize(start);
        return false;
    }
    return true;
}

} // namespace tarntools::platform
