// tarntool ftp get against the hostile server: what a failed, interrupted or
// timed-out download leaves behind, resume, standard output and the messages.
#include "HostileServer.h"
#include "ServerProcess.h"
#include "ToolRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using testsupport::quote;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using tooltest::holds;
using tooltest::HostileServer;
using tooltest::pattern;
using tooltest::tool;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

TEST(FtpGet, FailedDownloadLeavesTheTargetAsItWas)
{
    struct Case {
        const char* name;
        const char* path;
        long size;
        std::size_t closeAfter;
        int exitCode;
        const char* message;
    };
    // Each cause has its exit code: 6 remote file refused, 3 connection
    // failed, 9 size mismatch.
    const Case cases[] = {
        {"missing file", "/missing.bin", -2, std::string::npos, 6,
         "tarntool: download of /missing.bin failed: the server answered: 550 no such file\n"},
        {"closed in the middle", "/file.bin", -2, 500, 3,
         "tarntool: download of /file.bin failed: connection closed by the server\n"},
        {"more than SIZE", "/file.bin", 10, std::string::npos, 9,
         "tarntool: download of /file.bin failed: the server sent more than the 10 bytes its SIZE reply announced\n"},
        {"less than SIZE", "/file.bin", 2000, std::string::npos, 9,
         "tarntool: download of /file.bin failed: the transfer ended after 1000 of 2000 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / "target", "precious");
        HostileServer::Script script;
        script.data = pattern(1000);
        script.size = c.size;
        script.closeAfter = c.closeAfter;
        HostileServer server(script);
        const auto r = tool(dir.str(),
                            "ftp get " + quote(server.url(c.path)) + " " + quote(dir / "target") + " --timeout 3");
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(readFile(dir / "target"), "precious");
        EXPECT_FALSE(fs::exists(dir / "target.part"));
    }
}

TEST(FtpGet, CompleteDownloadReplacesTheTargetOrGoesToStandardOutput)
{
    TempDir dir;
    writeFile(dir / "target", "precious");
    HostileServer::Script script;
    script.data = pattern(3000);
    HostileServer server(script);
    auto r = tool(dir.str(), "ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / "target"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "target"), script.data);
    EXPECT_FALSE(fs::exists(dir / "target.part"));
    // Passive mode is the default.
    EXPECT_TRUE(holds(server.commands(), "PASV"));

    HostileServer second(script);
    r = tool(dir.str(), "ftp get " + quote(second.url("/file.bin")) + " -");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, script.data);
    EXPECT_EQ(r.err, "");

    HostileServer third(script);
    r = testsupport::run("sh -c " + quote(tooltest::homeIs(dir.str()) + " " + std::string(TARNTOOL_PATH) + " ftp get " +
                                          quote(third.url("/file.bin")) + " - >/dev/full"));
    EXPECT_EQ(r.exitCode, 8);
    EXPECT_EQ(r.err, "tarntool: download of /file.bin failed: cannot write standard output: no space left on device\n");
}

TEST(FtpGet, ResumeGoesOnFromThePartFile)
{
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(1000);
    writeFile(dir / "f.part", script.data.substr(0, 300));
    HostileServer server(script);
    auto r = tool(dir.str(), "ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / "f") + " --resume");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "f"), script.data);
    EXPECT_FALSE(fs::exists(dir / "f.part"));
    EXPECT_TRUE(holds(server.commands(), "REST 300"));

    // A part larger than the remote file is not made into a wrong file.
    writeFile(dir / "g.part", pattern(1200));
    HostileServer second(script);
    r = tool(dir.str(), "ftp get " + quote(second.url("/file.bin")) + " " + quote(dir / "g") + " --resume");
    EXPECT_EQ(r.exitCode, 9);
    EXPECT_EQ(r.err, "tarntool: cannot resume /file.bin: the partial file " + (dir / "g.part") +
                         " (1200 bytes) is larger than the remote file (1000 bytes)\n");
    EXPECT_EQ(readFile(dir / "g.part"), pattern(1200));
    EXPECT_FALSE(fs::exists(dir / "g"));
    EXPECT_FALSE(holds(second.commands(), "RETR /file.bin"));
}

TEST(FtpGet, ProgressOnATerminalCountsFromTheResumedOffset)
{
    if (!fs::exists("/usr/bin/script")) {
        if (ftptest::inCI())
            FAIL() << "script (bsdutils) is missing";
        GTEST_SKIP() << "script (bsdutils) is missing";
    }
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(1000);
    writeFile(dir / "f.part", script.data.substr(0, 500));
    HostileServer server(script);
    // script gives the tool a terminal for stderr; its output is what the terminal showed.
    const auto r = testsupport::run("/usr/bin/script -qfec " +
                                    quote("env " + tooltest::homeIs(dir.str()) + " " + std::string(TARNTOOL_PATH) +
                                          " ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / "f") +
                                          " --resume") +
                                    " /dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "f"), script.data);
    const std::string shown = tooltest::terminalText(r.out);
    const std::string redrawn = tooltest::kRedrawnLine;
    EXPECT_NE(shown.find(redrawn + "[" + std::string(30, '#') + "] 100%  1000 B of 1000 B"), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find(" 50%"), std::string::npos) << shown;
    EXPECT_NE(shown.find(redrawn + "500 B in "), std::string::npos) << shown;
    EXPECT_NE(shown.find(", resumed at 500 B"), std::string::npos) << shown;

    // --quiet: not even the summary.
    writeFile(dir / "g.part", script.data.substr(0, 500));
    HostileServer second(script);
    const auto quiet = testsupport::run("/usr/bin/script -qfec " +
                                        quote("env " + tooltest::homeIs(dir.str()) + " " + std::string(TARNTOOL_PATH) +
                                              " ftp get -q " + quote(second.url("/file.bin")) + " " + quote(dir / "g") +
                                              " --resume") +
                                        " /dev/null");
    EXPECT_EQ(quiet.exitCode, 0) << quiet.out;
    EXPECT_EQ(tooltest::terminalText(quiet.out), "");
}

TEST(FtpGet, MaxTimeBoundsADrippingServer)
{
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(100);
    script.dripMilliseconds = 500;
    HostileServer server(script);
    constexpr int kMaxTime = 2;
    const auto start = Clock::now();
    const auto r = tool(dir.str(), "ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / "f") +
                                       " --max-time " + std::to_string(kMaxTime) + " --timeout 30");
    const double took = secondsSince(start);
    EXPECT_EQ(r.exitCode, 4);
    const std::string prefix = "tarntool: download of /file.bin failed: timed out after 2 s (--max-time); ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" kept in " + (dir / "f.part") + " for --resume\n"), std::string::npos) << r.err;
    EXPECT_GE(took, kMaxTime - 0.1);
    EXPECT_LT(took, tooltest::boundFor(kMaxTime));
    // Every byte that came is in the part.
    EXPECT_EQ(readFile(dir / "f.part"), script.data.substr(0, readFile(dir / "f.part").size()));
    EXPECT_GT(readFile(dir / "f.part").size(), 0u);

    // A greeting dripped byte by byte is bounded too.
    HostileServer::Script slow;
    slow.greeting = "220 " + std::string(60, '.') + "\r\n";
    slow.greetingDripMilliseconds = 100;
    HostileServer greeter(slow);
    const auto start2 = Clock::now();
    const auto g = tool(dir.str(), "ftp ls " + quote(greeter.url("/")) + " --max-time 1");
    EXPECT_EQ(g.exitCode, 4);
    EXPECT_EQ(g.err, "tarntool: logon to 127.0.0.1 failed: timed out after 1 s (--max-time)\n");
    EXPECT_LT(secondsSince(start2), tooltest::boundFor(1));
}

TEST(FtpGet, TimeoutBoundsTheConnectionAttempt)
{
    TempDir dir;
    tooltest::SilentListener silent;
    const auto start = Clock::now();
    const auto r = tool(dir.str(), "ftp get " + quote("ftp://127.0.0.1:" + std::to_string(silent.port()) + "/f") + " " +
                                       quote(dir / "f") + " --timeout 1");
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.err, "tarntool: logon to 127.0.0.1 failed: timed out after 1 s\n");
    EXPECT_LT(secondsSince(start), tooltest::boundFor(1));
}

TEST(FtpGet, FirstCtrlCAbortsAStalledTransferAndKeepsThePart)
{
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(1000);
    script.stallAfter = 300;
    HostileServer server(script);
    tooltest::ToolProcess process({"ftp", "get", server.url("/file.bin"), dir / "f", "--timeout", "20"}, dir / "out",
                                  dir / "err");
    ASSERT_TRUE(tooltest::eventually([&] { return fs::exists(dir / "f.part") && fs::file_size(dir / "f.part") == 300; },
                                     10000));
    const auto start = Clock::now();
    process.interrupt();
    ASSERT_TRUE(process.waitEnd(5000));
    EXPECT_LT(secondsSince(start), 1.5);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(tooltest::ToolProcess::text(dir / "err"),
              "tarntool: download of /file.bin failed: interrupted by Ctrl-C; 300 bytes kept in " + (dir / "f.part") +
                  " for --resume\n");
    EXPECT_EQ(readFile(dir / "f.part"), script.data.substr(0, 300));
    EXPECT_TRUE(holds(server.commands(), "ABOR"));
    EXPECT_FALSE(fs::exists(dir / "f"));

    HostileServer::Script whole;
    whole.data = script.data;
    HostileServer second(whole);
    const auto r = tool(dir.str(), "ftp get " + quote(second.url("/file.bin")) + " " + quote(dir / "f") + " --resume");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "f"), script.data);
}

TEST(FtpGet, SecondCtrlCEndsAtOnceWithEveryByteOnDisk)
{
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(1000);
    script.stallAfter = 400;
    script.answerAbort = false; // the tool waits for the answer to ABOR
    HostileServer server(script);
    tooltest::ToolProcess process({"ftp", "get", server.url("/file.bin"), dir / "f", "--timeout", "20"}, dir / "out",
                                  dir / "err");
    ASSERT_TRUE(tooltest::eventually([&] { return fs::exists(dir / "f.part") && fs::file_size(dir / "f.part") == 400; },
                                     10000));
    process.interrupt();
    ASSERT_TRUE(tooltest::eventually([&] { return holds(server.commands(), "ABOR"); }, 3000));
    const auto start = Clock::now();
    process.interrupt();
    ASSERT_TRUE(process.waitEnd(3000));
    EXPECT_LT(secondsSince(start), 0.5);
    EXPECT_TRUE(process.endedByCtrlC()) << process.exitCode();
    EXPECT_EQ(readFile(dir / "f.part"), script.data.substr(0, 400));
}
