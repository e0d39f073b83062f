// tarntool's command line as a whole: words it does not know, its version,
// and write errors on standard output, for every command.
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <tarntools/Version.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::quote;
using testsupport::tarntool;

// One row of a usage error table. The arguments are pasted as they stand into a shell command
// line, so a word with a space or a shell sign in it would need its own quotes. The message is the
// whole text on standard error, its newline included.
struct Refused {
    std::string arguments;
    std::string err;
};

// Each command line is a usage error (exit 2) with this message and no output.
void expectRefused(const Refused* begin, const Refused* end)
{
    // A pair of pointers lets tables of different lengths share this loop. The checks are EXPECT,
    // so a failing row does not hide the rows after it, and the arguments streamed behind each
    // check tell which row it was.
    for (const Refused* c = begin; c != end; ++c) {
        const auto r = tarntool(c->arguments);
        EXPECT_EQ(r.exitCode, 2) << c->arguments;
        EXPECT_EQ(r.err, c->err) << c->arguments;
        EXPECT_EQ(r.out, "") << c->arguments;
    }
}

TEST(CommandLine, MistypedWordIsNamedWithTheValidWordsClosestToIt)
{
    // A command word is reported even when options follow it, and for a nested command the message
    // gives the group as well, as in 'path normlize'. Two words equally close are both offered:
    // 'pet' is one letter away from 'get' and from 'put'. For '--precison=3' only the name is
    // quoted, without the value.
    const Refused cases[] = {
        {"lenght", "tarntool: unknown command 'lenght'; did you mean 'length'?\n"},
        {"lenght 1 --unit Meter", "tarntool: unknown command 'lenght'; did you mean 'length'?\n"},
        {"ara 1 --unit Meter", "tarntool: unknown command 'ara'; did you mean 'area'?\n"},
        {"path normlize x", "tarntool: unknown command 'path normlize'; did you mean 'path normalize'?\n"},
        {"undo shwo x.xml", "tarntool: unknown command 'undo shwo'; did you mean 'undo show'?\n"},
        {"ftp pet x", "tarntool: unknown command 'ftp pet'; did you mean 'ftp get' or 'ftp put'?\n"},
        {"length 1 --unti Meter", "tarntool: unknown option '--unti'; did you mean '--unit'?\n"},
        {"temp 20 --precison=3", "tarntool: unknown option '--precison'; did you mean '--precision'?\n"},
        {"--verison", "tarntool: unknown option '--verison'; did you mean '--version'?\n"},
        {"demo --uot x", "tarntool: unknown option '--uot'; did you mean '--out'?\n"},
    };
    expectRefused(std::begin(cases), std::end(cases));
}

TEST(CommandLine, WordWithNothingCloseNamesTheHelpToRead)
{
    // The help named is that of the deepest command recognised: 'xyz' leads to tarntool --help,
    // while 'path zzz' leads to tarntool path --help because 'path' was understood.
    const Refused cases[] = {
        {"xyz", "tarntool: unknown command 'xyz' (see tarntool --help)\n"},
        {"path zzz", "tarntool: unknown command 'path zzz' (see tarntool path --help)\n"},
        {"length 1 --unit Meter --colour 3", "tarntool: unknown option '--colour' (see tarntool length --help)\n"},
        {"units -x", "tarntool: unknown option '-x' (see tarntool units --help)\n"},
        {"length 1 --unit Meter extra", "tarntool: unexpected argument 'extra' (see tarntool length --help)\n"},
        // Without an unknown word the parser's own message stands.
        {"length --unit Meter", "tarntool: METRES is required (see tarntool length --help)\n"},
    };
    expectRefused(std::begin(cases), std::end(cases));
}

TEST(CommandLine, MistypedOptionKeepsTheCommandFromRunning)
{
    testsupport::TempDir dir;
    // The input is valid, so the mistyped option is the one thing that can keep out.dxf from being
    // written.
    testsupport::writeFile(dir / "points.xyz", "0 0 0\n1 1 1\n");
    const auto r = tarntool("dxf " + quote(dir / "points.xyz") + " " + quote(dir / "out.dxf") + " --polyilne");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tarntool: unknown option '--polyilne'; did you mean '--polyline'?\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.dxf"));
}

TEST(CommandLine, VersionNamesTheToolAndTheLoadedLibrary)
{
    const auto r = tarntool("--version");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The macro was fixed when this test was compiled, while version() is answered by the library
    // at run time; the tool has to print both.
    EXPECT_EQ(r.out, std::string("tarntool ") + TARNTOOLS_VERSION_STRING + "\ntarntools library " +
                         tarntools::version() + "\n");
    // The literal pins the number itself, so a new version number needs a change here too.
    EXPECT_EQ(std::string(tarntools::version()), "1.0.0");
}

// Runs tarntool with its standard output on /dev/full, a device that takes no byte.
testsupport::CommandResult toFullDevice(const std::string& arguments)
{
    // The braces matter: run() appends its own redirection of standard output, and on a plain
    // command that later one would win over /dev/full. Inside the group the inner redirection
    // holds for tarntool, while standard error still reaches the file run() reads.
    return testsupport::run("{ " + std::string(TARNTOOL_PATH) + " " + arguments + " >/dev/full; }");
}

TEST(CommandLine, WriteErrorOnStandardOutputFailsEveryCommand)
{
    testsupport::TempDir dir;
    // These three inputs are well formed, so the dxf, plot and undo commands get as far as their
    // output and fail there for no other reason.
    testsupport::writeFile(dir / "points.xyz", "0 0 0\n1 1 1\n");
    testsupport::writeFile(dir / "plot.txt", "0 0\n1 1\n2 4\n");
    testsupport::writeFile(dir / "undo.xml", "<UndoList><Item name=\"Kind\" message=\"m\"/></UndoList>\n");
#ifdef _WIN32
    // The demo's own server is a Linux program that tarntool.exe cannot start:
    // the demo uses one the test starts on the Linux side.
    ftptest::RealFtpServer server{ftptest::RealFtpServer::Pyftpdlib};
    // The port is known only after start(), so the address in the demo's arguments is built after
    // this line.
    ASSERT_EQ(server.start(), "");
    testsupport::writeFile(server.root() + "/profile.xyz", "0 0 100.25 A\n5 0 101.5\n");
    const std::string demo = "demo --out " + quote(dir / "demo") + " --server " +
                             quote("ftp://127.0.0.1:" + std::to_string(server.port()) + "/profile.xyz");
#else
    const std::string demo = "demo --out " + quote(dir / "demo");
#endif
    const std::string commands[] = {
        "units",
        "length 1 --unit Meter",
        "parse 1 --unit Meter",
        "area 1 --unit Meter",
        "temp 20",
        "path normalize a",
        "path ext a.b",
        "path free-space /",
        "dxf " + quote(dir / "points.xyz") + " " + quote(dir / "out.dxf"),
        "plot " + quote(dir / "plot.txt") + " " + quote(dir / "out.gif"),
        "undo show " + quote(dir / "undo.xml"),
        demo,
        "--help",
        "length --help",
        "--version",
    };
    // The dxf, plot and demo commands write their results to files, yet they too must end with
    // exit code 1 when their report on standard output is lost.
    for (const std::string& arguments : commands) {
        const auto r = toFullDevice(arguments);
        EXPECT_EQ(r.exitCode, 1) << arguments;
        EXPECT_EQ(r.err, "tarntool: cannot write to standard output: no space left on device\n") << arguments;
    }
}

} // namespace
