// Group values formatted with std::to_chars, which writes exactly what printf
// writes in the "C" locale whatever locale the application has set: a drawing
// with decimal commas would be unreadable.
#include "dxf/DxfOutput.h"

#include "dxf/DxfFragments.h"

#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tarntools::dxf {
namespace {

// printf's number of decimals when none is given.
constexpr int kDefaultDecimals = 6;
// No double has a non-zero decimal beyond this one (2^-1074 has 1074), so
// longer fixed forms are padded with zeros rather than formatted.
constexpr int kMaxNonZeroDecimals = 1074;
// Sign, the 309 integer digits of the largest double and the point.
constexpr std::size_t kMaxFixedPrefix = 1 + 309 + 1;
constexpr std::size_t kMaxIntLength = 12;

// Code page 1252 from 0x80 to 0x9F (0 where it has no character); below and
// above, its characters are those of Latin-1.
constexpr unsigned kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
constexpr std::string_view kUnicodeEscape = "\\U+";
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Text in the process's code page, in code page 1252 with \U+XXXX for the rest.
std::string drawingText(const std::string& text)
{
    std::wstring units;
    platform::decodeToUtf16(text.c_str(), std::strlen(text.c_str()), platform::narrowCodePage(), units);
    std::string out;
    for (const wchar_t w : units) {
        const unsigned unit = static_cast<unsigned>(w);
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            out += static_cast<char>(unit);
            continue;
        }
        const unsigned* high = std::find(std::begin(kCp1252High), std::end(kCp1252High), unit);
        if (high != std::end(kCp1252High)) {
            out += static_cast<char>(0x80 + (high - std::begin(kCp1252High)));
            continue;
        }
        out += kUnicodeEscape;
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHexDigits[(unit >> shift) & 0xFu];
    }
    return out;
}

} // namespace

DxfOutput::DxfOutput(std::ostream& out) : out_(out), buffer_(new char[kCapacity]) {}

DxfOutput::~DxfOutput()
{
    try {
        flush();
    } catch (...) {
        // A stream set to throw on failure: write errors are not reported.
    }
}

char* DxfOutput::room(std::size_t n)
{
    if (n > kCapacity - used_)
        flush();
    return buffer_.get() + used_;
}

void DxfOutput::flush()
{
    if (used_ > 0)
        out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
    used_ = 0;
}

void DxfOutput::put(std::string_view text)
{
    if (text.size() > kCapacity - used_) {
        flush();
        if (text.size() > kCapacity) {
            out_.write(text.data(), static_cast<std::streamsize>(text.size()));
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
}

void DxfOutput::putValue(const std::string& text)
{
    if (!isAscii(text) && text != lastText_) {
        lastText_ = text;
        lastDrawingText_ = drawingText(text);
    }
    const char* rest = isAscii(text) ? text.c_str() : lastDrawingText_.c_str();
    std::size_t left = std::strlen(rest);
    while (left > 0) {
        const std::size_t n = std::min(left, kCapacity);
        char* first = room(n);
        std::memcpy(first, rest, n);
        // A line end inside a value would split it and corrupt every group after it.
        std::replace_if(
            first, first + n, [](char c) { return c == '\r' || c == '\n'; }, ' ');
        used_ += n;
        rest += n;
        left -= n;
    }
    put(fragments.lineEnd);
}

void DxfOutput::putValue(int value)
{
    char* first = room(kMaxIntLength);
    used_ += static_cast<std::size_t>(std::to_chars(first, buffer_.get() + kCapacity, value).ptr - first);
    put(fragments.lineEnd);
}

void DxfOutput::putValue(double value, int decimals, int width)
{
    if (decimals < 0)
        decimals = kDefaultDecimals;
    const int exact = std::min(decimals, kMaxNonZeroDecimals);
    const std::size_t padded = static_cast<std::size_t>(std::max(width, 0));
    char* first = room(kMaxFixedPrefix + static_cast<std::size_t>(exact) + padded);
    const char* end = std::to_chars(first, buffer_.get() + kCapacity, value, std::chars_format::fixed, exact).ptr;
    std::size_t length = static_cast<std::size_t>(end - first);
    if (length < padded) {
        std::memmove(first + (padded - length), first, length);
        std::memset(first, ' ', padded - length);
        length = padded;
    }
    used_ += length;
    if (std::isfinite(value)) {
        for (std::size_t zeros = static_cast<std::size_t>(decimals - exact); zeros > 0;) {
            const std::size_t n = std::min(zeros, kCapacity);
            std::memset(room(n), '0', n);
            used_ += n;
            zeros -= n;
        }
    }
    put(fragments.lineEnd);
}

void DxfOutput::putCoordinates(const std::string_view (&groups)[3], const TarnVec3dDxf& p, int decimals, int width)
{
    put(groups[0]);
    putValue(p.x, decimals, width);
    put(groups[1]);
    putValue(p.y, decimals, width);
    put(groups[2]);
    putValue(p.z, decimals, width);
}

} // namespace tarntools::dxf
