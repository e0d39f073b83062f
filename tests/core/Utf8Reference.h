// The UTF-8 rules of the text conversion written out plainly, one unit or byte
// at a time: the oracle against which the library's fast paths are checked.
#pragma once

#include <cstdint>
#include <string>

namespace utf8reference {

// Values above FFFF are first split into a surrogate pair, and each half is then written as three
// bytes. For 0x1F600 the rest is F600: its upper bits, 3D, give D83D, and its lower ten, 200, give
// DE00.
inline std::string encode(const std::wstring& src)
{
    std::string out;
    auto put = [&out](unsigned long u) {
        if (u <= 0x7F) {
            out += static_cast<char>(u);
        } else if (u <= 0x7FF) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    };
    for (wchar_t c : src) {
        const auto w = static_cast<unsigned long>(static_cast<std::make_unsigned_t<wchar_t>>(c));
        if (w <= 0xFFFF) {
            put(w);
        } else if (w <= 0x10FFFF) {
            put(0xD800 + ((w - 0x10000) >> 10));
            put(0xDC00 + ((w - 0x10000) & 0x3FF));
        } else {
            // Values past the end of Unicode, such as 0x110000, become the three bytes of U+FFFD.
            put(0xFFFD);
        }
    }
    return out;
}

inline std::wstring decode(const std::string& src)
{
    std::wstring out;
    // k is the number of continuation bytes still missing, and a collects their bits.
    unsigned k = 0;
    std::uint16_t a = 0;
    for (char c : src) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x7F) {
            if (k > 0) {
                out += L' ';
                k = 0;
            }
            out += static_cast<wchar_t>(b);
        } else if (b <= 0xBF) {
            if (k > 0) {
                // Only 16 bits are kept: F0 9F 98 80 goes through 0, 1F and 7D8 to 1F600, which is
                // stored as F600.
                a = static_cast<std::uint16_t>((a << 6) | (b & 0x3F));
                if (--k == 0)
                    out += static_cast<wchar_t>(a);
            } else {
                out += L' ';
            }
        } else if (b <= 0xDF) {
            // Overwrites an unfinished sequence without a blank. C0 is accepted as a lead, so C0
            // 80 gives a NUL.
            k = 1;
            a = b & 0x1F;
        } else if (b <= 0xEF) {
            k = 2;
            a = b & 0x0F;
        } else if (b <= 0xF7) {
            k = 3;
            a = b & 0x07;
        } else {
            out += L' ';
            k = 0;
        }
    }
    // One blank, however many bytes are missing.
    if (k > 0)
        out += L' ';
    return out;
}

} // namespace utf8reference
