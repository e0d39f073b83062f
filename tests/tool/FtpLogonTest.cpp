// tarntool ftp: logons, passwords and netrc files, and what a failed logon
// tells the user, against the hostile server.
#include "HostileServer.h"
#include "ServerProcess.h"
#include "ToolRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using testsupport::quote;
using testsupport::TempDir;
using testsupport::writeFile;
using tooltest::holds;
using tooltest::HostileServer;
using tooltest::pattern;
using tooltest::tool;

namespace {

// Each ftp command with the address of the server.
std::vector<std::string> everyCommand(const HostileServer& server, const TempDir& dir)
{
    writeFile(dir / "up.txt", "up");
    return {"ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / "got.bin"),
            "ftp put " + quote(dir / "up.txt") + " " + quote(server.url("/")), "ftp ls " + quote(server.url("/")),
            "ftp probe " + quote(server.url())};
}

} // namespace

TEST(FtpLogon, RefusedLogonIsOneLineAndExitOneForEveryCommand)
{
    struct Case {
        const char* greeting;
        const char* passReply;
        const char* message;
    };
    const Case cases[] = {
        {"220 hostile ready\r\n", "530 Login incorrect.\r\n",
         "tarntool: logon to 127.0.0.1 failed: the server answered: 530 Login incorrect.\n"},
        {"421 Too many users, \x1b[2Jgo away.\r\n", "230 unused\r\n",
         "tarntool: logon to 127.0.0.1 failed: the server answered: 421 Too many users, \\x1b[2Jgo away.\n"},
    };
    TempDir home;
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < 4; ++i) {
            HostileServer::Script script;
            script.greeting = c.greeting;
            script.passReply = c.passReply;
            HostileServer server(script);
            const std::string command = everyCommand(server, home)[i];
            SCOPED_TRACE(command);
            const auto r = tool(home.str(), command + " --timeout 3", "TARN_FTP_PASSWORD=wrong");
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, c.message);
            EXPECT_FALSE(std::filesystem::exists(home / "got.bin"));
            EXPECT_FALSE(std::filesystem::exists(home / "got.bin.part"));
        }
    }
}

