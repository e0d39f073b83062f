/*
 * Checks two groups of conversions that treat bad input differently. UTF8_to_UTF16 and
 * UTF16_to_UTF8 follow fixed rules of their own, in which a broken sequence becomes a blank and
 * each 16-bit unit is encoded alone. The functions with CP in their names follow the process-wide
 * setting of SetCodePage and, with UTF-8 set, put U+FFFD for what they cannot decode. Hand-written
 * tables cover the named cases, and random texts are then compared with the plain rules in
 * utf8reference. Destinations are often filled beforehand to show that old content is replaced.
 */
#include <tarntools/core/TarnConvert.h>

#include "Utf8Reference.h"

#include <gtest/gtest.h>

#include <clocale>
#include <random>
#include <string>
#ifdef _WIN32
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#endif

using tarnsdll::TarnConvert;

namespace {

// Takes int because a braced 0xC3 does not fit a signed char and would not compile as one.
// Separate numbers also avoid a hex escape that swallows the letter after it.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// Restores the code-page setting a test changes.
class CodePageTest : public ::testing::Test
{
protected:
    // Sets UTF-8, which need not be the setting the process started with. The tests of the default
    // therefore do not use this fixture.
    void TearDown() override { ASSERT_TRUE(TarnConvert::SetCodePage("UTF-8")); }
};

} // namespace

// Serves both directions: utf8 is the input of the decoder test and the expected result of the
// encoder test. The string types keep their length, so the rows with a NUL are compared as a
// whole.
struct DecodeCase {
    const char* what;
    std::string utf8;
    std::wstring utf16;
};

TEST(TarnConvertTest, DecoderRepairsAsSpecified)
{
    // One blank stands for a whole cut sequence, so E2 82 at the end gives one, not two. A new
    // lead byte drops an unfinished sequence without a blank: E2 C3 A9 gives only é. F0 9F 98 80
    // is U+1F600, of which the low 16 bits, F600, are kept; no surrogate pair is made.
    const DecodeCase cases[] = {
        {"three characters", bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}), L"A\u00e9\u20ac"},
        {"lead byte then ASCII", bytes({0xC3, 0x41}), L" A"},
        {"stray continuation", bytes({0x80, 0x41}), L" A"},
        {"cut at the end", bytes({0xE2, 0x82}), L" "},
        {"invalid byte", bytes({0xFF}), L" "},
        {"four bytes keep the low 16 bits", bytes({0xF0, 0x9F, 0x98, 0x80}), std::wstring(1, wchar_t(0xF600))},
        {"new lead drops the unfinished one", bytes({0xE2, 0xC3, 0xA9}), L"\u00e9"},
        {"embedded NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"empty", "", L""},
        {"ASCII longer than a block", std::string(40, 'x') + bytes({0xC3, 0xA9}) + std::string(20, 'y'),
         std::wstring(40, L'x') + L"\u00e9" + std::wstring(20, L'y')},
    };
    for (const auto& c : cases) {
        std::wstring out = L"old content";
        EXPECT_EQ(TarnConvert::UTF8_to_UTF16(c.utf8, out), c.utf16) << c.what;
    }
}

// Surrogates are not combined, so the result for a pair is not standard UTF-8: D83D becomes ED A0
// BD and DE00 becomes ED B8 80, six bytes instead of four. The boundaries row holds the last and
// first values of each length: 7F takes one byte, 80 and 7FF two, 800 and FFFF three.
TEST(TarnConvertTest, EncoderWritesEachUnitByItself)
{
    const DecodeCase cases[] = {
        {"three characters", bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}), L"A\u00e9\u20ac"},
        {"surrogate pair as two sequences", bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}),
         std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
#ifndef _WIN32
        // A 32-bit wchar_t holds the value itself; a 16-bit one only its pair.
        {"a value above 0xFFFF is its pair", bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}),
         std::wstring(1, wchar_t(0x1F600))},
#endif
        {"embedded NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"boundaries", bytes({0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}),
         std::wstring{wchar_t(0x7F), wchar_t(0x80), wchar_t(0x7FF), wchar_t(0x800), wchar_t(0xFFFF)}},
        {"ASCII prefix longer than a block", std::string(33, 'q') + bytes({0xC3, 0xA9}),
         std::wstring(33, L'q') + L"\u00e9"},
    };
    for (const auto& c : cases) {
        std::string out = "old content";
        EXPECT_EQ(TarnConvert::UTF16_to_UTF8(c.utf16, out), c.utf8) << c.what;
    }
}

TEST(TarnConvertTest, EncoderReusesDestinationOfAnyLength)
{
    // The old text is far longer than the result, so a missing cut at the end would leave some of
    // the z letters.
    std::string out(1000, 'z');
    EXPECT_EQ(TarnConvert::UTF16_to_UTF8(L"ab", out), "ab");
    out.clear();
    // Now the destination has to grow from nothing: 100 euro signs of three bytes each make 300.
    EXPECT_EQ(TarnConvert::UTF16_to_UTF8(std::wstring(100, L'\u20ac'), out).size(), 300u);
}

