// A program of the parent project: the library's version and one conversion.
#include <tarntools/tarntools.h>

#include <cstdio>
#include <cstring>
#include <string>

int main()
{
    std::string utf8;
    tarnsdll::TarnConvert::UTF16_to_UTF8(L"A\u00e9\u20ac", utf8);
    std::printf("%s ", tarntools::version());
    for (unsigned char c : utf8)
        std::printf("%02X", c);
    std::printf("\n");
    return std::strcmp(tarntools::version(), TARNTOOLS_VERSION_STRING) == 0 ? 0 : 1;
}
