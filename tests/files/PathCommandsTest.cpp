#include "support/TestSupport.h"

#include <filesystem>

using testsupport::quote;
using testsupport::tarntool;

TEST(PathCommandsTest, NormalizeAndExt)
{
    const struct {
        std::string arguments, out;
    } cases[] = {
        {"path normalize " + quote("C:\\data\\.\\scan//a.txt"), "C:/data/scan/a.txt\n"},
        {"path normalize " + quote("//server/share"), "\\\\server/share\n"},
        {"path ext archive.tar.gz", "gz\n"},
        {"path ext " + quote("C:/dir.old/file"), "old/file\n"},
        {"path ext readme", "\n"},
    };
    for (const auto& c : cases) {
        const auto r = tarntool(c.arguments);
        EXPECT_EQ(r.exitCode, 0) << c.arguments << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.arguments;
        EXPECT_EQ(r.err, "") << c.arguments;
    }
}

TEST(PathCommandsTest, FreeSpace)
{
    testsupport::TempDir dir;
    const auto r = tarntool("path free-space " + quote(dir.str()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const double expected = static_cast<double>(std::filesystem::space(dir.str()).available >> 10);
    EXPECT_NEAR(std::stod(r.out), expected, expected * 0.01 + 64 * 1024);
    EXPECT_EQ(r.out.find_first_not_of("0123456789"), r.out.size() - 1) << "a whole number and a line end";

    const auto missing = tarntool("path free-space /no-such-folder-of-tarntools/x");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("cannot determine the free space of '/no-such-folder-of-tarntools/x'"), std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.err.find('\n'), missing.err.size() - 1) << "one line";
}

TEST(PathCommandsTest, BadUsage)
{
    for (const char* arguments : {"path", "path normalize", "path ext", "path free-space", "path ext a b", "path nosuch x"}) {
        const auto r = tarntool(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << arguments << ": " << r.err;
    }
}
