#include <tarntools/ftp/Glob.h>

#include <gtest/gtest.h>

#include <string>

using nsFTP::CGlob;

TEST(GlobTest, PatternsAgainstNames)
{
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.ptx", "scan.ptx", true},
        {"*.ptx", "scan.PTX", false},
        {"*.ptx", "sub/scan.ptx", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"scan??.ptx", "scan01.ptx", true},
        {"scan??.ptx", "scan1.ptx", false},
        {"?", "\xC3\xA4", true}, // one umlaut is one character
        {"??", "\xC3\xA4", false},
        {"?", "\xFF", true},      // a byte that is not UTF-8 counts as one
        {"??", "\xC0\xAF", true}, // an overlong form of '/' is two such bytes, never a '/'
        {"?", "\xF0\x9F\x93\xB7", true},
        {"a?b", "a/b", false},
        {"[abc].txt", "b.txt", true},
        {"[abc].txt", "d.txt", false},
        {"[a-c]x", "cx", true},
        {"[!a-c]x", "cx", false},
        {"[^a-c]x", "dx", true},
        {"[]]", "]", true},
        {"[a-]", "-", true},
        {"[\xC3\xA4\xC3\xB6]", "\xC3\xB6", true},
        {"[!x]", "/", false},
        {"[abc", "[abc", true}, // no closing bracket: ordinary text
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"a\\", "a\\", true},
        {"**/*.ptx", "a.ptx", true},
        {"**/*.ptx", "a/b/c.ptx", true},
        {"**/*.ptx", "xa.ptx/", false},
        {"**/b", "ab", false},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "a/xb", false},
        {"a/**", "a/x/y", true},
        {"a/**", "b/x", false},
        {"a**b", "a/x/b", true},
        {"raw/*", "raw/1.ptx", true},
        {"raw/*", "raw/sub/1.ptx", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(CGlob(c.pattern).Matches(c.name), c.matches);
    }
}

// A name of a hostile listing, long and close to matching, neither recurses
// nor backtracks: the answer comes at once and is right.
TEST(GlobTest, LongNamesAndManyStars)
{
    const std::string name(200000, 'a');
    EXPECT_FALSE(CGlob("*a*a*a*a*a*a*a*a*b").Matches(name));
    EXPECT_TRUE(CGlob("*a*a*a*a*a*a*a*a").Matches(name));
    EXPECT_TRUE(CGlob("**/**/**").Matches(std::string(5000, '/')));
    EXPECT_EQ(CGlob("x*y").Pattern(), "x*y");
}
