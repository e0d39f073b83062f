/*
 * Runs RemoteName's checks over tables of names and paths and compares the reported fault with the
 * expected one. CheckName judges one element of a listing, so a separator inside it is itself a
 * fault, while CheckPath takes a whole relative path and also reports the byte offset of the
 * element at fault. The rule set is passed explicitly in most calls, so that both systems' rules
 * run on either build. The tests share no state and can run in any order.
 */
#include <tarntools/files/RemoteName.h>

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

using tarnsdll::NameFault;
using tarnsdll::NameRules;
using tarnsdll::RemoteName;

namespace {

// count times "ä": two bytes of UTF-8, one UTF-16 unit each.
std::string umlauts(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += "\xC3\xA4";
    return text;
}

// "a/a/.../a": elements times "a", joined by '/'.
std::string deepPath(std::size_t elements)
{
    // The first element is there before the loop, so n elements give 2n - 1 bytes: 2048 elements
    // make 4095 bytes.
    std::string path = "a";
    for (std::size_t i = 1; i < elements; ++i)
        path += "/a";
    return path;
}

struct NameCase {
    // A std::string rather than a C string, because a name may hold a NUL: "a\0b"s keeps three
    // bytes, where a pointer would end after the 'a'.
    std::string name;
    NameFault posix;
    NameFault windows;
};

} // namespace

// One name of a listing under both systems' rules; the Native rules are the
// build's own system.
TEST(RemoteNameTest, NamesOfAListing)
{
    using std::string_literals::operator""s;
    // A name can break several rules at once, and the table fixes which fault wins. "/abs" is
    // Absolute although it also holds a separator, and "../x" is Separator, not DotDot, since the
    // whole string counts as one name. "C:\evil" is Absolute under Windows rules, but a plain
    // Separator under Posix rules, where a drive letter means nothing.
    const NameCase cases[] = {
        {"scan 001.ptx", NameFault::None, NameFault::None},
        {"Ärger.ptx", NameFault::None, NameFault::None},
        {".hidden", NameFault::None, NameFault::None},
        {"...", NameFault::None, NameFault::TrailingDotOrBlank},
        {"CONFIG.SYS", NameFault::None, NameFault::None},
        {"COM10", NameFault::None, NameFault::None},
        {"console", NameFault::None, NameFault::None},
        {"", NameFault::Empty, NameFault::Empty},
        {".", NameFault::Dot, NameFault::Dot},
        {"..", NameFault::DotDot, NameFault::DotDot},
        {"../x", NameFault::Separator, NameFault::Separator},
        {"/abs", NameFault::Absolute, NameFault::Absolute},
        {"a/../../b", NameFault::Separator, NameFault::Separator},
        {"sub\\..\\..\\c", NameFault::Separator, NameFault::Separator},
        {"\\\\server\\share", NameFault::Absolute, NameFault::Absolute},
        {"a\0b"s, NameFault::Nul, NameFault::Nul},
        {"C:evil", NameFault::None, NameFault::Absolute},
        {"C:\\evil", NameFault::Separator, NameFault::Absolute},
        {"a:stream", NameFault::None, NameFault::Absolute},
        {"ab:stream", NameFault::None, NameFault::ForbiddenCharacter},
        {"what?.ptx", NameFault::None, NameFault::ForbiddenCharacter},
        {"tab\there", NameFault::None, NameFault::ForbiddenCharacter},
        {"name.", NameFault::None, NameFault::TrailingDotOrBlank},
        {"name ", NameFault::None, NameFault::TrailingDotOrBlank},
        {"CON", NameFault::None, NameFault::DeviceName},
        {"con.txt", NameFault::None, NameFault::DeviceName},
        {"Nul.tar.gz", NameFault::None, NameFault::DeviceName},
        {"nul .txt", NameFault::None, NameFault::DeviceName},
        {"prn", NameFault::None, NameFault::DeviceName},
        {"aux.log", NameFault::None, NameFault::DeviceName},
        {"com1", NameFault::None, NameFault::DeviceName},
        {"COM9.dat", NameFault::None, NameFault::DeviceName},
        {"lpt5", NameFault::None, NameFault::DeviceName},
        {"LPT\xC2\xB9", NameFault::None, NameFault::DeviceName},
        {"conout$", NameFault::None, NameFault::DeviceName},
        {std::string(255, 'x'), NameFault::None, NameFault::None},
        {std::string(256, 'x'), NameFault::TooLong, NameFault::TooLong},
        {umlauts(255), NameFault::TooLong, NameFault::None}, // 510 bytes, 255 UTF-16 units
        {umlauts(256), NameFault::TooLong, NameFault::TooLong},
    };
    for (const NameCase& c : cases) {
        // Adds the name to a failure message, which would otherwise not tell which row of the
        // table failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RemoteName::CheckName(c.name, NameRules::Posix), c.posix);
        EXPECT_EQ(RemoteName::CheckName(c.name, NameRules::Windows), c.windows);
#ifdef _WIN32
        // Without a second argument the build's own rules apply, so the expected column changes
        // with the system.
        EXPECT_EQ(RemoteName::CheckName(c.name), c.windows);
        EXPECT_TRUE(RemoteName::WindowsRules(NameRules::Native));
#else
        EXPECT_FALSE(RemoteName::WindowsRules(NameRules::Native));
        EXPECT_EQ(RemoteName::CheckName(c.name), c.posix);
#endif
    }
}

