/*
 * Runs the path commands through tarntool and checks the exit code, the output and the error text
 * of each kind of run. Exit code 0 stands for an answer, 1 for a question that could not be
 * answered and 2 for wrong usage. Failures are reported on a single line.
 */
#include "support/TestSupport.h"

#include <filesystem>

using testsupport::quote;
using testsupport::tarntool;

TEST(PathCommandsTest, NormalizeAndExt)
{
    // Normalizing turns backslashes into slashes, drops . elements and merges doubled slashes, but
    // a leading // becomes two backslashes. The extension is whatever follows the last dot of the
    // whole argument, and without a dot the output is an empty line.
    const struct {
        std::string arguments, out;
    } cases[] = {
        {"path normalize " + quote("C:\\data\\.\\scan//a.txt"), "C:/data/scan/a.txt\n"},
        {"path normalize " + quote("//server/share"), "\\\\server/share\n"},
        {"path ext archive.tar.gz", "gz\n"},
        {"path ext " + quote("C:/dir.old/file"), "old/file\n"},
        {"path ext readme", "\n"},
        // Characters beyond the Windows ANSI code page (Greek, U+2126) come
        // through the command line and out again as UTF-8.
        {"path normalize " + quote("C:\\\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1\\.\\\xE2\x82\xAC.txt"),
         "C:/\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1/\xE2\x82\xAC.txt\n"},
        {"path ext " + quote("\xE2\x84\xA6mega.\xCE\x94\xCF\x84"), "\xCE\x94\xCF\x84\n"},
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
    // The first character that is not a digit must be the last one: in 12345 plus line feed, index
    // 5 of 6.
    EXPECT_EQ(r.out.find_first_not_of("0123456789"), r.out.size() - 1) << "a whole number and a line end";

    // A file not yet written counts on the nearest folder that exists.
    const auto notYet = tarntool("path free-space " + quote(dir.str() + "/new/file.dat"));
    ASSERT_EQ(notYet.exitCode, 0) << notYet.err;
    EXPECT_NEAR(std::stod(notYet.out), expected, expected * 0.01 + 64 * 1024);

    const auto unknown = tarntool("path free-space ''");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("cannot determine the free space of ''"), std::string::npos) << unknown.err;
    EXPECT_EQ(unknown.err.find('\n'), unknown.err.size() - 1) << "one line";
}

TEST(PathCommandsTest, BadUsage)
{
    // No command, a missing argument for each command, one argument too many, and an unknown
    // command.
    for (const char* arguments :
         {"path", "path normalize", "path ext", "path free-space", "path ext a b", "path nosuch x"}) {
        const auto r = tarntool(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << arguments << ": " << r.err;
    }
}
