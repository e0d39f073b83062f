// tarntool ftp: logons, passwords and netrc files, and what a failed logon
// tells the user, against the hostile server.
#include "HostileServer.h"
#include "ServerProcess.h"
#include "ToolRun.h"

#include "platform/ChildProcess.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <utility>

using testsupport::quote;
using testsupport::TempDir;
using testsupport::writeFile;
using tooltest::holds;
using tooltest::HostileServer;
using tooltest::pattern;
using tooltest::tool;

namespace {

namespace fs = std::filesystem;

// Only the owner may read and write the file.
void makePrivate(const std::string& file)
{
    fs::permissions(fs::u8path(file), fs::perms::owner_read | fs::perms::owner_write);
}

// Each ftp command with the address of the server.
std::vector<std::string> everyCommand(const HostileServer& server, const TempDir& dir)
{
    writeFile(dir / "up.txt", "up");
    return {"ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / "got.bin"),
            "ftp put " + quote(dir / "up.txt") + " " + quote(server.url("/")), "ftp ls " + quote(server.url("/")),
            "ftp probe " + quote(server.url())};
}

} // namespace

TEST(FtpLogon, RefusedLogonIsOneLineAndExitFiveForEveryCommand)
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
            EXPECT_EQ(r.exitCode, 5);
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
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "tarntool: logon to 127.0.0.1 failed: connection refused\n");

    // The Winsock number only with --verbose.
    r = tool(home.str(), "ftp ls -v " + quote("ftp://127.0.0.1:" + std::to_string(ftptest::freeLoopbackPort()) + "/"));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("tarntool: logon to 127.0.0.1 failed: connection refused (Winsock error 10061)\n"),
              std::string::npos)
        << r.err;

    // A server that closes after the logon: not the last good reply but the close.
    HostileServer::Script script;
    script.data = std::string(1000, 'x');
    script.closeAfter = 0;
    HostileServer closing(script);
    r = tool(home.str(), "ftp get " + quote(closing.url("/file.bin")) + " " + quote(home / "f") + " --timeout 3");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "tarntool: download of /file.bin failed: connection closed by the server\n");

    // A refused AUTH TLS says so, with the command and the reply (exit 7, a
    // TLS failure), and a refusal of several lines is quoted whole, its last
    // line included (exit 6, the remote file refused).
    HostileServer noTls({});
    r = tool(home.str(), "ftp ls " + quote(noTls.url("/")) + " --tls --timeout 3");
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(r.err, "tarntool: logon to 127.0.0.1 failed: the server refused AUTH TLS: 502 not here\n");
    HostileServer::Script refusing;
    refusing.retrReply = "550-No such file.\r\n550-Ask the scanner's operator.\r\n550 Good bye.\r\n";
    HostileServer manyLines(refusing);
    r = tool(home.str(), "ftp get " + quote(manyLines.url("/other.bin")) + " " + quote(home / "o") + " --timeout 3");
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_EQ(r.err, "tarntool: download of /other.bin failed: the server answered: 550-No such file.\n"
                     "  550-Ask the scanner's operator.\n  550 Good bye.\n");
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
        // Beyond the ANSI code page too: the variable is read as the prompt reads, in UTF-8.
        {"alice@", "machine 127.0.0.1 login alice password fromnetrc\n",
         "TARN_FTP_PASSWORD=fromenv-\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c", "USER alice",
         "PASS fromenv-\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c"},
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
        makePrivate(home / ".netrc");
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

