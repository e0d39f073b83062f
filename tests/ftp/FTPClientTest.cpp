// The FTP client against the scripted server: logon sequences, replies, the
// command set and the safe forms.
#include "Recorder.h"
#include "ScriptedServer.h"
#include "ServerProcess.h"

#include <tarntools/ftp/FTPClient.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#ifdef _WIN32
#  include <windows.h>
#endif

using namespace nsFTP;
using ftptest::Recorder;
using ftptest::ScriptedServer;

namespace {

// Drives the client through scripted conversations and checks the return values, the lines the
// server received, and what a recording observer was shown. A test queues the server's moves
// first, then starts it, logs on and issues commands; a queued reply waits for one line from the
// client before it is sent. Many tests go through Session, which ties server, recorder and client
// together, and many are tables of cases with a fresh connection per case. The client's timeout is
// one second, and the pauses meant to trip it are longer than that.
constexpr unsigned kTimeout = 1;
// The largest sizes and restart positions the tests use: beyond 32 bits where
// long has 64 (not on Windows, where it has 32), with their texts.
#ifdef _WIN32
constexpr long kLargeSize = 2147483647L;
constexpr unsigned long kLargeOffset = 4294967295UL;
const char* const kLargeSizeText = "2147483647";
const char* const kLargeOffsetText = "4294967295";
#else
// Above 4294967296, so a value cut to 32 bits on its way would turn up as 705032704 and fail the
// comparison.
constexpr long kLargeSize = 5000000000L;
constexpr unsigned long kLargeOffset = 5000000000UL;
const char* const kLargeSizeText = "5000000000";
const char* const kLargeOffsetText = "5000000000";
#endif
const char* const kGreeting = "220 ready\r\n";

// One client with a recording observer against one scripted server.
struct Session {
    ScriptedServer server;
    Recorder recorder;
    std::unique_ptr<CFTPClient> client;

    Session() : client(std::make_unique<CFTPClient>(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout))
    {
        client->AttachObserver(&recorder);
    }
    ~Session()
    {
        // The client's destruction sends QUIT when it is still logged on, so the server has to be
        // running until that is done. In the reverse order the QUIT would go to a server already
        // stopped.
        client.reset();
        server.stop();
    }

    CLogonInfo logon() const { return CLogonInfo("127.0.0.1", server.port(), "alice", "secret", "acct"); }

    // Greeting, USER answered by 230, CWD / by 250.
    Session& plainLogon()
    {
        // The greeting goes out unasked through send, while each reply first waits for a line. The
        // 230 to USER completes the logon without PASS or ACCT, so exactly two lines, USER and
        // CWD, precede whatever a test scripts next.
        server.send(kGreeting).reply("230 in\r\n").reply("250 root\r\n");
        return *this;
    }
    void start() { server.start(); }
    bool login() { return client->Login(logon()); }

    // The lines the server received after the two of the plain logon.
    std::vector<std::string> linesAfterLogon() const
    {
        // Skips USER and CWD by position, so it fits sessions begun with plainLogon. With two
        // lines or fewer the result is empty, which also keeps begin() + 2 inside the vector.
        std::vector<std::string> all = server.lines();
        return all.size() > 2 ? std::vector<std::string>(all.begin() + 2, all.end()) : std::vector<std::string>();
    }
};

using Lines = std::vector<std::string>;

// The bytes of a literal, NULs included.
template <std::size_t N> std::string withNul(const char (&literal)[N])
{
    // N comes from the array type and counts the closing NUL, which N - 1 drops. Building the
    // string from the pointer alone would stop at the first embedded NUL: "200 end\0\r\n" has 10
    // bytes this way and 7 otherwise.
    return std::string(literal, N - 1);
}

} // namespace

// ---------------------------------------------------------------- logon

struct LogonCase {
    const char* what;
    CFirewallType type;
    unsigned short hostPort;
    Lines replies;  // one per line sent, CWD included when the logon succeeds
    Lines expected; // the lines the server receives
    bool loggedOn;
    bool logonFailedReport = false; // the table itself led to failure
};

