// The UTF-8 decoder, and the encoder on its output: neither may crash, both
// must give exactly what the plain unit-by-unit rules give, and the decoder's
// units must survive the encoder and the decoder once more.
#include <tarntools/core/TarnConvert.h>

#include "core/Utf8Reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using tarnsdll::TarnConvert;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::wstring units;
    TarnConvert::UTF8_to_UTF16(input, units);
    if (units != utf8reference::decode(input))
        std::abort();

    std::string encoded;
    TarnConvert::UTF16_to_UTF8(units, encoded);
    if (encoded != utf8reference::encode(units))
        std::abort();
    std::wstring again;
    TarnConvert::UTF8_to_UTF16(encoded, again);
    if (again != units)
        std::abort();

    // The same bytes read as wide units (four at a time) through the encoder.
    std::wstring raw(size / sizeof(wchar_t), L'\0');
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::uint32_t u = 0;
        for (std::size_t b = 0; b < 4; ++b)
            u |= static_cast<std::uint32_t>(data[4 * i + b]) << (8 * b);
        raw[i] = static_cast<wchar_t>(u % 0x120000); // mostly below U+10FFFF, some beyond
    }
    TarnConvert::UTF16_to_UTF8(raw, encoded);
    if (encoded != utf8reference::encode(raw))
        std::abort();

    std::string narrow;
    TarnConvert::UTF8_to_CP(input.c_str(), narrow);
    return 0;
}