#ifdef _WIN32
namespace {

// tarntool.exe probing the address, started by this Windows program with the
// variables set (an empty value unsets one) in the environment it inherits:
// for a program the Linux side starts, Wine sets USERPROFILE, HOMEDRIVE and
// HOMEPATH from its own profile. True when it ended within the bound.
bool probeWithVariables(const std::vector<std::pair<std::string, std::string>>& variables, const std::string& address,
                        const std::string& errorFile)
{
    for (const auto& [name, value] : variables)
        _putenv_s(name.c_str(), value.c_str());
    _putenv_s("TARN_FTP_PASSWORD", "");
    // TARNTOOL_PATH ends with the program's Linux name, which Wine shows on drive Z:.
    const std::string program = TARNTOOL_PATH;
    tarntools::platform::ChildProcess child(
        {"Z:" + program.substr(program.rfind(' ') + 1), "ftp", "probe", address, "--timeout", "3"}, errorFile);
    std::string line;
    while (child.readLine(line, 10000))
        if (line.rfind("< 221", 0) == 0)
            return true;
    return false;
}

} // namespace
#endif

TEST(FtpLogon, NetrcIsFoundInTheHomeFolderOfEitherSystem)
{
    // HOME first; then USERPROFILE, then HOMEDRIVE with HOMEPATH, as Windows
    // names the home folder. An empty variable names no folder. On Windows a
    // home folder's _netrc counts too, after its .netrc, as curl reads them.
    TempDir homes;
    const std::string home = homes / "home", profile = homes / "profile", drive = homes / "drive";
    for (const std::string& folder : {home, profile, drive + "/path"}) {
        fs::create_directories(fs::u8path(folder));
        const std::string netrc = folder + "/.netrc";
        writeFile(netrc,
                  "machine 127.0.0.1 login alice password in-" + fs::u8path(folder).filename().u8string() + "\n");
        makePrivate(netrc);
    }
#ifdef _WIN32
    const std::string underscore = homes / "underscore";
    fs::create_directories(fs::u8path(underscore));
    writeFile(underscore + "/_netrc", "machine 127.0.0.1 login alice password in-underscore\n");
    writeFile(profile + "/_netrc", "machine 127.0.0.1 login alice password second-in-profile\n");
    struct Case {
        std::vector<std::pair<std::string, std::string>> variables;
        const char* pass;
    };
    const Case cases[] = {
        {{{"HOME", home}, {"USERPROFILE", profile}}, "PASS in-home"},
        {{{"HOME", ""}, {"USERPROFILE", profile}, {"HOMEDRIVE", drive}, {"HOMEPATH", "/path"}}, "PASS in-profile"},
        {{{"HOME", ""}, {"USERPROFILE", ""}, {"HOMEDRIVE", drive}, {"HOMEPATH", "/path"}}, "PASS in-path"},
        {{{"HOME", underscore}, {"USERPROFILE", profile}}, "PASS in-underscore"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        HostileServer server({});
        EXPECT_TRUE(
            probeWithVariables(c.variables, "ftp://alice@127.0.0.1:" + std::to_string(server.port()), homes / "err"))
            << testsupport::readFile(homes / "err");
        EXPECT_TRUE(holds(server.commands(), c.pass));
    }
#else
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
                                        c.environment + " " + std::string(TARNTOOL_PATH) + " ftp probe " +
                                        quote(address) + " --timeout 3");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(holds(server.commands(), c.pass));
    }
#endif
}