TEST(FtpLogon, EveryFirewallSequenceOnItsBranches)
{
    // A 3xx answer moves on to the next credential and a 2xx skips what is left of that account,
    // so after 331, 332 and 230 the server has seen USER, PASS and ACCT. Some firewall sequences
    // run this twice, first with the firewall's account and then with the host's; others merge
    // both into one USER line. The flag in the last column marks a 2xx or 3xx for which the
    // sequence has no next step, as with 200 to SITE; a refused CWD or a 530 fails without it.
    const LogonCase cases[] = {
        {"none, 2xx to USER", CFirewallType::None(), 21, {"230 ok", "250 ok"}, {"USER alice", "CWD /"}, true},
        {"none, 3xx all the way",
         CFirewallType::None(),
         21,
         {"331 pw", "332 acct", "230 ok", "250 ok"},
         {"USER alice", "PASS secret", "ACCT acct", "CWD /"},
         true},
        {"none, ACCT answered 3xx",
         CFirewallType::None(),
         21,
         {"331 pw", "332 acct", "331 again"},
         {"USER alice", "PASS secret", "ACCT acct"},
         false,
         true},
        {"none, CWD refused",
         CFirewallType::None(),
         21,
         {"331 pw", "230 ok", "550 no"},
         {"USER alice", "PASS secret", "CWD /"},
         false},
        {"site hostname",
         CFirewallType::SiteHostName(),
         21,
         {"331 fw", "230 fw ok", "331 site", "331 pw", "332 acct", "230 ok", "250 ok"},
         {"USER fwuser", "PASS fwsecret", "SITE ftp.example", "USER alice", "PASS secret", "ACCT acct", "CWD /"},
         true},
        {"site hostname, SITE 2xx fails",
         CFirewallType::SiteHostName(),
         21,
         {"230 fw", "200 site"},
         {"USER fwuser", "SITE ftp.example"},
         false,
         true},
        {"site hostname, FP 3xx fails",
         CFirewallType::SiteHostName(),
         21,
         {"331 fw", "331 fw again"},
         {"USER fwuser", "PASS fwsecret"},
         false,
         true},
        {"user after logon",
         CFirewallType::UserAfterLogon(),
         21,
         {"331 fw", "230 fw", "331 pw", "230 ok", "250 ok"},
         {"USER fwuser", "PASS fwsecret", "USER alice@ftp.example", "PASS secret", "CWD /"},
         true},
        {"user after logon, ACCT",
         CFirewallType::UserAfterLogon(),
         21,
         {"230 fw", "331 pw", "332 acct", "230 ok", "250 ok"},
         {"USER fwuser", "USER alice@ftp.example", "PASS secret", "ACCT acct", "CWD /"},
         true},
        {"proxy open, 2xx",
         CFirewallType::ProxyOpen(),
         21,
         {"220 open", "230 ok", "250 ok"},
         {"OPEN ftp.example", "USER alice", "CWD /"},
         true},
        {"proxy open, 3xx",
         CFirewallType::ProxyOpen(),
         21,
         {"331 open", "331 pw", "332 acct", "230 ok", "250 ok"},
         {"OPEN ftp.example", "USER alice", "PASS secret", "ACCT acct", "CWD /"},
         true},
        {"transparent",
         CFirewallType::Transparent(),
         21,
         {"331 fw", "230 fw", "331 pw", "230 ok", "250 ok"},
         {"USER fwuser", "PASS fwsecret", "USER alice", "PASS secret", "CWD /"},
         true},
        {"transparent, ACCT 3xx fails",
         CFirewallType::Transparent(),
         21,
         {"230 fw", "331 pw", "332 acct", "331 no"},
         {"USER fwuser", "USER alice", "PASS secret", "ACCT acct"},
         false,
         true},
        {"user with no logon",
         CFirewallType::UserWithNoLogon(),
         21,
         {"331 pw", "230 ok", "250 ok"},
         {"USER alice@ftp.example", "PASS secret", "CWD /"},
         true},
        {"user with no logon, port 2121",
         CFirewallType::UserWithNoLogon(),
         2121,
         {"230 ok", "250 ok"},
         {"USER alice@ftp.example:2121", "CWD /"},
         true},
        {"fireID@remotehost",
         CFirewallType::UserFireIDatRemotehost(),
         21,
         {"331 fw", "230 fw", "331 pw", "332 acct", "230 ok", "250 ok"},
         {"USER fwuser@ftp.example", "PASS fwsecret", "USER alice", "PASS secret", "ACCT acct", "CWD /"},
         true},
        {"remoteID@remotehost fireID",
         CFirewallType::UserRemoteIDatRemoteHostFireID(),
         21,
         {"331 pw", "230 ok", "250 ok"},
         {"USER alice@ftp.example fwuser", "PASS secret", "CWD /"},
         true},
        {"remoteID@remotehost fireID, 2xx fails",
         CFirewallType::UserRemoteIDatRemoteHostFireID(),
         21,
         {"230 ok"},
         {"USER alice@ftp.example fwuser"},
         false,
         true},
        {"remoteID@fireID@remotehost",
         CFirewallType::UserRemoteIDatFireIDatRemoteHost(),
         21,
         {"331 pw", "332 acct", "230 ok", "250 ok"},
         {"USER alice@fwuser@ftp.example", "PASS secret@fwsecret", "ACCT acct", "CWD /"},
         true},
        {"remoteID@fireID@remotehost, 2xx",
         CFirewallType::UserRemoteIDatFireIDatRemoteHost(),
         21,
         {"230 ok", "250 ok"},
         {"USER alice@fwuser@ftp.example", "CWD /"},
         true},
        {"negative reply ends the logon", CFirewallType::None(), 21, {"530 no"}, {"USER alice"}, false},
    };
    for (const LogonCase& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.server.send(kGreeting);
        for (const std::string& r : c.replies)
            s.server.reply(r + "\r\n");
        s.start();
        // With a firewall the client connects to the firewall's host and port, so ftp.example is
        // not looked up and merely appears inside commands. Without one it connects to the host
        // itself, and the host fields have to be replaced by the scripted server's address.
        CLogonInfo info("ftp.example", c.hostPort, "alice", "secret", "acct", "127.0.0.1", "fwuser", "fwsecret",
                        s.server.port(), c.type);
        if (c.type == CFirewallType::None())
            info.SetHost("127.0.0.1", s.server.port(), "alice", "secret", "acct");
        EXPECT_EQ(s.client->Login(info), c.loggedOn);
        EXPECT_EQ(s.server.lines(), c.expected);

        // The observers saw the same lines, every password masked.
        Lines shown;
        for (const std::string& line : c.expected)
            shown.push_back(line.compare(0, 5, "PASS ") == 0 ? "PASS ****" : line);
        EXPECT_EQ(s.recorder.commands, shown);
        EXPECT_EQ(s.recorder.errors, c.logonFailedReport ? Lines{"Logon failed."} : Lines{});
        EXPECT_EQ(s.client->LastLogonInfo().FwType(), c.type);
    }
}

TEST(FtpLogon, GreetingMustBePositive)
{
    struct GreetingCase {
        const char* what;
        std::string greeting;
        bool loggedOn;
    };
    // What counts is the class of the first complete reply, and a 2xx lets USER go out. After a
    // 120, a 421, a line without a code or a bare close the server must have received nothing at
    // all, which the check on lines() below makes sure of.
    const GreetingCase cases[] = {
        {"2xx", "220 ready\r\n", true},
        {"multi-line 2xx", "220-welcome\r\n220-to the\r\n220 server\r\n", true},
        {"1xx: service ready later", "120 wait\r\n", false},
        {"4xx", "421 too many\r\n", false},
        {"garbage", "hello there\r\n", false},
        {"closed without a word", "", false},
    };
    for (const GreetingCase& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        if (!c.greeting.empty())
            s.server.send(c.greeting).reply("230 in\r\n").reply("250 root\r\n");
        else
            s.server.close();
        s.start();
        EXPECT_EQ(s.login(), c.loggedOn);
        if (!c.loggedOn) {
            EXPECT_EQ(s.server.lines(), Lines{});
        }
    }
}

TEST(FtpLogon, SilentGreetingTimesOutWithReport)
{
    Session s;
    // Three times the client's timeout, so the logon has to give up while the server is still
    // silent.
    s.server.pause(3000);
    s.start();
    EXPECT_FALSE(s.login());
    ASSERT_EQ(s.recorder.errors.size(), 1u);
    EXPECT_EQ(s.recorder.errors[0].rfind("Receive timeout error", 0), 0u) << s.recorder.errors[0];
    EXPECT_FALSE(s.client->IsConnected());
}

TEST(FtpLogon, RefusedConnectionReportsTheSocketError)
{
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    Recorder recorder;
    client.AttachObserver(&recorder);
    CLogonInfo info;
    info.SetHost("127.0.0.1", ftptest::freeLoopbackPort(), "alice", "x", "");
    EXPECT_FALSE(client.Login(info));
    // 0x274d is 10061, Winsock's number for a refused connection; it is expected on every
    // platform, since the check is not conditional.
    EXPECT_EQ(recorder.errors, Lines{"Connect error 0x0000274d"});
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.Logout(), -1);
}

// ---------------------------------------------------------------- replies

TEST(FtpReply, CodeValidity)
{
    struct CodeCase {
        std::string text;
        bool valid;
        std::string code;
    };
    // By these cases a code needs 1 to 5 as its first character and 0 to 5 as its second, while
    // the third is not looked at: 15x passes, 160 and 1a0 do not. A rejected text of three or more
    // characters is still kept as the text, but the code is emptied.
    const CodeCase cases[] = {
        {"200 ok", true, "200"}, {"100", true, "100"},  {"559 x", true, "559"},
        {"15x", true, "15x"},    {"600 no", false, ""}, {"060 no", false, ""},
        {"160 no", false, ""},   {"1a0", false, ""},    {"abc", false, ""},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.text);
        CReply reply;
        EXPECT_EQ(reply.Set(c.text), c.valid);
        EXPECT_EQ(reply.Text(), c.text);
        EXPECT_STREQ(reply.Code(), c.code.c_str());
    }
    // A text too short for a code keeps the code it had.
    CReply reply;
    ASSERT_TRUE(reply.Set("250 done"));
    EXPECT_FALSE(reply.Set("25"));
    EXPECT_EQ(reply.Text(), "25");
    EXPECT_STREQ(reply.Code(), "250");
}

