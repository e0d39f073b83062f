// The UTF-8 decoder, and the encoder on its output: neither may crash, and the
// decoder's units must survive the encoder and decoder once more.
#include <tarntools/core/TarnConvert.h>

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
    if (units.size() > size + 1)
        std::abort();
    for (wchar_t u : units)
        if (static_cast<unsigned long>(u) > 0xFFFF)
            std::abort();

    std::string encoded;
    TarnConvert::UTF16_to_UTF8(units, encoded);
    std::wstring again;
    TarnConvert::UTF8_to_UTF16(encoded, again);
    if (again != units)
        std::abort();

    std::string narrow;
    TarnConvert::UTF8_to_CP(input.c_str(), narrow);
    return 0;
}