// A netrc must be a private regular file of bounded size; anything else is
// refused at once, before the logon, whether it was found in the home folder
// or named.
TEST(FtpLogon, NetrcThatIsNotPrivateOrNotARegularFileIsRefusedAtOnce)
{
    TempDir home;
    const std::string netrc = home / ".netrc";
    const std::string entry = "machine 127.0.0.1 login alice password secret\n";
    const std::string refusedOpen = " holds passwords and others have access to it; refused (chmod 600 " + netrc +
                                    " to use it)\n";
    struct Case {
        const char* name;
        std::function<std::string()> make; // makes the file; the netrc file to name, or "" for the home's
        std::string message;               // empty: the password is used
    };
    const Case cases[] = {
#ifndef _WIN32
        {"private",
         [&] {
             writeFile(netrc, entry);
             makePrivate(netrc);
             return std::string();
         },
         ""},
        {"read-only for the owner",
         [&] {
             writeFile(netrc, entry);
             fs::permissions(fs::u8path(netrc), fs::perms::owner_read);
             return std::string();
         },
         ""},
        {"readable by others",
         [&] {
             writeFile(netrc, entry);
             fs::permissions(fs::u8path(netrc), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                    fs::perms::others_read);
             return std::string();
         },
         netrc + refusedOpen},
        {"writable by the group",
         [&] {
             writeFile(netrc, entry);
             fs::permissions(fs::u8path(netrc),
                             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
             return std::string();
         },
         netrc + refusedOpen},
        {"executable by others",
         [&] {
             writeFile(netrc, entry);
             fs::permissions(fs::u8path(netrc),
                             fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_exec);
             return std::string();
         },
         netrc + refusedOpen},
        {"a FIFO nobody writes",
         [&] {
             testsupport::run("mkfifo -m 600 " + quote(netrc));
             return std::string();
         },
         netrc + " is not a regular file; refused as a netrc file\n"},
        {"an endless device", [&] { return std::string("/dev/zero"); },
         "/dev/zero is not a regular file; refused as a netrc file\n"},
        {"a folder",
         [&] {
             fs::create_directory(fs::u8path(netrc));
             return std::string();
         },
         netrc + " is not a regular file; refused as a netrc file\n"},
#else
        {"the null device", [&] { return std::string("NUL"); }, "NUL is not a regular file; refused as a netrc file\n"},
#endif
        {"larger than a netrc",
         [&] {
             writeFile(netrc, entry + std::string(1u << 20, '#'));
             makePrivate(netrc);
             return std::string();
         },
         netrc + " is larger than 1 MiB; refused as a netrc file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fs::u8path(netrc));
        const std::string named = c.make();
        HostileServer server({});
        const std::string address = "ftp://alice@127.0.0.1:" + std::to_string(server.port());
        const auto started = std::chrono::steady_clock::now();
        const auto r = testsupport::run(
            "timeout 20 env -u TARN_FTP_PASSWORD -u TARN_FTP_FW_PASSWORD " + tooltest::homeIs(home.str()) + " " +
            std::string(TARNTOOL_PATH) + " ftp probe " + quote(address) +
            (named.empty() ? std::string() : " --netrc-file " + quote(named)) + " --timeout 3");
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 10.0);
        if (c.message.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(holds(server.commands(), "PASS secret"));
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, "tarntool: " + c.message);
            EXPECT_TRUE(server.commands().empty());
        }
    }
#ifndef _WIN32
    // Another user's file, however private: only root can make one.
    writeFile(netrc, entry);
    makePrivate(netrc);
    if (testsupport::run("chown nobody " + quote(netrc) + " 2>/dev/null").exitCode == 0) {
        HostileServer server({});
        const auto r = tool(home.str(), "ftp probe " + quote("ftp://alice@127.0.0.1:" + std::to_string(server.port())) +
                                            " --timeout 3");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tarntool: " + netrc + " belongs to another user; refused as a netrc file\n");
        EXPECT_TRUE(server.commands().empty());
    }
#endif
}