struct ReplyCase {
    const char* what;
    std::string sent; // the server's bytes for one NOOP
    // 0 for a 2xx, 1 for a 4xx or 5xx, and -1 for a reply of another class or without a valid
    // code. A -1 here does not mean that the connection is lost; the loop checks that it is still
    // up.
    int result;
    std::string text; // the reply text observers see
};

TEST(FtpReply, MultiLineEndingsAndLineEnds)
{
    // A multi-line reply ends at the line that repeats the opening code followed by a blank. So
    // after 230- neither "231 other" nor "230end" closes it, and both stay in the text. A final CR
    // LF is removed, but a line feed on its own is not a full line end and remains.
    const ReplyCase cases[] = {
        {"single line", "200 fine\r\n", 0, "200 fine"},
        {"three lines", "230-one\r\n230-two\r\n230 three\r\n", 0, "230-one\r\n230-two\r\n230 three"},
        {"same code with hyphen and other code do not end it", "230-one\r\n230-still\r\n231 other\r\n230 end\r\n", 0,
         "230-one\r\n230-still\r\n231 other\r\n230 end"},
        {"a line without the blank does not end it", "230-one\r\n230end\r\n230 end\r\n", 0,
         "230-one\r\n230end\r\n230 end"},
        {"bare line feed stays in the text", "200 fine\n", 0, "200 fine\n"},
        {"negative", "550 no such file\r\n", 1, "550 no such file"},
        {"other class", "150 opening\r\n", -1, "150 opening"},
        {"garbage", "hello\r\n", -1, "hello"},
        {"too short", "20\r\n", -1, "20"},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.plainLogon().server.reply(c.sent);
        s.start();
        ASSERT_TRUE(s.login());
        EXPECT_EQ(s.client->Noop(), c.result);
        EXPECT_EQ(s.recorder.lastReply(), c.text);
        EXPECT_TRUE(s.client->IsConnected());
    }
}

TEST(FtpReply, SplitAtEveryBytePositionGivesTheSameReply)
{
    const std::string reply = "230-first\r\n230 last\r\n";
    // The reply has 21 bytes, so the loop makes 20 cuts. A cut of 10, for one, parts CR from LF,
    // and 11 leaves a complete first line with nothing behind it.
    for (std::size_t cut = 1; cut < reply.size(); ++cut) {
        SCOPED_TRACE(cut);
        Session s;
        s.plainLogon().server.read().send(reply.substr(0, cut)).pause(15).send(reply.substr(cut));
        s.start();
        ASSERT_TRUE(s.login());
        EXPECT_EQ(s.client->Noop(), 0);
        EXPECT_EQ(s.recorder.lastReply(), "230-first\r\n230 last");
        // Nothing of the reply is left over for the next one.
        EXPECT_EQ(s.client->Noop(), 1);
        EXPECT_EQ(s.recorder.lastReply(), "500 Unscripted.");
    }
}

TEST(FtpReply, GreetingInTwoPieces)
{
    Session s;
    s.server.send("220 Wel").pause(50).send("come\r\n").reply("230 in\r\n").reply("250 root\r\n");
    s.start();
    ASSERT_TRUE(s.login());
    ASSERT_FALSE(s.recorder.replies.empty());
    EXPECT_EQ(s.recorder.replies[0], "220 Welcome");
}

TEST(FtpReply, SecondReplyOfOneReadComesFromTheQueue)
{
    Session s;
    // Both replies in one packet; the second NOOP gets no bytes of its own.
    s.plainLogon().server.reply("200 one\r\n200 two\r\n").read().pause(1500);
    s.start();
    ASSERT_TRUE(s.login());
    EXPECT_EQ(s.client->Noop(), 0);
    EXPECT_EQ(s.recorder.lastReply(), "200 one");
    // The server stays silent for 1.5 seconds after this NOOP, longer than the timeout. Success
    // therefore means the reply was taken from what the earlier read had left over; going to the
    // socket would have reported a timeout.
    EXPECT_EQ(s.client->Noop(), 0);
    EXPECT_EQ(s.recorder.lastReply(), "200 two");
    EXPECT_TRUE(s.recorder.errors.empty());
}

TEST(FtpReply, NulBytesAreDroppedAndTheRestOfTheReadIsKept)
{
    struct NulCase {
        const char* what;
        std::string sent; // sent in one piece, followed by "200 two"
        int result;
        std::string text;
    };
    // NULs count as never sent, wherever they stand: one ahead of the code must not hide the 550,
    // and one between text and CR must not hide the line end. The literal with two leading NULs is
    // written in two parts because \0 directly followed by 55 would be read as the single octal
    // escape \055.
    const NulCase cases[] = {
        {"vsftpd's line feed inside a path name", withNul("257 \"/pub/d\0x\"\r\n"), 0, "257 \"/pub/dx\""},
        {"before the line end", withNul("200 end\0\r\n"), 0, "200 end"},
        {"before the code",
         withNul("\0\0"
                 "550 no\r\n"),
         1, "550 no"},
        {"inside a multi-line reply", withNul("230-a\0b\r\n230 c\0\r\n"), 0, "230-ab\r\n230 c"},
    };
    for (const NulCase& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        // The second NOOP gets no bytes of its own: its reply came in the same read.
        s.plainLogon().server.reply(c.sent + "200 two\r\n").read().pause(1500);
        s.start();
        ASSERT_TRUE(s.login());
        EXPECT_EQ(s.client->Noop(), c.result);
        EXPECT_EQ(s.recorder.lastReply(), c.text);
        EXPECT_EQ(s.client->Noop(), 0);
        EXPECT_EQ(s.recorder.lastReply(), "200 two");
        EXPECT_TRUE(s.recorder.errors.empty());
        EXPECT_TRUE(s.client->IsConnected());
    }
}

TEST(FtpReply, ServerClosingTheConnection)
{
    {
        SCOPED_TRACE("an unterminated last line is still a reply");
        Session s;
        // Without a line feed the client cannot know that the line is complete until the close
        // arrives; then it takes what it has as the reply. The same close marks the connection as
        // lost, so the successful NOOP is followed by one that fails.
        s.plainLogon().server.reply("200 partial").close();
        s.start();
        ASSERT_TRUE(s.login());
        EXPECT_EQ(s.client->Noop(), 0);
        EXPECT_EQ(s.recorder.lastReply(), "200 partial");
        EXPECT_FALSE(s.client->IsConnected());
        EXPECT_EQ(s.client->Noop(), -1);
    }
    {
        SCOPED_TRACE("closed without a reply");
        Session s;
        s.plainLogon().server.read().close();
        s.start();
        ASSERT_TRUE(s.login());
        EXPECT_EQ(s.client->Noop(), -1);
        EXPECT_FALSE(s.client->IsConnected());
        EXPECT_EQ(s.client->Logout(), -1);
    }
    {
        SCOPED_TRACE("closed in the middle of a multi-line reply");
        Session s;
        s.plainLogon().server.reply("230-one\r\n230-two\r\n").close();
        s.start();
        ASSERT_TRUE(s.login());
        // The two lines that did arrive are discarded: without the closing line there is no reply,
        // and observers must not be shown half of one. Counting before the call leaves out the
        // logon's replies.
        const std::size_t repliesBefore = s.recorder.replies.size();
        EXPECT_EQ(s.client->Noop(), -1);
        EXPECT_EQ(s.recorder.replies.size(), repliesBefore);
        EXPECT_FALSE(s.client->IsConnected());
    }
}

