// A program outside the tree: it sees only the installed umbrella header.
#include <tarntools/tarntools.h>

#include <cstdio>
#include <cstring>
#include <string>

int main()
{
    std::string utf8;
    tarnsdll::TarnConvert::UTF16_to_UTF8(L"A\u00e9\u20ac", utf8);
    for (unsigned char c : utf8)
        std::printf("%02X", c);
    std::printf("\n");
    // The loaded library is the one whose headers the program was built with.
    if (std::strcmp(tarntools::version(), TARNTOOLS_VERSION_STRING) != 0)
        return 1;
    return utf8 == "A\xC3\xA9\xE2\x82\xAC" ? 0 : 1;
}