TEST(FtpLogon, NetrcFileOptionNamesTheFileToRead)
{
    // --netrc-file names another file, which is private; the home folder's
    // netrc is not read then.
    TempDir home;
    writeFile(home / ".netrc", "machine 127.0.0.1 login alice password from-home\n");
    makePrivate(home / ".netrc");
    writeFile(home / "logons", "machine 127.0.0.1 login alice password private\n");
    makePrivate(home / "logons");
    HostileServer server({});
    const std::string address = "ftp://alice@127.0.0.1:" + std::to_string(server.port());
    auto r = tool(home.str(),
                  "ftp probe " + quote(address) + " --netrc-file " + quote(home / "logons") + " --timeout 3");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(holds(server.commands(), "PASS private"));
    EXPECT_FALSE(holds(server.commands(), "PASS from-home"));

    r = tool(home.str(), "ftp probe " + quote(address) + " --netrc-file " + quote(home / "absent"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tarntool: cannot read the netrc file " + (home / "absent") + "\n");
}

// While the tool holds a password no crash may write its memory to a core
// file: the limit is 0 and cannot be raised again.
TEST(FtpLogon, NoCoreFileWhileAPasswordIsHeld)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no core files; its crash settings (an unhandled-exception filter that ends the "
                    "process, no fault dialog, reports without the heap) live inside tarntool.exe, where no other "
                    "process can read them";
#else
    TempDir home;
    writeFile(home / "logons", "machine 127.0.0.1 login alice password secret\n");
    makePrivate(home / "logons");
    HostileServer::Script script;
    script.data = pattern(1000);
    script.stallAfter = 10;
    HostileServer server(script);
    tooltest::ToolProcess process({"ftp", "get", "ftp://alice@127.0.0.1:" + std::to_string(server.port()) + "/file.bin",
                                   home / "f", "--netrc-file", home / "logons", "--timeout", "20"},
                                  home / "out", home / "err");
    ASSERT_TRUE(tooltest::eventually([&] { return holds(server.commands(), "RETR /file.bin"); }, 10000))
        << tooltest::ToolProcess::text(home / "err");
    EXPECT_TRUE(holds(server.commands(), "PASS secret"));
    const std::string limits = testsupport::readFile("/proc/" + std::to_string(process.id()) + "/limits");
    const std::size_t line = limits.find("Max core file size");
    ASSERT_NE(line, std::string::npos) << limits;
    std::istringstream fields(limits.substr(line + std::string("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0");
    EXPECT_EQ(hard, "0");
    process.interrupt();
    EXPECT_TRUE(process.waitEnd(10000));
#endif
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
                            " " + quote(home / "f") + " --timeout 3",
                        "TARN_FTP_PASSWORD=pw");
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
        // An address that is refused for another reason does not show its password.
        {"ftp://alice:secret@127.0.0.1/a%zz", "tarntool: bad %-escape in ftp://alice:****@127.0.0.1/a%zz\n"},
        {"http://alice:secret@127.0.0.1/f", "tarntool: not an ftp:// address: http://alice:****@127.0.0.1/f\n"},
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
    EXPECT_EQ(v6.exitCode, 3);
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
    const auto r = tooltest::typedOnTerminal(
        "env -u TARN_FTP_PASSWORD " + tooltest::homeIs(home.str()) + " timeout --foreground 20 " +
            std::string(TARNTOOL_PATH) + " ftp probe " +
            quote("ftp://alice@127.0.0.1:" + std::to_string(server.port())) + " --timeout 5",
        "alice@127.0.0.1:", "typed secret", home.str());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(holds(server.commands(), "PASS typed secret"));
    const std::string shown = tooltest::terminalText(r.out);
    EXPECT_NE(shown.find("Password for alice@127.0.0.1: "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("typed secret"), std::string::npos) << shown;
}

// Without a password from anywhere and no terminal to ask on, a named user is
// told so before anything is sent; the server is never reached.
TEST(FtpLogon, NamedUserWithoutAnyPasswordIsToldBeforeConnecting)
{
    TempDir home;
    writeFile(home / "netrc", "machine 127.0.0.1 login bob password other\n");
    makePrivate(home / "netrc");
    const struct {
        const char* options;
        std::string where;
    } cases[] = {
        {"", "~/.netrc"},
        {" --netrc-file NETRC", home / "netrc"},
    };
    for (const auto& c : cases) {
        HostileServer server({});
        std::string options = c.options;
        if (!options.empty())
            options = " --netrc-file " + quote(home / "netrc");
        const auto r = tool(
            home.str(), "ftp ls " + quote("ftp://alice@127.0.0.1:" + std::to_string(server.port()) + "/") + options);
        EXPECT_EQ(r.exitCode, 1) << c.where;
        EXPECT_EQ(r.err, "tarntool: no password for alice@127.0.0.1: none in TARN_FTP_PASSWORD or " + c.where +
                             ", and no terminal to ask on\n");
        EXPECT_TRUE(server.commands().empty()) << c.where;
    }
}