TEST(FtpReply, SilentServerTimesOut)
{
    Session s;
    // The server reads the NOOP and then keeps the connection open without a word for 2.5 seconds,
    // so the client's own timeout is what ends the wait. The client then drops the connection; a
    // reply coming late would otherwise be taken for the answer to the next command.
    s.plainLogon().server.read().pause(2500);
    s.start();
    ASSERT_TRUE(s.login());
    EXPECT_EQ(s.client->Noop(), -1);
    ASSERT_EQ(s.recorder.errors.size(), 1u);
    EXPECT_EQ(s.recorder.errors[0].rfind("Receive timeout error", 0), 0u);
    EXPECT_FALSE(s.client->IsConnected());
}

// ---------------------------------------------------------------- commands

struct CommandCase {
    const char* what;
    // Returns what the client call returned. A case that has to show the session still in step
    // adds a NOOP and packs both results into one number: Rename * 10 + Noop gives 10 when RNFR is
    // refused (1 and 0) and -10 when it gets a 2xx (-1 and 0).
    std::function<int(const CFTPClient&)> run;
    // One entry per line the client sends. An entry may hold two replies, as in REIN's "120
    // soon\r\n220 ready": both go out after the one line, and the client has to read on after the
    // 1xx.
    Lines replies;
    Lines expected; // lines received after the logon
    int result;
};

TEST(FtpCommands, LinesAndResults)
{
    const int recordSize = 512;
    // REST and RNFR need a 3xx, so a 200 to them gives -1, not 0, and RNTO is then not sent. REIN
    // goes on reading after a 1xx, where a following 4xx gives -1, although a 5xx as the first
    // answer gives 1. In the PORT case 5001 becomes 19,137, as 19 * 256 + 137 = 5001.
    const CommandCase cases[] = {
        {"CWD", [](const CFTPClient& c) { return c.ChangeWorkingDirectory("/pub"); }, {"250 ok"}, {"CWD /pub"}, 0},
        {"CDUP", [](const CFTPClient& c) { return c.ChangeToParentDirectory(); }, {"200 ok"}, {"CDUP"}, 0},
        {"MKD", [](const CFTPClient& c) { return c.MakeDirectory("new dir"); }, {"257 made"}, {"MKD new dir"}, 0},
        {"RMD refused", [](const CFTPClient& c) { return c.RemoveDirectoryA("d"); }, {"550 no"}, {"RMD d"}, 1},
        {"DELE", [](const CFTPClient& c) { return c.Delete("f.txt"); }, {"250 gone"}, {"DELE f.txt"}, 0},
        {"PWD", [](const CFTPClient& c) { return c.PrintWorkingDirectory(); }, {"257 \"/\""}, {"PWD"}, 0},
        {"SYST", [](const CFTPClient& c) { return c.System(); }, {"215 UNIX Type: L8"}, {"SYST"}, 0},
        {"NOOP 4xx", [](const CFTPClient& c) { return c.Noop(); }, {"421 closing"}, {"NOOP"}, 1},
        {"STAT", [](const CFTPClient& c) { return c.Status(""); }, {"211 status"}, {"STAT"}, 0},
        {"STAT path", [](const CFTPClient& c) { return c.Status("x"); }, {"213 x"}, {"STAT x"}, 0},
        {"HELP", [](const CFTPClient& c) { return c.Help(""); }, {"214 help"}, {"HELP"}, 0},
        {"HELP topic", [](const CFTPClient& c) { return c.Help("SITE"); }, {"214 help"}, {"HELP SITE"}, 0},
        {"SITE",
         [](const CFTPClient& c) { return c.SiteParameters("CHMOD 644 f"); },
         {"200 ok"},
         {"SITE CHMOD 644 f"},
         0},
        {"SMNT", [](const CFTPClient& c) { return c.StructureMount("/mnt"); }, {"502 no"}, {"SMNT /mnt"}, 1},
        {"ABOR", [](const CFTPClient& c) { return c.Abort(); }, {"226 aborted"}, {"ABOR"}, 0},
        {"PORT",
         [](const CFTPClient& c) { return c.DataPort("10.0.0.7", 5001); },
         {"200 ok"},
         {"PORT 10,0,0,7,19,137"},
         0},
        {"TYPE A N",
         [](const CFTPClient& c) { return c.RepresentationType(CRepresentation(CType::ASCII())); },
         {"200 ok"},
         {"TYPE A N"},
         0},
        {"TYPE A T",
         [](const CFTPClient& c) {
             return c.RepresentationType(CRepresentation(CType::ASCII(), CTypeFormat::TelnetFormat()));
         },
         {"200 ok"},
         {"TYPE A T"},
         0},
        {"TYPE E C",
         [](const CFTPClient& c) {
             return c.RepresentationType(CRepresentation(CType::EBCDIC(), CTypeFormat::CarriageControl()));
         },
         {"504 no"},
         {"TYPE E C"},
         1},
        {"TYPE I whatever the format",
         [](const CFTPClient& c) {
             return c.RepresentationType(CRepresentation(CType::Image(), CTypeFormat::TelnetFormat()));
         },
         {"200 ok"},
         {"TYPE I"},
         0},
        {"TYPE L 8",
         [](const CFTPClient& c) { return c.RepresentationType(CRepresentation(CType::LocalByte()), 8); },
         {"200 ok"},
         {"TYPE L 8"},
         0},
        {"STRU F", [](const CFTPClient& c) { return c.FileStructure(CStructure::File()); }, {"200 ok"}, {"STRU F"}, 0},
        {"STRU R",
         [](const CFTPClient& c) { return c.FileStructure(CStructure::Record()); },
         {"504 no"},
         {"STRU R"},
         1},
        {"STRU P", [](const CFTPClient& c) { return c.FileStructure(CStructure::Page()); }, {"200 ok"}, {"STRU P"}, 0},
        {"MODE S",
         [](const CFTPClient& c) { return c.TransferMode(CTransferMode::Stream()); },
         {"200 ok"},
         {"MODE S"},
         0},
        {"MODE B",
         [](const CFTPClient& c) { return c.TransferMode(CTransferMode::Block()); },
         {"504 no"},
         {"MODE B"},
         1},
        {"MODE C",
         [](const CFTPClient& c) { return c.TransferMode(CTransferMode::Compressed()); },
         {"200 ok"},
         {"MODE C"},
         0},
        {"ALLO", [](const CFTPClient& c) { return c.Allocate(1000); }, {"200 ok"}, {"ALLO 1000"}, 0},
        {"ALLO R",
         [&recordSize](const CFTPClient& c) { return c.Allocate(1000, &recordSize); },
         {"202 ok"},
         {"ALLO 1000 R 512"},
         0},
        {"ALLO negative", [](const CFTPClient& c) { return c.Allocate(-1); }, {"200 ok"}, {"ALLO 4294967295"}, 0},
        {"REST 350", [](const CFTPClient& c) { return c.Restart(0); }, {"350 restarting"}, {"REST 0"}, 0},
        {"REST 200 is not the expected class",
         [](const CFTPClient& c) { return c.Restart(0); },
         {"200 ok"},
         {"REST 0"},
         -1},
        {"REST 5xx",
         [](const CFTPClient& c) { return c.Restart(kLargeOffset); },
         {"554 no"},
         {std::string("REST ") + kLargeOffsetText},
         1},
        {"REST beyond 32 bits",
         [](const CFTPClient& c) { return c.Restart64(6442450944ULL); },
         {"350 restarting"},
         {"REST 6442450944"},
         0},
        {"RNFR RNTO",
         [](const CFTPClient& c) { return c.Rename("a", "b"); },
         {"350 go on", "250 renamed"},
         {"RNFR a", "RNTO b"},
         0},
        {"RNTO refused",
         [](const CFTPClient& c) { return c.Rename("a", "b"); },
         {"350 go on", "553 no"},
         {"RNFR a", "RNTO b"},
         1},
        {"RNFR 550: no RNTO",
         [](const CFTPClient& c) { return c.Rename("a", "b") * 10 + c.Noop(); },
         {"550 no such file", "200 ok"},
         {"RNFR a", "NOOP"},
         10},
        {"RNFR 2xx: no RNTO",
         [](const CFTPClient& c) { return c.Rename("a", "b") * 10 + c.Noop(); },
         {"200 odd", "200 ok"},
         {"RNFR a", "NOOP"},
         -10},
        {"REIN", [](const CFTPClient& c) { return c.Reinitialize(); }, {"220 again"}, {"REIN"}, 0},
        {"REIN 1xx then 2xx",
         [](const CFTPClient& c) { return c.Reinitialize(); },
         {"120 soon\r\n220 ready"},
         {"REIN"},
         0},
        {"REIN 1xx then 4xx",
         [](const CFTPClient& c) { return c.Reinitialize(); },
         {"120 soon\r\n421 no"},
         {"REIN"},
         -1},
        {"REIN 5xx", [](const CFTPClient& c) { return c.Reinitialize(); }, {"502 no"}, {"REIN"}, 1},
        {"REIN 3xx", [](const CFTPClient& c) { return c.Reinitialize(); }, {"331 odd"}, {"REIN"}, -1},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.plainLogon();
        for (const std::string& r : c.replies)
            s.server.reply(r + "\r\n");
        s.start();
        ASSERT_TRUE(s.login());
        EXPECT_EQ(c.run(*s.client), c.result);
        EXPECT_EQ(s.linesAfterLogon(), c.expected);
    }
}

