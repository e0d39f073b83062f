// A program outside the tree: it sees only the installed umbrella header.
#include <tarntools/tarntools.h>

#include <cstdio>
#include <string>

int main()
{
    std::string utf8;
    tarnsdll::TarnConvert::UTF16_to_UTF8(L"A\u00e9\u20ac", utf8);
    for (unsigned char c : utf8)
        std::printf("%02X", c);
    std::printf("\n");
    return utf8 == "A\xC3\xA9\xE2\x82\xAC" ? 0 : 1;
}
