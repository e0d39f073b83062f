// Text conversion: the code-page steps go through the platform layer, the UTF-8
// encoder and decoder are the library's own.
#include <tarntools/core/TarnConvert.h>

#include "core/Utf8Simd.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace tarnsdll {
namespace {

using Unit = std::make_unsigned_t<wchar_t>;

// ASCII runs are tested and copied in blocks whose loops have no branches and
// whose pointers do not alias, so the compiler turns them into vector code.
// Mixed text falls back to the unit-by-unit rules one block at a time.
constexpr std::size_t kBlock = 16;

template <typename From, typename To>
std::size_t copyAsciiBlocks(const From* __restrict src, std::size_t n, To* __restrict out)
{
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        From any = 0;
        for (std::size_t k = 0; k < kBlock; ++k)
            any |= src[i + k];
        if (any >= 0x80)
            break;
        for (std::size_t k = 0; k < kBlock; ++k)
            out[i + k] = static_cast<To>(src[i + k]);
    }
    return i;
}

// Writes one unit as one to three bytes without branching on its class (mixed
// text would defeat the branch predictor): all three forms are put together
// as words, the right one is picked by masks and stored at once. The caller's
// buffer has three bytes of room beyond the text.
[[gnu::always_inline]] inline unsigned char* putUnit(std::uint32_t u, unsigned char* out)
{
    const std::uint32_t one = u;
    const std::uint32_t two = (0xC0u | (u >> 6)) | ((0x80u | (u & 0x3F)) << 8);
    const std::uint32_t three = (0xE0u | (u >> 12)) | ((0x80u | ((u >> 6) & 0x3F)) << 8) | ((0x80u | (u & 0x3F)) << 16);
    const std::uint32_t atLeastTwo = 0u - static_cast<std::uint32_t>(u > 0x7F);
    const std::uint32_t isThree = 0u - static_cast<std::uint32_t>(u > 0x7FF);
    const std::uint32_t word = (one & ~atLeastTwo) | (two & atLeastTwo & ~isThree) | (three & isThree);
    const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                    static_cast<unsigned char>(word >> 16), 0};
    std::memcpy(out, bytes, 4);
    return out + 1 + (u > 0x7F) + (u > 0x7FF);
}

// A value a 16-bit unit cannot hold: the surrogate pair it stands for, each
// unit encoded by itself like any other; past U+10FFFF a replacement character.
// (Only a 32-bit wchar_t holds such values; the comparisons are made on 32 bits
// so that they read the same for a 16-bit one.)
[[gnu::noinline]] unsigned char* putAboveBmp(std::uint32_t w, unsigned char* out)
{
    if (w > 0x10FFFF)
        return putUnit(0xFFFD, out);
    const std::uint32_t v = w - 0x10000;
    out = putUnit(0xD800 + (v >> 10), out);
    return putUnit(0xDC00 + (v & 0x3FF), out);
}

// Bytes the encoder writes for src[0..n). Summed in 32-bit pieces so that the
// loop becomes vector code.
std::size_t utf8Length(const Unit* src, std::size_t n)
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < n;) {
        const std::size_t end = std::min(n, i + 4096);
        std::uint32_t piece = 0;
        for (; i < end; ++i) {
            const std::uint32_t w = src[i];
            piece += 1u + (w > 0x7F ? 1u : 0u) + (w > 0x7FF ? 1u : 0u) + (w > 0xFFFF ? 3u : 0u) -
                     (w > 0x10FFFF ? 3u : 0u);
        }
        bytes += piece;
    }
    return bytes;
}

// Room the encoder may store beyond its text (bytes), and the decoder (units).
constexpr std::size_t kEncoderRoom = 16;
constexpr std::size_t kDecoderRoom = 16;

// Vector kernels where the processor has them, block by block; a block they
// leave (or every block, without them) goes through the unit-by-unit rules.
constexpr bool kWideIs32Bits = sizeof(wchar_t) == 4;

// The units as the kernels take them (called only where wchar_t has 32 bits,
// so that Unit is already the kernels' type there).
template <typename U> const std::uint32_t* kernelUnits(const U* units)
{
    if constexpr (std::is_same_v<U, std::uint32_t>)
        return units;
    else
        return reinterpret_cast<const std::uint32_t*>(units);
}

void writeUtf8(const Unit* src, std::size_t n, unsigned char* out)
{
    std::size_t i = 0;
    while (i < n) {
        std::size_t taken = 0;
        if constexpr (kWideIs32Bits)
            taken = utf8simd::encodeBlocks(kernelUnits(src + i), n - i, out);
        if (taken == 0) {
            taken = copyAsciiBlocks(src + i, n - i, out);
            out += taken;
        }
        i += taken;
        for (const std::size_t end = std::min(n, i + kBlock); i < end; ++i) {
            const std::uint32_t u = src[i];
            out = u <= 0xFFFF ? putUnit(u, out) : putAboveBmp(u, out);
        }
    }
}