TEST(FtpCommands, NumbersOutsideTheTablesAreNotSent)
{
    Session s;
    s.plainLogon().server.reply("200 ok\r\n");
    s.start();
    ASSERT_TRUE(s.login());
    // The value classes hold one int; put there the one number that their
    // enumerations can hold but no factory makes.
    CStructure structure = CStructure::File();
    CTransferMode mode = CTransferMode::Stream();
    // Enumerators up to 2 take two bits, so 3 is still a value the enumeration may hold, though no
    // command letter belongs to it. The memcpy calls go past the factories and rely on the int
    // lying at the start of the object.
    const int outside = 3;
    std::memcpy(static_cast<void*>(&structure), &outside, sizeof outside);
    std::memcpy(static_cast<void*>(&mode), &outside, sizeof outside);
    EXPECT_EQ(s.client->FileStructure(structure), -1);
    EXPECT_EQ(s.client->TransferMode(mode), -1);
    // Takes the single scripted reply. Had either call above sent a line, it would have used up
    // the 200 and this NOOP would have got "500 Unscripted." instead.
    EXPECT_EQ(s.client->Noop(), 0);
    EXPECT_EQ(s.linesAfterLogon(), Lines{"NOOP"});
}

TEST(FtpCommands, Passive)
{
    struct PassiveCase {
        const char* what;
        std::string reply;
        int result;
        unsigned long address;
        unsigned short port;
    };
    // Neither this nor port 7 is the outcome of a successful case, so finding them unchanged
    // proves that a failed call writes to neither output.
    const unsigned long untouched = 0xDEADBEEF;
    // The numbers are looked for between the parentheses. The first four fill the address from the
    // highest byte down, so 192,168,1,2 is 0xC0A80102; the last two make the port, 19 * 256 + 137
    // = 5001 and 4 * 256 + 1 = 1025. An empty group is 0, but a blank, a missing number or a
    // missing parenthesis makes the reply unusable and the result -1.
    const PassiveCase cases[] = {
        {"example", "227 Entering Passive Mode (192,168,1,2,19,137)", 0, 0xC0A80102, 5001},
        {"port 1025", "227 Entering Passive Mode (10,0,0,1,4,1).", 0, 0x0A000001, 1025},
        {"empty groups count as 0", "227 (,,,,,)", 0, 0, 0},
        {"no parentheses", "227 Entering Passive Mode 10,0,0,1,4,1", -1, untouched, 7},
        {"no closing parenthesis", "227 Entering Passive Mode (10,0,0,1,4,1", -1, untouched, 7},
        {"a blank inside", "227 (10, 0,0,1,4,1)", -1, untouched, 7},
        {"too few numbers", "227 (10,0,0,1,4)", -1, untouched, 7},
        {"negative reply", "500 not understood", 1, untouched, 7},
        {"other class", "150 what", -1, untouched, 7},
    };
    for (const PassiveCase& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.plainLogon().server.reply(c.reply + "\r\n");
        s.start();
        ASSERT_TRUE(s.login());
        unsigned long address = untouched;
        unsigned short port = 7;
        EXPECT_EQ(s.client->Passive(address, port), c.result);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(s.linesAfterLogon(), Lines{"PASV"});
    }
}

