// Text conversion between the narrow code page, UTF-8 and UTF-16.
#pragma once

#include <tarntools/Export.h>

#include <string>

namespace tarnsdll {

// Library-wide text conventions:
//  - narrow text (std::string, const char*) is in the process's narrow code page
//    unless a function's name says UTF-8;
//  - wide text (std::wstring, const wchar_t*) holds UTF-16 code units, one per
//    wchar_t. A wchar_t above 0xFFFF is taken as the surrogate pair it stands for.
//
// Every conversion writes into the destination passed by reference and returns
// that destination. None throws for bad input; running out of memory raises
// std::bad_alloc. Stateless apart from the code-page setting: callable from any thread
// while nobody changes the code page.
class TARNTOOLS_API TarnConvert
{
public:
    TarnConvert() = delete;

    // Narrow code page -> UTF-16. Null or empty source: empty result. Bytes the
    // code page cannot decode become U+FFFD.
    static std::wstring& CP_to_UTF16(const char* src, std::wstring& dst);

    // UTF-16 -> narrow code page. Characters the code page lacks become its
    // default character ('?'; U+FFFD when the code page is UTF-8).
    static std::string& UTF16_to_CP(const wchar_t* src, std::string& dst);

    // Narrow code page -> UTF-8: a plain copy when the code page is UTF-8.
    // A null source leaves dst exactly as it was.
    static std::string& CP_to_UTF8(const char* src, std::string& dst);

    // UTF-8 -> narrow code page (through UTF-16). Invalid UTF-8 becomes U+FFFD
    // before the second step. Null or empty source: empty result.
    static std::string& UTF8_to_CP(const char* src, std::string& dst);

    // The library's own encoder: each UTF-16 unit of the whole string (embedded
    // NULs included) becomes one, two or three bytes by itself, so a surrogate
    // pair becomes two three-byte sequences.
    static std::string& UTF16_to_UTF8(const std::wstring& src, std::string& dst);

    // The library's own lenient decoder of the whole string: a stray or cut
    // sequence becomes one blank, a four-byte sequence the low 16 bits of its
    // code point. Never fails.
    static std::wstring& UTF8_to_UTF16(const std::string& src, std::wstring& dst);

    // The narrow code page, by name: on Windows a code page such as "CP1252" or
    // "UTF-8", by default the process's ANSI code page; elsewhere an iconv name,
    // by default the codeset of the C library's current locale, with the plain
    // C locale's ASCII read as UTF-8. SetCodePage returns false, and changes
    // nothing, for a name the system cannot convert with.
    static bool SetCodePage(const char* name);
    static const char* CodePage();
};

} // namespace tarnsdll