TEST_F(CodePageTest, NullAndEmptySources)
{
    // The destination is filled again before each call, otherwise the second check could pass on
    // what the first call left.
    std::wstring wide = L"old";
    EXPECT_TRUE(TarnConvert::CP_to_UTF16(nullptr, wide).empty());
    wide = L"old";
    EXPECT_TRUE(TarnConvert::CP_to_UTF16("", wide).empty());

    std::string narrow = "old";
    EXPECT_TRUE(TarnConvert::UTF16_to_CP(nullptr, narrow).empty());
    narrow = "old";
    EXPECT_TRUE(TarnConvert::UTF8_to_CP("", narrow).empty());

    narrow = "kept";
    // The exception among these calls: with a null source CP_to_UTF8 leaves the destination as it
    // was, while the others empty it.
    EXPECT_EQ(TarnConvert::CP_to_UTF8(nullptr, narrow), "kept");
}

// With UTF-8 as the code page, well-formed text passes unchanged and each broken place becomes
// U+FFFD, not the blank of UTF8_to_UTF16.
TEST_F(CodePageTest, Utf8CodePage)
{
    ASSERT_TRUE(TarnConvert::SetCodePage("UTF-8"));
    std::wstring wide;
    EXPECT_EQ(TarnConvert::CP_to_UTF16("\xC3\xA4x", wide), L"\u00e4x");
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(TarnConvert::CP_to_UTF16("a\xFF"
                                       "b",
                                       wide),
              L"a\uFFFDb")
        << "undecodable byte";
    EXPECT_EQ(TarnConvert::CP_to_UTF16("a\xE2\x82", wide), L"a\uFFFD") << "cut sequence";

    std::string narrow;
    EXPECT_EQ(TarnConvert::UTF16_to_CP(L"\u20ac", narrow), "\xE2\x82\xAC");
    // The literal is one unit where wchar_t has 32 bits and two where it has 16; both have to give
    // the same four bytes.
    EXPECT_EQ(TarnConvert::UTF16_to_CP(L"\U0001F600", narrow), "\xF0\x9F\x98\x80") << "pair combined";
    // Spells the pair out, so that joining the two units is also tested where wchar_t has 32 bits.
    const wchar_t pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(TarnConvert::UTF16_to_CP(pair, narrow), "\xF0\x9F\x98\x80");
    const wchar_t lone[] = {L'a', 0xD83D, L'b', 0};
    EXPECT_EQ(TarnConvert::UTF16_to_CP(lone, narrow), "a\xEF\xBF\xBD"
                                                      "b")
        << "lone surrogate";

    EXPECT_EQ(TarnConvert::CP_to_UTF8("\xC3\xA9", narrow), "\xC3\xA9") << "plain copy";
    // Even though source and target are both UTF-8 this is no plain copy: the invalid FF comes out
    // as EF BF BD.
    EXPECT_EQ(TarnConvert::UTF8_to_CP("x\xC3\xA9\xFF", narrow), "x\xC3\xA9\xEF\xBF\xBD");
}

// In this code page one byte is one character: E9 is é and 80 is the euro sign. A character
// without a byte of its own is written as a question mark.
TEST_F(CodePageTest, WesternCodePage)
{
    ASSERT_TRUE(TarnConvert::SetCodePage("CP1252"));
    EXPECT_STREQ(TarnConvert::CodePage(), "CP1252");

    std::wstring wide;
    EXPECT_EQ(TarnConvert::CP_to_UTF16("\xE9\x80", wide), L"\u00e9\u20ac");
    // The same two bytes would be the single letter ä in UTF-8, so this shows that the setting is
    // really used.
    EXPECT_EQ(TarnConvert::CP_to_UTF16("\xC3\xA4", wide), L"\u00c3\u00a4") << "two characters";

    std::string narrow;
    EXPECT_EQ(TarnConvert::UTF16_to_CP(L"\u00e9\u20ac", narrow), "\xE9\x80");
    EXPECT_EQ(TarnConvert::UTF16_to_CP(L"a\u4e2db", narrow), "a?b") << "default character";
#ifdef _WIN32
    // A 16-bit wchar_t holds the pair as two units, and WideCharToMultiByte
    // writes a default character for each.
    EXPECT_EQ(TarnConvert::UTF16_to_CP(L"\U0001F600", narrow), "??") << "one default per unit";
#else
    EXPECT_EQ(TarnConvert::UTF16_to_CP(L"\U0001F600", narrow), "?") << "one default for a pair";
#endif

    // The byte E9 is é here: UTF-8 gets its two-byte form, and it comes back.
    EXPECT_EQ(TarnConvert::CP_to_UTF8("\xE9", narrow), "\xC3\xA9");
    // A second string is needed because narrow is the source here; writing the result into it
    // would change the text while it is being read.
    std::string back;
    EXPECT_EQ(TarnConvert::UTF8_to_CP(narrow.c_str(), back), "\xE9");
}