// A relative path of a recursive listing: every element is checked, and the
// position names the first element at fault.
TEST(RemoteNameTest, PathsBelowTheTarget)
{
    // The position is a byte offset into the path, not an element number: in "a/../../b" the first
    // ".." starts at 2, and in the "scans/sub" row the bad element starts at 6. A trailing slash
    // leaves an empty element behind it, so "a/" fails at 2. A path that is too long as a whole
    // reports 0.
    const struct {
        std::string path;
        NameFault fault;
        std::size_t position;
    } cases[] = {
        {"scans/2026/a.ptx", NameFault::None, 0},
        {"a", NameFault::None, 0},
        {"../x", NameFault::DotDot, 0},
        {"/abs", NameFault::Absolute, 0},
        {"a/../../b", NameFault::DotDot, 2},
        {"sub\\..\\..\\c", NameFault::Separator, 0},
        {"scans/sub\\..\\..\\c", NameFault::Separator, 6},
        {"a/./b", NameFault::Dot, 2},
        {"a//b", NameFault::Empty, 2},
        {"a/", NameFault::Empty, 2},
        {"", NameFault::Empty, 0},
        {"ok/con.txt", NameFault::None, 0},
        {deepPath(2048), NameFault::None, 0},    // 4095 bytes
        {deepPath(2049), NameFault::TooLong, 0}, // 4097 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // No row expects 99, so a CheckPath that leaves the position unwritten fails here, even
        // for a path without fault, which must report 0.
        std::size_t position = 99;
        EXPECT_EQ(RemoteName::CheckPath(c.path, NameRules::Posix, &position), c.fault);
        EXPECT_EQ(position, c.position);
    }
    std::size_t position = 0;
    // The same path passes under Posix rules in the table above. Here "con.txt" is a device name
    // and starts at 3, after "ok/".
    EXPECT_EQ(RemoteName::CheckPath("ok/con.txt", NameRules::Windows, &position), NameFault::DeviceName);
    EXPECT_EQ(position, 3u);
    // The position argument may be left out.
    EXPECT_EQ(RemoteName::CheckPath("C:x/y", NameRules::Windows), NameFault::Absolute);
}

TEST(RemoteNameTest, EveryFaultHasItsOwnText)
{
    const NameFault faults[] = {NameFault::None,
                                NameFault::Empty,
                                NameFault::Dot,
                                NameFault::DotDot,
                                NameFault::Absolute,
                                NameFault::Separator,
                                NameFault::Nul,
                                NameFault::DeviceName,
                                NameFault::TrailingDotOrBlank,
                                NameFault::ForbiddenCharacter};
    // A set keeps equal texts once, so two faults sharing a text would leave fewer entries than
    // the ten faults listed.
    std::set<std::string> texts;
    for (NameFault fault : faults)
        texts.insert(RemoteName::Describe(fault));
    EXPECT_EQ(texts.size(), std::size(faults));
    EXPECT_STREQ(RemoteName::Describe(NameFault::DotDot), "the name is \"..\"");
}