TEST(FtpCommands, FileSize)
{
    // Each reply is read by both forms: the long long one holds every size up
    // to 2^63 - 1, the long one cuts what it cannot hold to LONG_MAX (on
    // Windows everything from 2 GiB on), as strtol does there.
    struct SizeCase {
        std::string reply;
        int result;
        long long size;
    };
    // A number past the 64-bit range stops at LLONG_MAX instead of wrapping, and a 213 without a
    // number counts as 0. With a 32-bit long, 6442450944 (6 GiB) comes back whole through the
    // first form and as 2147483647 through the second.
    const SizeCase cases[] = {
        {"213 1048576", 0, 1048576},
        {std::string("213 ") + kLargeSizeText, 0, kLargeSize},
        {"213 2147483648", 0, 2147483648LL},
        {"213 6442450944", 0, 6442450944LL},
        {"213 9223372036854775807", 0, LLONG_MAX},
        {"213 99999999999999999999", 0, LLONG_MAX},
        {"550 No such file or directory", 1, 0},
        {"213", 0, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.reply);
        Session s;
        s.plainLogon().server.reply("200 binary\r\n").reply(c.reply + "\r\n");
        s.server.reply("200 binary\r\n").reply(c.reply + "\r\n");
        s.start();
        ASSERT_TRUE(s.login());
        // -5 tells a written 0 from an untouched output: a 550 gives result 1 and sets the size to
        // 0, while a lost connection, tested further down, leaves -5 in place.
        long long size64 = -5;
        EXPECT_EQ(s.client->FileSize("big.bin", size64), c.result);
        EXPECT_EQ(size64, c.size);
        long size = -5;
        EXPECT_EQ(s.client->FileSize("big.bin", size), c.result);
        EXPECT_EQ(size, static_cast<long>(std::min<long long>(c.size, LONG_MAX)));
        // The client switches to binary ahead of each SIZE, because a server may count bytes
        // differently in ASCII mode. Two calls thus take four replies from the script.
        EXPECT_EQ(s.linesAfterLogon(), (Lines{"TYPE I", "SIZE big.bin", "TYPE I", "SIZE big.bin"}));
    }
    {
        SCOPED_TRACE("no reply leaves the size alone");
        Session s;
        s.plainLogon().server.reply("200 binary\r\n").read().close();
        s.start();
        ASSERT_TRUE(s.login());
        long size = -5;
        EXPECT_EQ(s.client->FileSize("big.bin", size), -1);
        EXPECT_EQ(size, -5);
    }
}

TEST(FtpCommands, FileModificationTime)
{
    struct TimeCase {
        std::string reply;
        int result;
        std::string text;
    };
    // A time is exactly 14 digits, followed by the end of the text or by a fraction, which is
    // dropped; 4 or 15 digits are refused. With no time in the reply the result is -1 even for a
    // 550. With one it follows the reply's class, so the odd "550 20240229235959" gives 1 and
    // still fills in the text.
    const TimeCase cases[] = {
        {"213 20240229235959", 0, "20240229235959"},
        {"213 20240229235959.123", 0, "20240229235959"},
        {"213 2024", -1, ""},
        {"213 202402292359590", -1, ""},
        {"550 Could not get file modification time.", -1, ""},
        {"550 20240229235959", 1, "20240229235959"},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.reply);
        Session s;
        s.plainLogon().server.reply(c.reply + "\r\n").reply(c.reply + "\r\n");
        s.start();
        ASSERT_TRUE(s.login());
        std::string text = "old";
        EXPECT_EQ(s.client->FileModificationTime("f", text), c.result);
        EXPECT_EQ(text, c.text);
        tm time{};
        // A nonsense value, so that finding 0 afterwards shows that the call writes to the
        // structure on failure as well. For the 550 that carries a time the two forms differ: the
        // text is filled in, while the year in the structure stays 0.
        time.tm_isdst = 9;
        EXPECT_EQ(s.client->FileModificationTime("f", time), c.result);
        EXPECT_EQ(time.tm_isdst, 0);
        if (c.result == 0) {
            EXPECT_EQ(time.tm_year, 2024);
            EXPECT_EQ(time.tm_mon, 2);
            EXPECT_EQ(time.tm_mday, 29);
            EXPECT_EQ(time.tm_hour, 23);
            EXPECT_EQ(time.tm_min, 59);
            EXPECT_EQ(time.tm_sec, 59);
        } else {
            EXPECT_EQ(time.tm_year, 0);
        }
        EXPECT_EQ(s.linesAfterLogon(), (Lines{"MDTM f", "MDTM f"}));
    }
}

TEST(FtpCommands, FileModificationTimesAreAskedAhead)
{
    // More paths than are sent ahead at once; a refusal and a reply without
    // a time in between are -1 for their paths only.
    const std::size_t count = 150;
    Session s;
    s.plainLogon();
    Lines paths, expected;
    for (std::size_t i = 0; i < count; ++i) {
        paths.push_back("d/f" + std::to_string(i));
        expected.push_back("MDTM d/f" + std::to_string(i));
        // Path 7 is refused and path 90 gets a 213 without a time. Both sit between good answers,
        // so a reply matched to the wrong path would shift the -1 values and show up in the
        // comparison.
        s.server.reply(i == 7 ? "550 no such file\r\n" : i == 90 ? "213 soon\r\n" : "213 20240229235959\r\n");
    }
    s.server.reply("200 noop\r\n");
    s.start();
    ASSERT_TRUE(s.login());
    std::vector<std::int64_t> seconds;
    // True means that every path got a reply, not that every path got a time; the two failures do
    // not show in LastFailure either.
    ASSERT_TRUE(s.client->FileModificationTimes(paths, seconds));
    ASSERT_EQ(seconds.size(), count);
    // 1709251199 is 2024-02-29 23:59:59 UTC, one second before 1709251200, the start of 1 March.
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(seconds[i], i == 7 || i == 90 ? -1 : 1709251199) << i;
    EXPECT_EQ(static_cast<int>(s.client->LastFailure().cause), static_cast<int>(FailureCause::None));
    EXPECT_EQ(s.client->Noop(), 0);
    expected.push_back("NOOP");
    EXPECT_EQ(s.linesAfterLogon(), expected);
}

TEST(FtpCommands, FileModificationTimesKeepWhatCameBeforeALostConnection)
{
    Session s;
    // Path a gets its time, b is read but not answered, and c is lost with it. The result has one
    // entry per path even then, with -1 where no time came, so callers can keep the part that did
    // arrive.
    s.plainLogon().server.reply("213 20240229235959\r\n").read().close();
    s.start();
    ASSERT_TRUE(s.login());
    std::vector<std::int64_t> seconds;
    EXPECT_FALSE(s.client->FileModificationTimes(Lines{"a", "b", "c"}, seconds));
    EXPECT_EQ(seconds, (std::vector<std::int64_t>{1709251199, -1, -1}));
    EXPECT_EQ(static_cast<int>(s.client->LastFailure().cause), static_cast<int>(FailureCause::ConnectionClosed));
}

TEST(FtpCommands, WithoutConnectionNothingIsSent)
{
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    Recorder recorder;
    client.AttachObserver(&recorder);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.Noop(), -1);
    EXPECT_EQ(client.ChangeWorkingDirectory("/"), -1);
    EXPECT_EQ(client.Logout(), -1);
    EXPECT_TRUE(recorder.commands.empty());
    EXPECT_TRUE(recorder.errors.empty());
}

// ---------------------------------------------------------------- observers

TEST(FtpObservers, AttachTwiceCallsOnceAndDetachStops)
{
    Session s;
    s.plainLogon().server.reply("200 a\r\n").reply("200 b\r\n");
    s.start();
    // Declared after the session, so it is destroyed before the client logs out. It therefore has
    // to be detached before the test ends, or the client would keep a pointer to a dead observer.
    Recorder extra;
    s.client->AttachObserver(&extra);
    s.client->AttachObserver(&extra);
    s.client->AttachObserver(nullptr);
    ASSERT_TRUE(s.login());
    EXPECT_EQ(s.client->Noop(), 0);
    EXPECT_EQ(extra.commands, (Lines{"USER alice", "CWD /", "NOOP"}));
    EXPECT_EQ(extra.replies, (Lines{"220 ready", "230 in", "250 root", "200 a"}));
    s.client->DetachObserver(&extra);
    s.client->DetachObserver(nullptr);
    EXPECT_EQ(s.client->Noop(), 0);
    EXPECT_EQ(extra.commands.size(), 3u);
    EXPECT_EQ(s.recorder.commands.size(), 4u);
}