TEST_F(CodePageTest, UnknownCodePageChangesNothing)
{
    // CP1252 is set first because it differs from the UTF-8 that TearDown sets, so a refused call
    // that fell back to UTF-8 would be noticed.
    ASSERT_TRUE(TarnConvert::SetCodePage("CP1252"));
    EXPECT_FALSE(TarnConvert::SetCodePage("NO-SUCH-CHARSET"));
    EXPECT_FALSE(TarnConvert::SetCodePage(""));
    EXPECT_FALSE(TarnConvert::SetCodePage(nullptr));
    EXPECT_STREQ(TarnConvert::CodePage(), "CP1252");
}

#ifdef _WIN32
TEST(TarnConvertDefaultTest, TheProcesssAnsiCodePage)
{
    // Each test runs in a process of its own, so no setting is in force here.
    EXPECT_EQ(std::string(TarnConvert::CodePage()), "CP" + std::to_string(GetACP()));
    // Wine's prefix for an English or German user has Windows-1252.
    ASSERT_EQ(GetACP(), 1252u);
    std::wstring wide;
    // Three bytes give three characters. Read as UTF-8 the first two would be one letter, so the
    // input tells the two settings apart.
    EXPECT_EQ(TarnConvert::CP_to_UTF16("\xC3\xA4\x80", wide), L"\u00c3\u00a4\u20ac");
    std::string narrow;
    EXPECT_EQ(TarnConvert::UTF16_to_CP(L"\u00e4\u20ac", narrow), "\xE4\x80");
}
#else
// The plain C locale promises no more than ASCII, yet the default has to be UTF-8 there: C3 A4 is
// read as the one letter ä.
TEST(TarnConvertDefaultTest, PlainCLocaleCountsAsUtf8)
{
    // Each test runs in a process of its own, so no setting is in force here.
    std::setlocale(LC_ALL, "C");
    EXPECT_STREQ(TarnConvert::CodePage(), "UTF-8");
    std::wstring wide;
    EXPECT_EQ(TarnConvert::CP_to_UTF16("\xC3\xA4", wide), L"\u00e4");
}
#endif

// The block-wise fast paths must give exactly what the unit-by-unit rules give,
// wherever in a text a sequence starts, ends or breaks.
namespace {

// Joins up to 60 pieces: whole sequences, lone lead and continuation bytes, cut sequences and
// invalid bytes. Neighbours can combine into something new, such as C3 followed by 80, which is a
// valid letter. The runs of 17 and 40 letters move what follows to other offsets.
std::string randomUtf8(std::mt19937& rng)
{
    // The NUL piece gives its length, since a string made from a literal NUL would be empty.
    static const std::string pieces[] = {
        "a",
        "Z",
        "0",
        " ",
        "\xC3\xA9",
        "\xDF\xBF",
        "\xC2\x80",
        "\xE2\x82\xAC",
        "\xEF\xBF\xBF",
        "\xED\xA0\xBD",
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF",
        "\x80",
        "\xBF",
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F",
        "\xF8",
        "\xFF",
        "\xC0\x80",
        std::string(1, '\0'),
        std::string(17, 'x'),
        std::string(40, 'y'),
    };
    std::string s;
    const int count = std::uniform_int_distribution<int>(0, 60)(rng);
    for (int i = 0; i < count; ++i)
        s += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)];
    return s;
}

std::wstring randomWide(std::mt19937& rng)
{
    // Held as unsigned long because some values need more than 16 bits. Where wchar_t has 16, the
    // cast below keeps the low part, so 0x1F600 becomes F600.
    static const unsigned long units[] = {0x41,   0x7F,   0x80,   0x7FF,   0x800,    0xE9,     0x20AC,
                                          0xFFFF, 0xD83D, 0xDE00, 0x1F600, 0x10FFFF, 0x110000, 0x0};
    std::wstring s;
    const int count = std::uniform_int_distribution<int>(0, 80)(rng);
    for (int i = 0; i < count; ++i) {
        // There are 14 units, so the numbers run from 0 to 17 and the last four choose an ASCII
        // run. About two picks in nine thus give the fast path something to work on.
        const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, std::size(units) + 3)(rng);
        if (pick >= std::size(units))
            s.append(std::uniform_int_distribution<std::size_t>(1, 20)(rng), L'q'); // ASCII runs
        else
            s += static_cast<wchar_t>(units[pick]);
    }
    return s;
}

} // namespace

TEST(TarnConvertTest, FastPathsMatchTheRulesEverywhere)
{
    // The fixed seed makes a run repeatable with the same standard library, so the round number in
    // a failure leads back to its text.
    std::mt19937 rng(20261222);
    // Both destinations are kept over all rounds, so what a longer earlier result leaves behind
    // would show up in a later, shorter one.
    std::wstring wide;
    std::string narrow;
    for (int round = 0; round < 20000; ++round) {
        const std::string utf8 = randomUtf8(rng);
        ASSERT_EQ(TarnConvert::UTF8_to_UTF16(utf8, wide), utf8reference::decode(utf8)) << "round " << round;
        const std::wstring units = randomWide(rng);
        ASSERT_EQ(TarnConvert::UTF16_to_UTF8(units, narrow), utf8reference::encode(units)) << "round " << round;
    }
}