TEST(FtpLogon, MessagesNameTheCause)
{
    TempDir home;
    // Nobody listens on a port that was free a moment ago.
    auto r = tool(home.str(),
                  "ftp ls " + quote("ftp://127.0.0.1:" + std::to_string(ftptest::freeLoopbackPort()) + "/"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tarntool: logon to 127.0.0.1 failed: connection refused\n");

    // The Winsock number only with --verbose.
    r = tool(home.str(), "ftp ls -v " + quote("ftp://127.0.0.1:" + std::to_string(ftptest::freeLoopbackPort()) + "/"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("tarntool: logon to 127.0.0.1 failed: connection refused (Winsock error 10061)\n"),
              std::string::npos)
        << r.err;

    // A server that closes after the logon: not the last good reply but the close.
    HostileServer::Script script;
    script.data = std::string(1000, 'x');
    script.closeAfter = 0;
    HostileServer closing(script);
    r = tool(home.str(), "ftp get " + quote(closing.url("/file.bin")) + " " + quote(home / "f") + " --timeout 3");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tarntool: download of /file.bin failed: connection closed by the server\n");
}

TEST(FtpLogon, AnonymousLogonSendsTheAnonymousPassword)
{
    TempDir home;
    HostileServer server({});
    const auto r = tool(home.str(), "ftp probe " + quote(server.url()) + " --timeout 3");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = server.commands();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "USER anonymous");
    EXPECT_EQ(lines[1], "PASS tarntools@localhost");
}

TEST(FtpLogon, PasswordFromTheEnvironmentThenNetrc)
{
    struct Case {
        const char* address; // user part of the address
        const char* netrc;
        const char* environment;
        const char* user; // expected lines
        const char* pass;
    };
    const Case cases[] = {
        {"alice@", "machine 127.0.0.1 login alice password fromnetrc\n", "", "USER alice", "PASS fromnetrc"},
        {"alice@", "machine 127.0.0.1 login alice password fromnetrc\n", "TARN_FTP_PASSWORD=fromenv", "USER alice",
         "PASS fromenv"},
        // The login of the entry when the address names no user.
        {"", "machine 127.0.0.1 login bob password bobs\n", "", "USER bob", "PASS bobs"},
        // Another user's entry does not fit; the default one does.
        {"alice@", "machine 127.0.0.1 login bob password bobs\ndefault login alice password fallback\n", "",
         "USER alice", "PASS fallback"},
        // Comments, quoted values and a macdef block are read as ftp(1) reads them.
        {"alice@",
         "# logons\nmacdef init\nmachine 127.0.0.1 login alice password macro\n\n"
         "machine OTHER login alice password other\n"
         "machine 127.0.0.1 login alice password \"two words \\\" quoted\"\n",
         "", "USER alice", "PASS two words \" quoted"},
        // Host names compare without case.
        {"alice@", "MACHINE-is-not-a-keyword x\nmachine 127.0.0.1 login alice password p1\n", "", "USER alice",
         "PASS p1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.netrc);
        TempDir home;
        writeFile(home / ".netrc", c.netrc);
        ::chmod((home / ".netrc").c_str(), 0600);
        HostileServer server({});
        const std::string address = "ftp://" + std::string(c.address) + "127.0.0.1:" + std::to_string(server.port());
        const auto r = tool(home.str(), "ftp probe " + quote(address) + " --timeout 3", c.environment);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto lines = server.commands();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.user);
        EXPECT_EQ(lines[1], c.pass);
        EXPECT_EQ(r.out.find(std::string(c.pass).substr(5)), std::string::npos) << "password shown: " << r.out;
    }
}

TEST(FtpLogon, NetrcIsFoundInTheHomeFolderOfEitherSystem)
{
    // HOME first; then USERPROFILE, then HOMEDRIVE with HOMEPATH, as Windows
    // names the home folder. An empty variable names no folder.
    TempDir homes;
    const std::string home = homes / "home", profile = homes / "profile", drive = homes / "drive";
    for (const std::string& folder : {home, profile, drive + "/path"}) {
        std::filesystem::create_directories(folder);
        const std::string netrc = folder + "/.netrc";
        writeFile(netrc, "machine 127.0.0.1 login alice password in-" +
                             std::filesystem::path(folder).filename().string() + "\n");
        ::chmod(netrc.c_str(), 0600);
    }
    struct Case {
        std::string environment;
        const char* pass;
    };
    const Case cases[] = {
        {"HOME=" + quote(home) + " USERPROFILE=" + quote(profile), "PASS in-home"},
        {"USERPROFILE=" + quote(profile) + " HOMEDRIVE=" + quote(drive) + " HOMEPATH=/path", "PASS in-profile"},
        {"HOME= USERPROFILE= HOMEDRIVE=" + quote(drive) + " HOMEPATH=/path", "PASS in-path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        HostileServer server({});
        const std::string address = "ftp://alice@127.0.0.1:" + std::to_string(server.port());
        const auto r = testsupport::run("env -u TARN_FTP_PASSWORD -u HOME -u USERPROFILE -u HOMEDRIVE -u HOMEPATH " +
                                        c.environment + " " + quote(TARNTOOL_PATH) + " ftp probe " + quote(address) +
                                        " --timeout 3");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(holds(server.commands(), c.pass));
    }
}

TEST(FtpLogon, NetrcThatOthersCanReadIsRefused)
{
    TempDir home;
    writeFile(home / ".netrc", "machine 127.0.0.1 login alice password secret\n");
    ::chmod((home / ".netrc").c_str(), 0644);
    HostileServer server({});
    const std::string address = "ftp://alice@127.0.0.1:" + std::to_string(server.port());
    auto r = tool(home.str(), "ftp probe " + quote(address) + " --timeout 3");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tarntool: " + (home / ".netrc") +
                         " holds a password and others can read it; refused (chmod 600 " + (home / ".netrc") +
                         " to use it)\n");
    EXPECT_FALSE(holds(server.commands(), "PASS secret"));

    // --netrc-file names another file, which is private.
    writeFile(home / "logons", "machine 127.0.0.1 login alice password private\n");
    ::chmod((home / "logons").c_str(), 0600);
    HostileServer second({});
    r = tool(home.str(), "ftp probe " + quote("ftp://alice@127.0.0.1:" + std::to_string(second.port())) +
                             " --netrc-file " + quote(home / "logons") + " --timeout 3");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(holds(second.commands(), "PASS private"));

    r = tool(home.str(), "ftp probe " + quote(address) + " --netrc-file " + quote(home / "absent"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tarntool: cannot read the netrc file " + (home / "absent") + "\n");
}

TEST(FtpLogon, VerboseShowsTheDialogueWithThePasswordMaskedAndQuietNothing)
{
    TempDir home;
    HostileServer::Script script;
    script.data = "abc";
    HostileServer server(script);
    auto r = tool(home.str(),
                  "ftp get -v " + quote("ftp://alice@127.0.0.1:" + std::to_string(server.port()) + "/file.bin") + " " +
                      quote(home / "f") + " --timeout 3",
                  "TARN_FTP_PASSWORD=s3cret");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.rfind("< 220 hostile ready\n> USER alice\n< 331 password please\n> PASS ****\n< 230 logged on\n"
                          "> CWD /\n",
                          0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("> RETR /file.bin\n< 150 opening data connection\n< 226 done\n> QUIT\n< 221 bye\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos);

    HostileServer quietServer(script);
    r = tool(home.str(), "ftp get -q " + quote(quietServer.url("/file.bin")) + " " + quote(home / "g"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

TEST(FtpUrl, AddressesAreDecodedAndCheckedBeforeAnyConnection)
{
    TempDir home;
    HostileServer::Script script;
    script.data = "payload";
    script.dataPath = "/dir x/file.bin";
    HostileServer server(script);
    const auto r = tool(home.str(),
                        "ftp get " +
                            quote("FtP://us%40er@127.0.0.1:" + std::to_string(server.port()) + "/dir%20x/file%2Ebin") +
                            " " + quote(home / "f") + " --timeout 3");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testsupport::readFile(home / "f"), "payload");
    EXPECT_TRUE(holds(server.commands(), "USER us@er"));
    EXPECT_TRUE(holds(server.commands(), "RETR /dir x/file.bin"));

    struct Case {
        const char* address;
        const char* message;
    };
    const Case refused[] = {
        {"ftp://alice:secret@127.0.0.1/f",
         "tarntool: passwords are not taken from the command line; use TARN_FTP_PASSWORD, ~/.netrc or the prompt\n"},
        {"http://127.0.0.1/f", "tarntool: not an ftp:// address: http://127.0.0.1/f\n"},
        {"ftp://127.0.0.1:99999/f", "tarntool: not a port number: 99999 in ftp://127.0.0.1:99999/f\n"},
        {"ftp://127.0.0.1:/f", "tarntool: not a port number:  in ftp://127.0.0.1:/f\n"},
        {"ftp://127.0.0.1/a%0D%0ADELE%20x", "tarntool: a line break or NUL in ftp://127.0.0.1/a%0D%0ADELE%20x\n"},
        {"ftp://127.0.0.1/a%zz", "tarntool: bad %-escape in ftp://127.0.0.1/a%zz\n"},
        {"ftp://[::1/f", "tarntool: no closing ] in ftp://[::1/f\n"},
        {"ftp:///f", "tarntool: no host in ftp:///f\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.address);
        const auto bad = tool(home.str(), "ftp get " + quote(c.address) + " " + quote(home / "x"));
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_EQ(bad.err, c.message);
    }

    // An IPv6 literal is parsed: the host reaches the connection attempt.
    const auto v6 = tool(home.str(),
                         "ftp ls " + quote("ftp://[::1]:" + std::to_string(server.port()) + "/") + " --timeout 2");
    EXPECT_EQ(v6.exitCode, 1);
    EXPECT_EQ(v6.err.rfind("tarntool: logon to ::1 failed: ", 0), 0u) << v6.err;
}

TEST(FtpLogon, PromptsForThePasswordWithoutEchoOnATerminal)
{
    if (!std::filesystem::exists("/usr/bin/script")) {
        if (ftptest::inCI())
            FAIL() << "script (bsdutils) is missing";
        GTEST_SKIP() << "script (bsdutils) is missing";
    }
    TempDir home;
    HostileServer server({});
    // script runs the tool on a terminal and types what comes on its input;
    // the typing waits (at most 20 s) until the prompt is in script's record.
    const std::string probe = "env -u TARN_FTP_PASSWORD HOME=" + quote(home.str()) + " timeout 20 " +
                              quote(TARNTOOL_PATH) + " ftp probe " +
                              quote("ftp://alice@127.0.0.1:" + std::to_string(server.port())) + " --timeout 5";
    const std::string record = (home / "typescript");
    const std::string typist = "i=0; until grep -q 'Password for' " + quote(record) +
                               " 2>/dev/null || [ $i -ge 200 ]; do sleep 0.1; i=$((i+1)); done; "
                               "printf 'typed secret\\n'";
    const auto r = testsupport::run("sh -c " + quote("(" + typist + ") | /usr/bin/script -qfec " + quote(probe) +
                                                     " " + quote(record)));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(holds(server.commands(), "PASS typed secret"));
    EXPECT_NE(r.out.find("Password for alice@127.0.0.1: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("typed secret"), std::string::npos) << r.out;
}