// The lenient decoder's state between bytes.
struct Utf8Reader {
    unsigned pending = 0; // continuation bytes still expected
    std::uint16_t acc = 0;

    wchar_t* take(unsigned char b, wchar_t* out)
    {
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
        return out;
    }
};

// Table-driven decoding of one complete, well-formed sequence, for the common
// case: by its lead byte, a sequence has a length, a mask of the lead byte's
// payload, and continuation bytes whose top bits must be 10.
struct SequenceRule {
    std::uint32_t continuationMask; // top two bits of the bytes that must be continuations
    std::uint32_t continuationBits; // ... and what they must be; never matched for length 0
    std::uint32_t leadPayload;
    std::uint32_t shift;
};
constexpr SequenceRule kRules[5] = {
    {0, 1, 0, 0}, // no sequence starts here
    {0, 0, 0x7F, 18},
    {0x0000C000, 0x00008000, 0x1F, 12},
    {0x00C0C000, 0x00808000, 0x0F, 6},
    {0xC0C0C000, 0x80808000, 0x07, 0},
};

constexpr std::array<unsigned char, 256> makeSequenceLengths()
{
    std::array<unsigned char, 256> lengths{};
    for (unsigned b = 0; b < 256; ++b)
        lengths[b] = b < 0x80 ? 1 : b < 0xC0 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 0;
    return lengths;
}
constexpr std::array<unsigned char, 256> kSequenceLength = makeSequenceLengths();

// Decodes the sequence at src (four readable bytes) into *out and returns its
// length, or returns 0 when the bytes are anything but a complete, well-formed
// sequence; the byte-by-byte rules then take over. For such sequences both give
// the same unit (a four-byte one gives the low 16 bits of its code point).
[[gnu::always_inline]] inline unsigned readSequence(const unsigned char* src, wchar_t* out)
{
    const std::uint32_t b0 = src[0], b1 = src[1], b2 = src[2], b3 = src[3];
    const unsigned len = kSequenceLength[b0];
    const SequenceRule& rule = kRules[len];
    const std::uint32_t word = b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
    if ((word & rule.continuationMask) != rule.continuationBits)
        return 0;
    const std::uint32_t bits = ((b0 & rule.leadPayload) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F);
    *out = static_cast<wchar_t>((bits >> rule.shift) & 0xFFFF);
    return len;
}

std::size_t readUtf8(const unsigned char* src, std::size_t n, wchar_t* out)
{
    wchar_t* const start = out;
    Utf8Reader reader;
    std::size_t i = 0;
    while (i < n) {
        if (reader.pending == 0) {
            std::size_t taken = 0;
            if constexpr (kWideIs32Bits) {
                auto* wideOut = reinterpret_cast<std::uint32_t*>(out);
                taken = utf8simd::decodeBlocks(src + i, n - i, wideOut);
                out = reinterpret_cast<wchar_t*>(wideOut);
            }
            if (taken == 0) {
                taken = copyAsciiBlocks(src + i, n - i, out);
                out += taken;
            }
            i += taken;
        }
        for (const std::size_t end = std::min(n, i + kBlock); i < end;) {
            if (reader.pending == 0 && i + 4 <= n) {
                if (const unsigned len = readSequence(src + i, out)) {
                    i += len;
                    ++out;
                    continue;
                }
            }
            out = reader.take(src[i++], out);
        }
    }
    if (reader.pending > 0)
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
    // No scratch buffer: the ASCII prefix goes straight into room for one byte a
    // unit; from the first other unit on, the exact length of the rest is counted
    // first. A reused destination is only grown, never cleared, until the end.
    const auto* units = reinterpret_cast<const Unit*>(src.data());
    const std::size_t n = src.size();
    if (dst.size() < n)
        dst.resize(n);
    auto* out = reinterpret_cast<unsigned char*>(dst.data());
    std::size_t ascii = 0;
    if constexpr (kWideIs32Bits)
        ascii = utf8simd::copyAsciiPrefix(kernelUnits(units), n, out);
    ascii += copyAsciiBlocks(units + ascii, n - ascii, out + ascii);
    for (; ascii < n && units[ascii] < 0x80; ++ascii)
        out[ascii] = static_cast<unsigned char>(units[ascii]);
    if (ascii == n) {
        dst.resize(n);
        return dst;
    }
    const std::size_t total = ascii + utf8Length(units + ascii, n - ascii);
    if (dst.size() < total + kEncoderRoom)
        dst.resize(total + kEncoderRoom);
    writeUtf8(units + ascii, n - ascii, reinterpret_cast<unsigned char*>(dst.data()) + ascii);
    dst.resize(total);
    return dst;
}

std::wstring& TarnConvert::UTF8_to_UTF16(const std::string& src, std::wstring& dst)
{
    // At most one unit for every byte, plus the blank for a cut last sequence.
    dst.resize(src.size() + 1 + kDecoderRoom);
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
