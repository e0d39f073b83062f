// tarntool ftp probe against the scripted server and a real vsftpd.
#include "ScriptedServer.h"
#include "ServerProcess.h"
#include "ToolRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using ftptest::ScriptedServer;
using testsupport::quote;

namespace {

// tarntool with the environment it needs and nothing of the caller's FTP settings.
testsupport::CommandResult probe(const std::string& environment, const std::string& arguments)
{
    return testsupport::run("env -u TARN_FTP_PASSWORD -u TARN_FTP_FW_PASSWORD " + environment + " " +
                            std::string(TARNTOOL_PATH) + " ftp probe " + arguments);
}

std::string url(const std::string& user, unsigned short port)
{
    return "ftp://" + (user.empty() ? std::string() : user + "@") + "127.0.0.1:" + std::to_string(port);
}

} // namespace

TEST(FtpProbe, PrintsTheDialogueWithThePasswordMasked)
{
    testsupport::TempDir home;
    ScriptedServer server;
    server.send("220-Welcome\r\n220 ready\r\n")
        .reply("331 password please\r\n")
        .reply("230 logged on\r\n")
        .reply("250 root\r\n")
        .reply("211-Features:\r\n EPSV\r\n MLST type*;size*;\x1b[31m\r\n SIZE\r\n211 End\r\n")
        .reply("215 UNIX Type: L8\r\n")
        .reply("257 \"/\" is current\r\n")
        .reply("200 NOOP ok\r\n");
    server.start();
    const auto r = probe(tooltest::homeIs(home.str()) + " TARN_FTP_PASSWORD=s3cret", url("alice", server.port()));
    server.stop();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "< 220-Welcome\n< 220 ready\n> USER alice\n< 331 password please\n> PASS ****\n< 230 logged on\n"
                     "> CWD /\n< 250 root\n> FEAT\n< 211-Features:\n<  EPSV\n<  MLST type*;size*;\\x1b[31m\n<  SIZE\n"
                     "< 211 End\n"
                     "= IPv4 127.0.0.1; features: EPSV MLST(type*;size*;\\x1b[31m) SIZE\n"
                     "> SYST\n< 215 UNIX Type: L8\n> PWD\n< 257 \"/\" is current\n"
                     "> NOOP\n< 200 NOOP ok\n> QUIT\n< 221 Bye.\n");
    EXPECT_EQ(server.lines(),
              (std::vector<std::string>{"USER alice", "PASS s3cret", "CWD /", "FEAT", "SYST", "PWD", "NOOP", "QUIT"}));
}

TEST(FtpProbe, QuietPrintsNothingButTheConversationHappens)
{
    testsupport::TempDir home;
    ScriptedServer server;
    server.send("220 ready\r\n")
        .reply("230 logged on\r\n")
        .reply("250 root\r\n")
        .reply("211-Features:\r\n EPSV\r\n211 End\r\n")
        .reply("215 UNIX Type: L8\r\n")
        .reply("257 \"/\" is current\r\n")
        .reply("200 NOOP ok\r\n");
    server.start();
    const auto r = probe(tooltest::homeIs(home.str()), "-q " + quote(url("", server.port())));
    server.stop();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(server.lines(),
              (std::vector<std::string>{"USER anonymous", "CWD /", "FEAT", "SYST", "PWD", "NOOP", "QUIT"}));
}

TEST(FtpProbe, PasswordFromNetrcAndFirewallLogon)
{
    testsupport::TempDir home;
    testsupport::writeFile(home / ".netrc", "machine other.example login alice password wrong\n"
                                            "machine ftp.example login bob password notmine\n"
                                            "machine ftp.example login alice password fromnetrc\n"
                                            "default login alice password fallback\n");
    std::filesystem::permissions(std::filesystem::u8path(home / ".netrc"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ScriptedServer server;
    server.send("220 proxy\r\n")
        .reply("331 fw password\r\n")
        .reply("230 through\r\n")
        .reply("331 password\r\n")
        .reply("230 in\r\n")
        .reply("250 root\r\n")
        .reply("500 FEAT not understood\r\n")
        .reply("215 UNIX\r\n")
        .reply("257 \"/\"\r\n")
        .reply("200 ok\r\n");
    server.start();
    const auto r = probe(tooltest::homeIs(home.str()) + " TARN_FTP_FW_PASSWORD=fwpw",
                         "ftp://alice@ftp.example --firewall USER_AFTER_LOGON --fw-host 127.0.0.1 --fw-port " +
                             std::to_string(server.port()) + " --fw-user gate --timeout 2");
    server.stop();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(server.lines(),
              (std::vector<std::string>{"USER gate", "PASS fwpw", "USER alice@ftp.example", "PASS fromnetrc", "CWD /",
                                        "FEAT", "SYST", "PWD", "NOOP", "QUIT"}));
    EXPECT_NE(r.out.find("\n= IPv4 127.0.0.1; features: none (FEAT refused)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("fromnetrc"), std::string::npos);
    EXPECT_EQ(r.out.find("fwpw"), std::string::npos);
}

TEST(FtpProbe, FailedLogonExitsWithItsCause)
{
    testsupport::TempDir home;
    ScriptedServer server;
    server.send("220 ready\r\n").reply("530 Login incorrect.\r\n");
    server.start();
    const auto r = probe(tooltest::homeIs(home.str()), url("", server.port()) + " --timeout 2");
    server.stop();
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(r.err, "tarntool: logon to 127.0.0.1 failed: the server answered: 530 Login incorrect.\n");
    // The client's end still says goodbye.
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"USER anonymous", "QUIT"}));

    const auto refused = probe(tooltest::homeIs(home.str()), url("", ftptest::freeLoopbackPort()));
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_EQ(refused.err, "tarntool: logon to 127.0.0.1 failed: connection refused\n");
}

TEST(FtpProbe, BadUsage)
{
    const char* const cases[] = {
        "ftp://alice:secret@127.0.0.1",
        "http://127.0.0.1",
        "ftp://127.0.0.1 --firewall NO_SUCH_TYPE",
        "ftp://127.0.0.1 --firewall PROXY_OPEN",
        "ftp://127.0.0.1:99999",
        "ftp://[::1",
        "ftp://[::1]x",
        "ftp://[::1]:0",
        "",
    };
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        const auto r = probe("", arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.rfind("tarntool: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

class FtpProbeReal : public ::testing::TestWithParam<const char*>
{};

TEST_P(FtpProbeReal, AgainstVsftpd)
{
    ftptest::RealFtpServer server(ftptest::RealFtpServer::Vsftpd, GetParam());
    if (ftptest::missing(server.start()))
        return;
    testsupport::TempDir home;
    const bool ipv6 = std::string(GetParam()) == "::1";
    const std::string address = ipv6 ? "ftp://[::1]:" + std::to_string(server.port()) : url("", server.port());
    const auto r = probe(tooltest::homeIs(home.str()) + " TARN_FTP_PASSWORD=guest@example.com",
                         address + " --timeout 5");
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("> USER anonymous\n< 331 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("> PASS ****\n< 230 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("> SYST\n< 215 UNIX Type: L8\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("> PWD\n< 257 \"/\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("> QUIT\n< 221 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("guest@example.com"), std::string::npos);
    const std::string features = std::string("\n= ") + (ipv6 ? "IPv6 ::1" : "IPv4 127.0.0.1") +
                                 "; features: EPSV EPRT SIZE MDTM REST-STREAM\n";
    EXPECT_NE(r.out.find(features), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Loopback, FtpProbeReal, ::testing::Values("127.0.0.1", "::1"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param) == "::1" ? "IPv6" : "IPv4";
                         });
