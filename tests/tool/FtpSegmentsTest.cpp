// tarntool ftp get --segments: one file over several sessions against vsftpd
// and pyftpdlib, and against the hostile server for sessions that are
// dropped or refused, sizes and hashes that lie, Ctrl-C and --resume.
#include "HostileServer.h"
#include "ServerProcess.h"
#include "ToolRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::quote;
using testsupport::randomBytes;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using tooltest::holds;
using tooltest::HostileServer;
using tooltest::tool;

namespace {

namespace fs = std::filesystem;

// The tests build their sizes from this unit, and the offsets they expect are whole multiples of
// it: 1048576 is one, 3145728 three, 4194304 four.
constexpr std::size_t kMebibyte = 1u << 20;
// A multi-line FEAT reply, closed by the line that repeats the code followed by a space. It offers
// REST STREAM, which a client needs to start a RETR in the middle of a file.
const char* const kFeaturesWithRest = "211-Features:\r\n SIZE\r\n REST STREAM\r\n211 End\r\n";

// Counts the REST commands a server was sent, one for each transfer that starts past the beginning
// of the file.
std::size_t restarts(const std::vector<std::string>& commands)
{
    // rfind with position 0 can only match at the start, so a command that merely contains "REST "
    // further on is not counted.
    return static_cast<std::size_t>(
        std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("REST ", 0) == 0; }));
}

// The SHA-256 of the bytes in lower-case hex, by sha256sum.
std::string sha256Of(const std::string& bytes)
{
    TempDir dir;
    writeFile(dir / "bytes", bytes);
    // sha256sum prints the 64 hex digits first and the file's name after them. With no output the
    // result is an empty string, as substr(0, 64) does not throw on one.
    return testsupport::run("sha256sum " + quote(dir / "bytes")).out.substr(0, 64);
}

} // namespace

// Runs each test against one kind of real server, with a server, a home and a download folder of
// its own. A test has to call start() before get(), which reads the port from server_.
class FtpSegments : public ::testing::TestWithParam<ftptest::RealFtpServer::Kind>
{
protected:
    // Starts the server of the test's parameter. The return leaves only this helper, so the caller
    // has to check for a fatal failure and for a skip itself before it goes on.
    void start()
    {
        server_ = std::make_unique<ftptest::RealFtpServer>(GetParam());
        if (ftptest::missing(server_->start()))
            return;
    }
    // Runs one download to its end. The extra options go in unquoted, so that one string can carry
    // several of them; the address and the target are quoted. The password travels in the
    // environment and not on the command line.
    testsupport::CommandResult get(const std::string& path, const std::string& target, const std::string& more)
    {
        return tool(home_.str(),
                    "ftp get --timeout 5 " + more + " " +
                        quote("ftp://127.0.0.1:" + std::to_string(server_->port()) + path) + " " + quote(target),
                    "TARN_FTP_PASSWORD=guest@example.com");
    }
    // Null until start() has run.
    std::unique_ptr<ftptest::RealFtpServer> server_;
    // The tool's home, kept apart from dir_ so that only downloads land there.
    TempDir home_;
    TempDir dir_;
};