TEST(FtpObservers, DestructionLogsOut)
{
    ScriptedServer server;
    server.send(kGreeting).reply("230 in\r\n").reply("250 root\r\n");
    server.start();
    {
        // The inner block ends the client's life while the server is still up. No reply to QUIT is
        // scripted, so the server's own 500 answers it, and the lines are compared after the
        // server has stopped.
        CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
        ASSERT_TRUE(client.Login(CLogonInfo("127.0.0.1", server.port(), "alice", "", "")));
    }
    server.stop();
    EXPECT_EQ(server.lines(), (Lines{"USER alice", "CWD /", "QUIT"}));
}

TEST(FtpObservers, LogoutClosesOnAnyReply)
{
    Session s;
    s.plainLogon().server.reply("500 what\r\n");
    s.start();
    ASSERT_TRUE(s.login());
    // A refusal counts as a valid reply: the result is 1, but the connection is closed all the
    // same. A reply without a valid code is different and leaves it open, as the lifecycle test
    // further down shows.
    EXPECT_EQ(s.client->Logout(), 1);
    EXPECT_FALSE(s.client->IsConnected());
    EXPECT_EQ(s.linesAfterLogon(), Lines{"QUIT"});
}

// ---------------------------------------------------------------- safe forms

TEST(FtpSafeForms, LineBreaksAndNulAreNeverSent)
{
    // CR, LF and NUL are each tried on their own, besides the usual CR LF. The last string needs
    // its length, 13, because the constructor would otherwise stop at the NUL and leave a plain x.
    const std::string injected[] = {std::string("x\r\nDELE victim"), std::string("x\nDELE victim"),
                                    std::string("x\rDELE victim"), std::string("x\0DELE victim", 13)};
    for (const std::string& bad : injected) {
        SCOPED_TRACE(testing::PrintToString(bad));
        Session s;
        s.plainLogon().server.reply("200 still here\r\n");
        s.start();
        ASSERT_TRUE(s.login());
        EXPECT_EQ(s.client->ChangeWorkingDirectory(bad), -1);
        EXPECT_EQ(s.client->Delete(bad), -1);
        EXPECT_EQ(s.client->Rename(bad, "b"), -1);
        EXPECT_EQ(s.recorder.errors.size(), 3u);
        EXPECT_TRUE(s.client->IsConnected());
        EXPECT_EQ(s.client->Noop(), 0);
        EXPECT_EQ(s.linesAfterLogon(), Lines{"NOOP"});
        for (const std::string& c : s.recorder.commands)
            EXPECT_EQ(c.find("victim"), std::string::npos);
    }
}

