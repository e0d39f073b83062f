// Text conversion: the code-page steps go through the platform layer, the UTF-8
// encoder and decoder are the library's own.
#include <tarntools/core/TarnConvert.h>

#include "platform/Text.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace tarnsdll {
namespace {

using Unit = std::make_unsigned_t<wchar_t>;

// ASCII runs are copied in blocks: the loops over a block have no branches, so
// the compiler turns them into vector code.
constexpr std::size_t kBlock = 16;

std::size_t writeUtf8(const wchar_t* src, std::size_t n, unsigned char* out)
{
    unsigned char* const start = out;
    std::size_t i = 0;
    while (i < n) {
        if (i + kBlock <= n) {
            Unit any = 0;
            for (std::size_t k = 0; k < kBlock; ++k)
                any |= static_cast<Unit>(src[i + k]);
            if (any < 0x80) {
                for (std::size_t k = 0; k < kBlock; ++k)
                    out[k] = static_cast<unsigned char>(src[i + k]);
                out += kBlock;
                i += kBlock;
                continue;
            }
        }
        const Unit w = static_cast<Unit>(src[i++]);
        if (w > 0xFFFF) {
            // A value a 16-bit wchar_t cannot hold: the surrogate pair it stands
            // for, each unit encoded by itself like any other.
            const Unit v = w <= 0x10FFFF ? w - 0x10000 : 0;
            const Unit pair[2] = {w <= 0x10FFFF ? 0xD800 + (v >> 10) : 0xFFFD,
                                  w <= 0x10FFFF ? 0xDC00 + (v & 0x3FF) : 0};
            for (Unit u : pair) {
                if (u == 0)
                    continue;
                *out++ = static_cast<unsigned char>(0xE0 | (u >> 12));
                *out++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
                *out++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            }
        } else if (w <= 0x7F) {
            *out++ = static_cast<unsigned char>(w);
        } else if (w <= 0x7FF) {
            *out++ = static_cast<unsigned char>(0xC0 | (w >> 6));
            *out++ = static_cast<unsigned char>(0x80 | (w & 0x3F));
        } else {
            *out++ = static_cast<unsigned char>(0xE0 | (w >> 12));
            *out++ = static_cast<unsigned char>(0x80 | ((w >> 6) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (w & 0x3F));
        }
    }
    return static_cast<std::size_t>(out - start);
}

// Bytes the encoder writes for src[0..n).
std::size_t utf8Length(const wchar_t* src, std::size_t n)
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Unit w = static_cast<Unit>(src[i]);
        bytes += w <= 0x7F ? 1 : w <= 0x7FF ? 2 : w <= 0xFFFF ? 3 : w <= 0x10FFFF ? 6 : 3;
    }
    return bytes;
}

std::size_t readUtf8(const unsigned char* src, std::size_t n, wchar_t* out)
{
    wchar_t* const start = out;
    unsigned pending = 0;      // continuation bytes still expected
    std::uint16_t acc = 0;
    std::size_t i = 0;
    while (i < n) {
        if (pending == 0 && i + kBlock <= n) {
            unsigned char any = 0;
            for (std::size_t k = 0; k < kBlock; ++k)
                any |= src[i + k];
            if (any < 0x80) {
                for (std::size_t k = 0; k < kBlock; ++k)
                    out[k] = static_cast<wchar_t>(src[i + k]);
                out += kBlock;
                i += kBlock;
                continue;
            }
        }
        const unsigned char b = src[i++];
        if (b <= 0x7F) {
            if (pending > 0) {
                *out++ = L' ';
                pending = 0;
            }
            *out++ = static_cast<wchar_t>(b);
        } else if (b <= 0xBF) {
            if (pending > 0) {
                acc = static_cast<std::uint16_t>((acc << 6) | (b & 0x3F));
                if (--pending == 0)
                    *out++ = static_cast<wchar_t>(acc);
            } else {
                *out++ = L' ';
            }
        } else if (b <= 0xDF) {
            pending = 1;
            acc = b & 0x1F;
        } else if (b <= 0xEF) {
            pending = 2;
            acc = b & 0x0F;
        } else if (b <= 0xF7) {
            pending = 3;
            acc = b & 0x07;
        } else {
            *out++ = L' ';
            pending = 0;
        }
    }
    if (pending > 0)
        *out++ = L' ';
    return static_cast<std::size_t>(out - start);
}

} // namespace

