// Platform layer, POSIX: narrow character sets through iconv.
#include "platform/Text.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>
#include <type_traits>

namespace tarntools::platform {
namespace {

// An explicit setting; empty means "follow the C library's locale". A plain
// array, so that the setting needs no constructor and no destructor at load.
char explicitCodePage[64];

// The byte order is named so that iconv neither writes nor expects a byte order mark, and so that
// it matches appendUnitsLE and putUnitLE on any host.
const char* const kUtf16 = "UTF-16LE";

bool isUtf8Name(const char* name)
{
    return strcasecmp(name, "UTF-8") == 0 || strcasecmp(name, "UTF8") == 0;
}

// Owns one iconv descriptor for the length of a conversion.
class Converter
{
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Joins byte pairs, low byte first: E4 00 gives 0x00E4. The casts to unsigned char keep bytes from
// 0x80 up from being sign-extended into the other half. A surrogate pair stays two elements of
// out, even where wchar_t could hold the whole character.
void appendUnitsLE(const char* bytes, std::size_t n, std::wstring& out)
{
    for (std::size_t i = 0; i + 1 < n; i += 2)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
}

void putUnitLE(std::string& buf, unsigned unit)
{
    buf.push_back(static_cast<char>(unit & 0xFF));
    buf.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

} // namespace

bool setNarrowCodePage(const char* name)
{
    // At most 63 characters pass, which leaves room for the NUL that strcpy writes below.
    if (name == nullptr || *name == '\0' || std::strlen(name) >= sizeof explicitCodePage)
        return false;
    // Both directions are tried before anything is stored, because decoding and encoding each open
    // their own and a set may offer only one.
    Converter in(kUtf16, name), out(name, kUtf16);
    if (!in.ok() || !out.ok())
        return false;
    std::strcpy(explicitCodePage, name);
    return true;
}

const char* narrowCodePage()
{
    if (explicitCodePage[0] != '\0')
        return explicitCodePage;
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || *codeset == '\0' || strcasecmp(codeset, "ANSI_X3.4-1968") == 0 ||
        strcasecmp(codeset, "ASCII") == 0 || isUtf8Name(codeset))
        return "UTF-8";
    // nl_langinfo's text may change with the next setlocale; keep our own copy.
    static thread_local char current[64];
    // strncpy adds no NUL when the name fills its limit; the last byte of the zero-initialized
    // array is never written and ends the text. The next call on this thread may overwrite the
    // result.
    std::strncpy(current, codeset, sizeof current - 1);
    return current;
}

bool narrowCodePageIsUtf8()
{
    return isUtf8Name(narrowCodePage());
}

bool decodeToUtf16(const char* bytes, std::size_t n, const char* charset, std::wstring& out)
{
    Converter conv(kUtf16, charset);
    if (!conv.ok())
        return false;
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = n;
    char buffer[8192];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(conv.get(), &in, &inLeft, &outPtr, &outLeft);
        // Saved at once, since appending to out may allocate and change errno.
        const int err = errno;
        // iconv may stop at an error after converting part of the input, so what it did write is
        // kept before the error is handled.
        appendUnitsLE(buffer, static_cast<std::size_t>(outPtr - buffer), out);
        if (rc != static_cast<std::size_t>(-1))
            break;
        // Only one byte is skipped, so decoding resumes at the very next one: in UTF-8, 41 FF 42
        // gives A, U+FFFD, B.
        if (err == EILSEQ) { // a byte that starts no valid sequence
            out.push_back(L'\xFFFD');
            ++in;
            --inLeft;
        } else if (err == EINVAL) { // a sequence cut by the end of the text
            out.push_back(L'\xFFFD');
            break;
        } else if (err != E2BIG) {
            // A full buffer (E2BIG) just goes round again, as iconv has already advanced in and
            // inLeft. After any other error out keeps the text appended so far.
            return false;
        }
    }
    return true;
}

bool encodeFromUtf16(const wchar_t* units, std::size_t n, const char* charset, std::string& out)
{
    Converter conv(charset, kUtf16);
    if (!conv.ok())
        return false;

    std::string source;
    source.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        const auto u = static_cast<unsigned long>(static_cast<std::make_unsigned_t<wchar_t>>(units[i]));
        if (u <= 0xFFFF) {
            putUnitLE(source, static_cast<unsigned>(u));
        } else if (u <= 0x10FFFF) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D, its low ten bits
            // 0x200 give DE00.
            putUnitLE(source, static_cast<unsigned>(0xD800 + ((u - 0x10000) >> 10)));
            putUnitLE(source, static_cast<unsigned>(0xDC00 + ((u - 0x10000) & 0x3FF)));
        } else {
            putUnitLE(source, 0xFFFD);
        }
    }

    const char* defaultChar = isUtf8Name(charset) ? "\xEF\xBF\xBD" : "?";
    char* in = source.data();
    std::size_t inLeft = source.size();
    char buffer[8192];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(conv.get(), &in, &inLeft, &outPtr, &outLeft);
        const int err = errno;
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1))
            break;
        if (err == EILSEQ || err == EINVAL) {
            // The character the set lacks, or a lone surrogate: one unit, or
            // two when it is a complete pair.
            out.append(defaultChar);
            // source holds whole two-byte units and in moves by whole units, so two bytes are
            // there to read.
            const unsigned first = static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8);
            std::size_t skip = 2;
            // A complete pair is skipped as one, so a character the set lacks yields one default
            // character, not two.
            if (first >= 0xD800 && first <= 0xDBFF && inLeft >= 4) {
                const unsigned second = static_cast<unsigned char>(in[2]) | (static_cast<unsigned char>(in[3]) << 8);
                if (second >= 0xDC00 && second <= 0xDFFF)
                    skip = 4;
            }
            in += skip;
            inLeft -= skip;
        } else if (err != E2BIG) {
            return false;
        }
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // Stateful sets such as ISO-2022-JP need this closing escape sequence, or text appended later
    // would be misread.
    iconv(conv.get(), nullptr, nullptr, &outPtr, &outLeft); // shift back to the initial state
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    return true;
}

} // namespace tarntools::platform