TEST(FtpSafeForms, LogonFieldsWithLineBreaksAreNeverSent)
{
    struct FieldCase {
        const char* what;
        CLogonInfo info;
        Lines expected;
    };
    const std::string bad = "x\r\nDELE victim";
    auto firewall = [](const std::string& user, const std::string& password, const std::string& fwUser,
                       const std::string& fwPassword, CFirewallType type) {
        return CLogonInfo("ftp.example", 21, user, password, "", "127.0.0.1", fwUser, fwPassword, 0, type);
    };
    const FieldCase cases[] = {
        {"user", CLogonInfo("127.0.0.1", 0, bad, "pw", ""), {}},
        {"password", CLogonInfo("127.0.0.1", 0, "alice", bad, ""), {"USER alice"}},
        {"account", CLogonInfo("127.0.0.1", 0, "alice", "pw", bad), {"USER alice", "PASS pw"}},
        {"firewall user", firewall("alice", "pw", bad, "fp", CFirewallType::Transparent()), {}},
        {"firewall password", firewall("alice", "pw", "fu", bad, CFirewallType::Transparent()), {"USER fu"}},
        {"password@firewall password",
         firewall("alice", "pw", "fu", bad, CFirewallType::UserRemoteIDatFireIDatRemoteHost()),
         {"USER alice@fu@ftp.example"}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.server.send(kGreeting).reply("331 more\r\n").reply("332 more\r\n").reply("200 still here\r\n");
        s.start();
        CLogonInfo info = c.info;
        if (info.FwType() == CFirewallType::None())
            info.SetHost("127.0.0.1", s.server.port(), info.Username(), info.Password(), info.Account());
        else
            info.SetFirewall("127.0.0.1", info.FwUsername(), info.FwPassword(), s.server.port(), info.FwType());
        EXPECT_FALSE(s.client->Login(info));
        EXPECT_EQ(s.recorder.errors.size(), 1u);
        EXPECT_TRUE(s.client->IsConnected());
        // The NOOP takes the next unused reply. After USER and PASS that is the 200, giving 0;
        // after one line it is the 332 and after none the 331, both 3xx and so -1. The result thus
        // confirms how far the logon went before it met the bad field.
        EXPECT_EQ(s.client->Noop(), c.expected.size() == 2 ? 0 : -1);
        Lines expected = c.expected;
        expected.push_back("NOOP");
        EXPECT_EQ(s.server.lines(), expected);
    }
}

TEST(FtpSafeForms, RepliesOverSixteenMebibytesEndTheRead)
{
    // 1026 bytes per line, with a hyphen after the code so that no line ends the reply. The loop
    // stops at 17375 lines, 17826750 bytes, just over 17 MiB and thus past the limit.
    const std::string line = "200-" + std::string(1020, 'y') + "\r\n";
    std::string flood;
    while (flood.size() <= 17u * 1024u * 1024u)
        flood += line;
    const std::string noLineFeed(17u * 1024u * 1024u, 'z');
    // Two ways to grow without end: many lines of one reply, and one line whose end does not come.
    // The limit has to hold for both, because counting just the finished lines would miss the
    // second.
    const std::string* const sents[] = {&flood, &noLineFeed};
    for (const std::string* sent : sents) {
        SCOPED_TRACE(sent == &flood ? "many lines" : "one line without a line feed");
        Session s;
        s.plainLogon().server.reply(*sent);
        s.start();
        ASSERT_TRUE(s.login());
        EXPECT_EQ(s.client->Noop(), -1);
        EXPECT_EQ(s.recorder.errors, Lines{"Reply exceeds 16 MiB; control connection dropped."});
        EXPECT_FALSE(s.client->IsConnected());
    }
}

// ---------------------------------------------------------------- value classes

TEST(FtpValues, FirewallTypesAndTheirTexts)
{
    struct Texts {
        const char* display;
        const char* storage;
    };
    const Texts expected[] = {
        {"no firewall", "NO_FIREWALL"},
        {"SITE hostname", "SITE_HOSTNAME"},
        {"USER after logon", "USER_AFTER_LOGON"},
        {"proxy OPEN", "PROXY_OPEN"},
        {"Transparent", "TRANSPARENT"},
        {"USER with no logon", "USER_WITH_NO_LOGON"},
        {"USER fireID@remotehost", "USER_FIREID@REMOTEHOST"},
        {"USER remoteID@remotehost fireID", "USER_REMOTEID@REMOTEHOST_FIREID"},
        {"USER remoteID@fireID@remotehost", "USER_REMOTEID@FIREID@REMOTEHOST"},
    };
    std::vector<CFirewallType> all;
    // One entry put in beforehand: a count of 9 afterwards, not 10, shows that GetAllTypes
    // replaces the contents.
    all.push_back(CFirewallType::ProxyOpen());
    CFirewallType::GetAllTypes(all);
    ASSERT_EQ(all.size(), 9u);
    for (int n = 0; n < 9; ++n) {
        EXPECT_EQ(all[n].AsEnum(), n);
        EXPECT_EQ(all[n].AsDisplayString(), expected[n].display);
        EXPECT_EQ(all[n].AsStorageString(), expected[n].storage);
    }
    EXPECT_EQ(all[8], CFirewallType::UserRemoteIDatFireIDatRemoteHost());
    EXPECT_EQ(all[3], CFirewallType::ftProxyOpen);
    EXPECT_NE(all[3], CFirewallType::None());
    EXPECT_EQ(CFirewallType(), CFirewallType::None());

    // The enumerators 0 to 8 need four bits, so 12 is within what the enumeration can hold and the
    // cast is defined. It has no texts and no logon sequence.
    const CFirewallType unknown(static_cast<CFirewallType::T_enFirewallType>(12));
    EXPECT_EQ(unknown.AsDisplayString(), "");
    EXPECT_EQ(unknown.AsStorageString(), "");

    // A logon through a firewall type without a sequence fails before connecting.
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    Recorder recorder;
    client.AttachObserver(&recorder);
    CLogonInfo info("ftp.example", 21, "alice", "pw", "", "127.0.0.1", "gate", "pw", 1, unknown);
    EXPECT_FALSE(client.Login(info));
    EXPECT_EQ(recorder.errors, Lines{"Logon failed."});
    EXPECT_TRUE(recorder.commands.empty());
}

TEST(FtpValues, LogonInfoDefaultsAndRepresentations)
{
    const CLogonInfo defaults;
    EXPECT_EQ(defaults.Hostname(), "");
    EXPECT_EQ(defaults.Hostport(), 21);
    EXPECT_EQ(defaults.Username(), "anonymous");
    EXPECT_EQ(defaults.Password(), "");
    EXPECT_EQ(defaults.FwPort(), 21);
    EXPECT_EQ(defaults.FwType(), CFirewallType::None());

    CLogonInfo info("h", 2121, "u", "p", "a", "fh", "fu", "fp", 1080, CFirewallType::ProxyOpen());
    EXPECT_EQ(info.FwHost(), "fh");
    EXPECT_EQ(info.FwUsername(), "fu");
    EXPECT_EQ(info.FwPassword(), "fp");
    EXPECT_EQ(info.FwPort(), 1080);
    // The type goes back to none while the firewall's host stays stored, so a filled-in host does
    // not mean that a firewall is in use.
    info.DisableFirewall();
    EXPECT_EQ(info.FwType(), CFirewallType::None());
    EXPECT_EQ(info.FwHost(), "fh");
    const CLogonInfo copy = info;
    EXPECT_EQ(copy.Account(), "a");
    EXPECT_EQ(copy.Hostport(), 2121);

    const CRepresentation ascii(CType::ASCII());
    EXPECT_EQ(ascii.Format(), CTypeFormat::NonPrint());
    EXPECT_EQ(ascii, CRepresentation(CType::ASCII(), CTypeFormat::NonPrint()));
    EXPECT_NE(ascii, CRepresentation(CType::ASCII(), CTypeFormat::TelnetFormat()));
    EXPECT_NE(ascii, CRepresentation(CType::Image()));
    EXPECT_EQ(CType::LocalByte().AsEnum(), 3);
    EXPECT_EQ(CTypeFormat::CarriageControl().AsEnum(), 2);
    EXPECT_EQ(CStructure::Page(), CStructure::scPage);
    EXPECT_EQ(CTransferMode::Compressed().AsEnum(), 2);
}

TEST(FtpLifecycle, LogoutWithoutAReplyKeepsTheConnectionAndDestructionStillClosesIt)
{
    auto openDescriptors = [] {
#ifdef _WIN32
        DWORD handles = 0;
        GetProcessHandleCount(GetCurrentProcess(), &handles);
        return static_cast<std::ptrdiff_t>(handles);
#else
        // Listing the directory opens a descriptor of its own, which is counted as well. It is the
        // same one extra in both readings, so comparing them still tells whether the client's
        // socket was left open.
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
#endif
    };
    ScriptedServer server;
    // Two "bye?" replies for two QUIT lines: the explicit Logout and the one from the destructor.
    // The text has no valid code, so the first Logout returns -1 and keeps the connection, which
    // is what makes the destructor try again.
    server.send(kGreeting).reply("230 in\r\n").reply("250 root\r\n").reply("bye?\r\n").reply("bye?\r\n");
    server.start();
    const auto before = openDescriptors();
    {
        CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
        ASSERT_TRUE(client.Login(CLogonInfo("127.0.0.1", server.port(), "alice", "", "")));
        EXPECT_EQ(client.Logout(), -1);
        EXPECT_TRUE(client.IsConnected());
    }
    // The destructor's own logout got no valid reply either; the socket is
    // closed all the same (the server's side goes with the server).
    server.stop();
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(server.lines(), (Lines{"USER alice", "CWD /", "QUIT", "QUIT"}));
}

TEST(FtpLifecycle, ClientOwnsItsSocket)
{
    // Reports its own destruction through a reference, since the object cannot be asked
    // afterwards. The base destructor is virtual, as the override shows, so deleting through a
    // base pointer reaches this one.
    struct CountedSocket : nsSocket::CBlockingSocket {
        explicit CountedSocket(bool& deleted) : deleted_(deleted) {}
        ~CountedSocket() override { deleted_ = true; }
        bool& deleted_;
    };
    bool deleted = false;
    {
        ScriptedServer server;
        server.send(kGreeting).reply("230 in\r\n").reply("250 root\r\n");
        server.start();
        // Takes ownership of the raw pointer: the client deletes the socket when it goes, so
        // nothing else here may. Being declared after the server, the client is destroyed first
        // and can still send its QUIT.
        CFTPClient client(new CountedSocket(deleted), kTimeout);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_FALSE(client.IsTransferringData());
        ASSERT_TRUE(client.Login(CLogonInfo("127.0.0.1", server.port(), "alice", "", "")));
        EXPECT_EQ(client.LastLogonInfo().Username(), "alice");
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);

    // Without a socket of its own the client takes a default one.
    ScriptedServer server;
    server.send(kGreeting).reply("230 in\r\n").reply("250 root\r\n");
    server.start();
    CFTPClient client(nullptr, kTimeout);
    EXPECT_TRUE(client.Login(CLogonInfo("127.0.0.1", server.port(), "alice", "", "")));
}