std::wstring& TarnConvert::CP_to_UTF16(const char* src, std::wstring& dst)
{
    dst.clear();
    if (src == nullptr || *src == '\0')
        return dst;
    if (!tarntools::platform::decodeToUtf16(src, std::strlen(src), tarntools::platform::narrowCodePage(), dst))
        dst.clear();
    return dst;
}

std::string& TarnConvert::UTF16_to_CP(const wchar_t* src, std::string& dst)
{
    dst.clear();
    if (src == nullptr || *src == L'\0')
        return dst;
    if (!tarntools::platform::encodeFromUtf16(src, std::wcslen(src), tarntools::platform::narrowCodePage(), dst))
        dst.clear();
    return dst;
}

std::string& TarnConvert::CP_to_UTF8(const char* src, std::string& dst)
{
    if (src == nullptr)
        return dst;
    if (tarntools::platform::narrowCodePageIsUtf8()) {
        dst.assign(src);
        return dst;
    }
    std::wstring wide;
    CP_to_UTF16(src, wide);
    return UTF16_to_UTF8(wide, dst);
}

std::string& TarnConvert::UTF8_to_CP(const char* src, std::string& dst)
{
    dst.clear();
    if (src == nullptr || *src == '\0')
        return dst;
    std::wstring wide;
    if (!tarntools::platform::decodeToUtf16(src, std::strlen(src), "UTF-8", wide) ||
        !tarntools::platform::encodeFromUtf16(wide.data(), wide.size(), tarntools::platform::narrowCodePage(), dst))
        dst.clear();
    return dst;
}

std::string& TarnConvert::UTF16_to_UTF8(const std::wstring& src, std::string& dst)
{
    // Sized without a scratch buffer: the ASCII prefix is written straight into
    // room for one byte a unit; from the first other unit on, the exact length
    // of the rest is counted first. Resizing keeps a reused destination's memory.
    const std::size_t n = src.size();
    dst.resize(n);
    std::size_t ascii = 0;
    while (ascii + kBlock <= n) {
        Unit any = 0;
        for (std::size_t k = 0; k < kBlock; ++k)
            any |= static_cast<Unit>(src[ascii + k]);
        if (any >= 0x80)
            break;
        for (std::size_t k = 0; k < kBlock; ++k)
            dst[ascii + k] = static_cast<char>(src[ascii + k]);
        ascii += kBlock;
    }
    for (; ascii < n && static_cast<Unit>(src[ascii]) < 0x80; ++ascii)
        dst[ascii] = static_cast<char>(src[ascii]);
    if (ascii == n)
        return dst;
    dst.resize(ascii + utf8Length(src.data() + ascii, n - ascii));
    writeUtf8(src.data() + ascii, n - ascii, reinterpret_cast<unsigned char*>(dst.data()) + ascii);
    return dst;
}

std::wstring& TarnConvert::UTF8_to_UTF16(const std::string& src, std::wstring& dst)
{
    // At most one unit for every byte, plus the blank for a cut last sequence.
    dst.resize(src.size() + 1);
    dst.resize(readUtf8(reinterpret_cast<const unsigned char*>(src.data()), src.size(), dst.data()));
    return dst;
}

bool TarnConvert::SetCodePage(const char* name)
{
    return tarntools::platform::setNarrowCodePage(name);
}

const char* TarnConvert::CodePage()
{
    return tarntools::platform::narrowCodePage();
}

} // namespace tarnsdll