TEST_P(FtpSegments, SessionsFillOnePartThatBecomesTheFile)
{
    // A fatal failure in start() ends only start(); without this macro and the check below the
    // test would go on with a server that is not running.
    ASSERT_NO_FATAL_FAILURE(start());
    if (IsSkipped())
        return;
    struct Case {
        const char* what;
        std::size_t size;
        const char* options;
    };
    // The sizes are mostly no multiple of the session count or of a mebibyte, so the last range is
    // an uneven one: 9 * 1048576 + 1234 = 9438418 bytes over 4 sessions.
    const Case cases[] = {
        {"4 sessions, an odd size", 9 * kMebibyte + 1234, "--segments 4"},
        {"more sessions than mebibytes", 3 * kMebibyte + 5, "--segments 16"},
        {"a small file over one session", kMebibyte + 3, "--segments 8"},
        {"JSON events", 5 * kMebibyte, "--segments 3 --json"},
    };
    // A new seed per case gives each its own bytes, so content left from the case before cannot
    // pass for the new file.
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string content = randomBytes(c.size, seed++);
        writeFile(server_->root() + "/big.bin", content);
        const std::string target = dir_ / "big.bin";
        // The target's name is the same in each case; removing it makes sure that the file
        // compared below comes from this run.
        fs::remove(target);
        const auto r = get("/big.bin", target, c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err << server_->log();
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes of random bytes on a
        // mismatch.
        EXPECT_TRUE(readFile(target) == content);
        EXPECT_FALSE(fs::exists(target + ".part"));
        EXPECT_FALSE(fs::exists(target + ".part.segments"));
        if (std::string(c.options).find("--json") != std::string::npos) {
            // 5242880 is the 5 mebibytes of the JSON case written out; a change of that case's
            // size has to be made here as well.
            EXPECT_NE(r.out.find("{\"event\": \"start\", \"name\": \"big.bin\", \"size\": 5242880, \"offset\": 0}"),
                      std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find("\"bytes\": 5242880, \"offset\": 0"), std::string::npos) << r.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpSegments,
                         ::testing::Values(ftptest::RealFtpServer::Vsftpd, ftptest::RealFtpServer::Pyftpdlib),
                         [](const ::testing::TestParamInfo<ftptest::RealFtpServer::Kind>& server) {
                             return std::string(server.param == ftptest::RealFtpServer::Vsftpd ? "vsftpd"
                                                                                               : "pyftpdlib");
                         });

// vsftpd refuses the sessions of an address past its limit with 421.
TEST(FtpSegmentsVsftpd, ALimitPerAddressLeavesTheRangesToTheSessionsItTakes)
{
    // This test has its own server because the limit must be in the configuration before the
    // start.
    ftptest::RealFtpServer server(ftptest::RealFtpServer::Vsftpd);
    server.setVsftpdExtra("max_per_ip=2\n");
    if (ftptest::missing(server.start()))
        return;
    TempDir dir, home;
    const std::string content = randomBytes(8 * kMebibyte + 7, 9);
    writeFile(server.root() + "/big.bin", content);
    const std::string target = dir / "big.bin";
    // Six sessions are asked for and the server takes two at a time, so the ranges meant for the
    // refused ones must be fetched by those that got in.
    const auto r = tool(home.str(),
                        "ftp get --segments 6 --timeout 5 " +
                            quote("ftp://127.0.0.1:" + std::to_string(server.port()) + "/big.bin") + " " +
                            quote(target),
                        "TARN_FTP_PASSWORD=guest@example.com");
    ASSERT_EQ(r.exitCode, 0) << r.err << server.log();
    EXPECT_TRUE(readFile(target) == content);
    EXPECT_FALSE(fs::exists(target + ".part"));
}

TEST(FtpSegmentsHostile, DroppedAndRefusedSessionsLeaveTheirBytesToTheOthers)
{
    const std::string content = randomBytes(6 * kMebibyte + 11, 3);
    // sessions is how many connections the server takes at once, closeAfter the bytes after which
    // it drops one; npos lies beyond the data, so nothing is dropped.
    struct Case {
        const char* what;
        int sessions;
        std::size_t closeAfter;
    };
    const Case cases[] = {
        {"one session's connection dropped", 3, kMebibyte},
        {"a second connection refused", 1, std::string::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        HostileServer::Script script;
        script.data = content;
        script.featReply = kFeaturesWithRest;
        script.sessions = c.sessions;
        script.closeAfter = c.closeAfter;
        // Only one connection is dropped. If each were, a range could be cut again and again.
        script.closeOnce = true;
        HostileServer server(script);
        const auto r = tool(dir.str(), "ftp get --segments 3 --timeout 5 " + quote(server.url("/file.bin")) + " " +
                                           quote(dir / "target"));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(readFile(dir / "target") == content);
        EXPECT_FALSE(fs::exists(dir / "target.part"));
        EXPECT_FALSE(fs::exists(dir / "target.part.segments"));
        // Only a range that begins at 0 can do without REST. At least two of them show that the
        // file really was fetched in pieces, and not by a single RETR that would give the same
        // bytes.
        EXPECT_GE(restarts(server.commands()), 2u);
    }
}

TEST(FtpSegmentsHostile, AWrongSizeOrHashLeavesNoFile)
{
    const std::string content = randomBytes(4 * kMebibyte + 5, 4);
    // 4194309 - 1048576 = 3145733 bytes, a mebibyte less than the server really has.
    const long shorter = static_cast<long>(content.size() - kMebibyte);
    const std::string features = "211-Features:\r\n SIZE\r\n REST STREAM\r\n XSHA256\r\n211 End\r\n";
    struct Case {
        const char* what;
        long size;
        std::string feat;
        std::string hashReply;
        int exitCode;
        std::string message;
    };
    // Too long a SIZE shows itself when the data ends early. Too short a one shows only in the
    // hash: the server's covers 4194309 bytes, the tool's the 3145733 it took. The negative size
    // stands for the right one and is read as the whole length in the check below.
    const Case cases[] = {
        {"SIZE longer than the file", static_cast<long>(content.size() + kMebibyte), kFeaturesWithRest, "", 9,
         "the transfer ended after "},
        {"SIZE shorter, the hash of the whole file", shorter, features, "250 " + sha256Of(content) + "\r\n", 9,
         "its SHA-256 differs from the server's"},
        {"SIZE shorter, no hash offered", shorter, kFeaturesWithRest, "", 0, ""},
        {"the right size and hash", -2, features, "250 " + sha256Of(content) + "\r\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // An older file under the target's name, to show that a failed download does not touch it.
        writeFile(dir / "target", "precious");
        HostileServer::Script script;
        script.data = content;
        script.size = c.size;
        script.featReply = c.feat;
        script.hashReply = c.hashReply;
        script.sessions = 3;
        HostileServer server(script);
        const auto r = tool(dir.str(), "ftp get --segments 2 --timeout 5 " + quote(server.url("/file.bin")) + " " +
                                           quote(dir / "target"));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // For the cases that succeed the message is empty, and find then matches at 0, so this
        // line checks only the failures.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "target.part"));
        EXPECT_FALSE(fs::exists(dir / "target.part.segments"));
        if (c.exitCode != 0) {
            EXPECT_EQ(readFile(dir / "target"), "precious");
        } else {
            // A server that says less than it has, without a hash, is
            // believed: its SIZE is all a client can hold it to.
            EXPECT_TRUE(readFile(dir / "target") == content.substr(0, c.size < 0 ? content.size() : c.size));
        }
        // The hash must be asked for when the server offers it, and must not be when its features
        // leave it out.
        EXPECT_EQ(holds(server.commands(), "XSHA256 /file.bin"), !c.hashReply.empty());
    }
}

TEST(FtpSegmentsHostile, CtrlCKeepsThePartAndItsRecordForResume)
{
    TempDir dir;
    const std::string content = randomBytes(6 * kMebibyte, 5);
    HostileServer::Script script;
    script.data = content;
    script.featReply = kFeaturesWithRest;
    script.sessions = 2;
    script.stallAfter = kMebibyte;
    HostileServer stalling(script);
    const std::string target = dir / "f";
    // Runs beside the test, which has to interrupt it halfway. Its timeout of 20 seconds is longer
    // than each wait of 10 below, so that the stall does not end the download first.
    tooltest::ToolProcess process(
        {"ftp", "get", "--segments", "2", "--timeout", "20", stalling.url("/file.bin"), target}, dir / "out",
        dir / "err");
    // Both ranges stall after their first mebibyte.
    ASSERT_TRUE(tooltest::eventually([&] { return stalling.dataSent() == 2 * kMebibyte; }, 10000));
    // And both first mebibytes are in the part.
    ASSERT_TRUE(tooltest::eventually(
        [&] {
            // The part may not exist yet in the first rounds; an empty string then just means
            // another try.
            const std::string part = fs::exists(target + ".part") ? readFile(target + ".part") : std::string();
            // The second range starts at 3 mebibytes and has written one, so the part is 4 long
            // with a gap from 1 to 3. The gap's content is not checked.
            return part.size() == 4 * kMebibyte && part.compare(0, kMebibyte, content, 0, kMebibyte) == 0 &&
                   part.compare(3 * kMebibyte, kMebibyte, content, 3 * kMebibyte, kMebibyte) == 0;
        },
        10000));
    process.interrupt();
    ASSERT_TRUE(process.waitEnd(5000));
    // 128 plus 2, the number of SIGINT, as shells report it.
    EXPECT_EQ(process.exitCode(), 130);
    // 2097152 is the two mebibytes received, not the part's length of 4194304, which includes the
    // gap.
    EXPECT_EQ(tooltest::ToolProcess::text(dir / "err"),
              "tarntool: download of /file.bin failed: interrupted by Ctrl-C; 2097152 bytes kept in " + target +
                  ".part for --resume\n");
    // Each missing line gives a start and an end that is itself not missing: the first range of 0
    // to 3145728 lacks all from 1048576 on, the second all from 4194304 to the file's end.
    EXPECT_EQ(readFile(target + ".part.segments"),
              "tarntool segments 1\nsize 6291456\nmissing 1048576 3145728\nmissing 4194304 6291456\n");
    EXPECT_FALSE(fs::exists(target));

    // The next run takes only what is missing, here over one session.
    HostileServer::Script whole;
    whole.data = content;
    whole.featReply = kFeaturesWithRest;
    whole.sessions = 2;
    HostileServer second(whole);
    const auto r = tool(dir.str(),
                        "ftp get --resume --timeout 5 " + quote(second.url("/file.bin")) + " " + quote(target));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(readFile(target) == content);
    EXPECT_TRUE(holds(second.commands(), "REST 1048576"));
    EXPECT_TRUE(holds(second.commands(), "REST 4194304"));
    // One REST per gap and no more, so nothing that the part already held was fetched again.
    EXPECT_EQ(restarts(second.commands()), 2u);
    EXPECT_FALSE(fs::exists(target + ".part"));
    EXPECT_FALSE(fs::exists(target + ".part.segments"));
}

TEST(FtpSegmentsHostile, ResumeTakesARecordThatFitsOrStartsAnew)
{
    const std::string content = randomBytes(4 * kMebibyte, 6);
    const std::string fits = "tarntool segments 1\nsize 4194304\nmissing 1048576 2097152\n";
    struct Case {
        const char* what;
        std::string record;
        std::string part;
        std::vector<std::string> restarts;
    };
    // The part holds the file but for its second mebibyte, which is zeros.
    std::string holed = content;
    // The zeros make a wrongly kept gap visible: the finished file would differ from the content.
    std::fill(holed.begin() + kMebibyte, holed.begin() + 2 * kMebibyte, '\0');
    // The fitting record leads straight to its one gap. A record that is refused means a new
    // download in two halves, of which only the second needs a REST, at 4194304 / 2 = 2097152.
    // Without a record the part's length of 3145728 is the offset.
    const Case cases[] = {
        {"a record that fits", fits, holed, {"REST 1048576"}},
        {"a record of another size", "tarntool segments 1\nsize 999\nmissing 0 999\n", holed, {"REST 2097152"}},
        {"a record that does not parse", "tarntool segments 1\nsize 4194304\nmissing 9 x\n", holed, {"REST 2097152"}},
        {"no record: the part is the file's start", "", content.substr(0, 3 * kMebibyte), {"REST 3145728"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string target = dir / "f";
        writeFile(target + ".part", c.part);
        // An empty record stands for no record file at all, which is not the same as an empty
        // file.
        if (!c.record.empty())
            writeFile(target + ".part.segments", c.record);
        HostileServer::Script script;
        script.data = content;
        script.featReply = kFeaturesWithRest;
        script.sessions = 2;
        HostileServer server(script);
        const auto r = tool(dir.str(), "ftp get --resume --segments 2 --timeout 5 " + quote(server.url("/file.bin")) +
                                           " " + quote(target));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(readFile(target) == content);
        EXPECT_FALSE(fs::exists(target + ".part"));
        EXPECT_FALSE(fs::exists(target + ".part.segments"));
        std::vector<std::string> sent;
        for (const std::string& command : server.commands())
            if (command.rfind("REST ", 0) == 0)
                sent.push_back(command);
        // The sessions run side by side, so the order in which their commands arrive is not fixed.
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, c.restarts);
    }
}
