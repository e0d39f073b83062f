// The client's newer protocol against the scripted server: FEAT and what it
// changes, EPSV and its fallback to PASV, EPRT lines, replies to EPSV that
// do not parse, machine-readable listings with malformed and hostile lines,
// UTF-8 names beside the narrow code page, and a logon that tries each
// address of the host in turn.
#include "DataPeer.h"
#include "Recorder.h"
#include "ScriptedServer.h"
#include "ServerProcess.h"

#include "platform/Sockets.h"

#include <tarntools/core/TarnConvert.h>
#include <tarntools/ftp/FTPClient.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace nsFTP;
using ftptest::DataPeer;
using ftptest::Recorder;
using ftptest::ScriptedServer;

namespace {

constexpr unsigned kTimeout = 1;
const char* const kGreeting = "220 ready\r\n";
using Lines = std::vector<std::string>;

// A client with the extensions on, logged on to a scripted server (USER
// answered by 230, CWD / by 250) that answers FEAT with the given reply.
struct Session {
    ScriptedServer server;
    // Declared before client and so destroyed after it, which keeps the attached observer valid
    // for the client's whole life.
    Recorder recorder;
    std::unique_ptr<CFTPClient> client;

    // Queues the logon part of the script: send() gives text without waiting for a command,
    // reply() answers one command. The three replies go to USER, CWD and FEAT in that order. Tests
    // append their own replies before start(), one for each command they expect, since a missing
    // or extra one would shift all that follow.
    explicit Session(const std::string& featReply)
        : client(std::make_unique<CFTPClient>(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout))
    {
        client->AttachObserver(&recorder);
        client->SetUseExtensions(true);
        server.send(kGreeting).reply("230 in\r\n").reply("250 root\r\n").reply(featReply);
    }
    ~Session()
    {
        client.reset();
        server.stop();
    }
    void start()
    {
        server.start();
        // The 230 reply to USER completes the logon, so the password is not sent and no PASS
        // appears in the expected lines.
        ASSERT_TRUE(client->Login(CLogonInfo("127.0.0.1", server.port(), "alice", "secret", "")));
    }
    // Checks that no reply was left unread. Had a transfer skipped its 226, NOOP would be answered
    // with that instead. The test must queue "200 noop" as its last reply.
    void expectInStep()
    {
        EXPECT_EQ(client->Noop(), 0);
        EXPECT_EQ(recorder.lastReply(), "200 noop");
    }
};

std::string epsvReply(const DataPeer& peer)
{
    // The reply carries a port and no address; the client has to take the address from its control
    // connection.
    return "229 Entering Extended Passive Mode (|||" + std::to_string(peer.port()) + "|)\r\n";
}

// Offers EPSV and MLST but not UTF8, and stars every fact, so no OPTS command follows FEAT in the
// tests that use it.
const char* const kFeatEpsvMlst = "211-Features:\r\n EPSV\r\n MLST type*;size*;modify*;perm*;unique*;\r\n"
                                  " SIZE\r\n211 End\r\n";

} // namespace

TEST(FtpFeatures, RepliesToFeatAsTheClientReadsThem)
{
    struct Case {
        const char* what;
        const char* reply;
        // answered is true for any 211 reply, even one that offers nothing; the other flags need a
        // feature line of their own between the first and the last line.
        bool answered, epsv, eprt, mlst, size, mdtm, rest, utf8;
        const char* facts;
    } const cases[] = {
        {"every feature, names in any case",
         "211-Extensions:\r\n eprt\r\n EPSV\r\n Mdtm\r\n MLST type*;size*;\r\n"
         " REST STREAM\r\n SIZE\r\n TVFS\r\n UTF8\r\n211 End",
         true, true, true, true, true, true, true, true, "type*;size*;"},
        {"REST without STREAM is another restart mode", "211-x\r\n REST\r\n rest stream2\r\n211 End", true, false,
         false, false, false, false, false, false, ""},
        {"rest stream in lower case", "211-x\r\n rest stream\r\n211 End", true, false, false, false, false, false, true,
         false, ""},
        {"a one-line 211 offers nothing", "211 No features", true, false, false, false, false, false, false, false, ""},
        {"refused", "500 FEAT not understood", false, false, false, false, false, false, false, false, ""},
        {"a feature on the frame's lines does not count", "211 EPSV\r\n211 UTF8", true, false, false, false, false,
         false, false, false, ""},
        {"a name that only starts like one", "211-x\r\n EPSVX\r\n UTF8ish\r\n SIZES\r\n211 End", true, false, false,
         false, false, false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFTPFeatures f;
        // Set() is given the reply text directly, so these cases need no server.
        EXPECT_EQ(f.Set(c.reply), c.answered);
        EXPECT_EQ(f.Answered(), c.answered);
        EXPECT_EQ(f.Epsv(), c.epsv);
        EXPECT_EQ(f.Eprt(), c.eprt);
        EXPECT_EQ(f.Mlst(), c.mlst);
        EXPECT_EQ(f.Size(), c.size);
        EXPECT_EQ(f.Mdtm(), c.mdtm);
        EXPECT_EQ(f.RestStream(), c.rest);
        EXPECT_EQ(f.Utf8(), c.utf8);
        EXPECT_EQ(f.MlstFacts(), c.facts);
    }
    // A second reading forgets the first.
    CFTPFeatures f;
    f.Set("211-x\r\n EPSV\r\n211 End");
    f.Set("500 no");
    // A refused reply must leave the object equal to a fresh one, without the EPSV of the first
    // reading.
    EXPECT_EQ(f, CFTPFeatures());
}

TEST(FtpExtensions, RefusedEpsvFallsBackToPasvOnceForTheConnection)
{
    Session s(kFeatEpsvMlst);
    // A peer serves one data connection, so two listings need two peers. Their ports are known
    // from construction and can go into the script before anything connects.
    DataPeer first, second;
    first.sendOnAccept("type=file;size=3; a\r\n");
    second.sendOnAccept("type=file;size=4; b\r\n");
    // The first listing uses up the 500, the first 227, the 150 and the 226. The second begins at
    // the next 227, because the client does not try EPSV again; if it did, that reply would answer
    // the wrong command.
    s.server.reply("500 EPSV not understood\r\n")
        .reply(first.pasvReply())
        .reply("150 here\r\n")
        .send("226 done\r\n")
        .reply(second.pasvReply())
        .reply("150 here\r\n")
        .send("226 done\r\n")
        .reply("200 noop\r\n");
    s.start();

    TFTPFileStatusShPtrVec records;
    ASSERT_TRUE(s.client->ListMachineReadable("", records, true));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->Name(), "a");
    ASSERT_TRUE(s.client->ListMachineReadable("", records, true));
    // The count is 1 again, so a listing replaces the records of the one before and does not add
    // to them.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->Size(), 4);
    s.expectInStep();
    EXPECT_EQ(s.server.lines(), (Lines{"USER alice", "CWD /", "FEAT", "EPSV", "PASV", "MLSD", "PASV", "MLSD", "NOOP"}));
}

TEST(FtpExtensions, OfferedEpsvConnectsToTheControlPeerAtItsPort)
{
    Session s(kFeatEpsvMlst);
    DataPeer peer;
    // Only the first space ends the facts, so the later one belongs to the name "x y".
    peer.sendOnAccept("type=file;size=5;modify=20240301123456;perm=r;unique=7; x y\r\n");
    s.server.reply(epsvReply(peer)).reply("150 here\r\n").send("226 done\r\n").reply("200 noop\r\n");
    s.start();
    TFTPFileStatusShPtrVec records;
    ASSERT_TRUE(s.client->ListMachineReadable("/pub", records, true));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->Name(), "x y");
    EXPECT_EQ(records[0]->Path(), "/pub");
    // 20240301123456 is read as UTC: midnight of 1 March 2024 is 1709251200, and 12:34:56 adds
    // 45296 seconds.
    EXPECT_EQ(records[0]->MTime(), 1709296496);
    EXPECT_EQ(records[0]->Perm(), "r");
    EXPECT_EQ(records[0]->ID(), "7");
    s.expectInStep();
    EXPECT_EQ(s.server.lines(), (Lines{"USER alice", "CWD /", "FEAT", "EPSV", "MLSD /pub", "NOOP"}));
}

TEST(FtpExtensions, WithoutFeatTheOldCommandsAndTheListParser)
{
    // With FEAT refused nothing counts as offered, so the client goes straight to PASV and LIST
    // without first trying EPSV or MLSD.
    Session s("500 Unknown command.\r\n");
    DataPeer peer;
    peer.sendOnAccept("-rw-r--r--   1 ftp ftp  1000 Mar  1  2024 data.bin\r\n");
    s.server.reply(peer.pasvReply()).reply("150 here\r\n").send("226 done\r\n").reply("200 noop\r\n");
    s.start();
    EXPECT_EQ(s.client->Features(), CFTPFeatures());
    TFTPFileStatusShPtrVec records;
    ASSERT_TRUE(s.client->ListMachineReadable("", records, true));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->Name(), "data.bin");
    EXPECT_EQ(records[0]->Size(), 1000);
    // "Mar  1  2024" has no time of day, so the record is marked as exact to the day only.
    EXPECT_EQ(records[0]->MTimeType(), CFTPFileStatus::mtServerDay);
    s.expectInStep();
    EXPECT_EQ(s.server.lines(), (Lines{"USER alice", "CWD /", "FEAT", "PASV", "LIST", "NOOP"}));
}

TEST(FtpExtensions, MalformedAndHostileMlsdLinesAreLeftOutOrTakenLiterally)
{
    Session s(kFeatEpsvMlst);
    DataPeer peer;
    // An unknown fact of 100000 characters makes a line far longer than an ordinary one. The fact
    // is ignored, but the entry "long" must survive.
    const std::string longFacts = std::string(100000, 'f') + "=1;";
    peer.sendOnAccept("type=file;size=10;modify=20240301123456; good.txt\r\n"
                      "type=file;size=10\r\n"
                      "garbage without facts\r\n"
                      "\r\n"
                      ";\r\n"
                      "type=dir;perm=el; ../../etc\r\n"
                      "type=file;size=99999999999999999999999; huge\r\n" +
                      longFacts +
                      " long\r\n"
                      "type=file;modify=99999999999999; bad time\r\n"
                      "type=cdir; /pub\r\n"
                      "type=file;size=1; unterminated");
    s.server.reply(epsvReply(peer)).reply("150 here\r\n").send("226 done\r\n").reply("200 noop\r\n");
    s.start();
    TFTPFileStatusShPtrVec records;
    ASSERT_TRUE(s.client->ListMachineReadable("/pub", records, true));
    Lines names;
    for (const TFTPFileStatusShPtr& r : records)
        names.push_back(r->Name());
    // A name is the server's text: "../../etc" is kept as it came, for the
    // caller to judge; a listing line without its line end is not a line.
    EXPECT_EQ(names, (Lines{"good.txt", "../../etc", "huge", "long", "bad time", "."}));
    EXPECT_EQ(records[0]->Size(), 10);
    EXPECT_TRUE(records[1]->IsCwdPossible());
    // The size has 23 digits and does not fit 64 bits. Only the size becomes unknown; the entry
    // stays.
    EXPECT_EQ(records[2]->SizeType(), CFTPFileStatus::stUnknown);
    // Month 99 does not exist, so the time is unknown while the name is still taken.
    EXPECT_EQ(records[4]->MTimeType(), CFTPFileStatus::mtUnknown);
    s.expectInStep();
}

TEST(FtpExtensions, RepliesToEpsvThatDoNotParseGiveMinusOneAndNoPort)
{
    struct Case {
        const char* reply;
        int result;
        // The port variable starts at 7, so 7 here means the call left it alone. The result is 0
        // for a port read, -1 for a 229 that does not parse and 1 for a refusal. Ports from 1 to
        // 65535 are accepted. The delimiter may be another character, as in "(!!!21!)", but must
        // be the same in all four places and not a digit: "(1116461)" could otherwise be read as
        // port 646.
        unsigned short port;
    } const cases[] = {
        {"229 Entering Extended Passive Mode (|||6446|)", 0, 6446},
        {"229 (!!!21!)", 0, 21},
        {"229 (|||65535|) trailing text", 0, 65535},
        {"229 (|||0|)", -1, 7},
        {"229 (|||65536|)", -1, 7},
        {"229 (|||99999999999999999999|)", -1, 7},
        {"229 (||127.0.0.1|6446|)", -1, 7},
        {"229 (|||6446)", -1, 7},
        {"229 (|||6446|", -1, 7},
        {"229 (||| 6446|)", -1, 7},
        {"229 (|||-6446|)", -1, 7},
        {"229 (1116461)", -1, 7},
        {"229 (|!|6446|)", -1, 7},
        {"229 (|||6446!)", -1, 7},
        {"229 no parentheses", -1, 7},
        {"229 (", -1, 7},
        {"500 not understood", 1, 7},
        {"421 going down", 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Each case gets its own server and client, so a reply such as 421 cannot affect the next
        // one.
        ScriptedServer server;
        server.send(kGreeting).reply("230 in\r\n").reply("250 root\r\n").reply(std::string(c.reply) + "\r\n");
        server.start();
        CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
        ASSERT_TRUE(client.Login(CLogonInfo("127.0.0.1", server.port(), "alice", "", "")));
        unsigned short port = 7;
        EXPECT_EQ(client.ExtendedPassive(port), c.result);
        EXPECT_EQ(port, c.port);
        // EPSV is the last command even after a refusal: this call does not fall back to PASV by
        // itself.
        EXPECT_EQ(server.lines().back(), "EPSV");
    }
}

TEST(FtpExtensions, EprtNamesTheFamilyTheAddressAndThePort)
{
    sockaddr_in6 six{};
    six.sin6_family = AF_INET6;
    six.sin6_addr.s6_addr[15] = 1; // ::1
    // Socket address structures hold the port in network byte order; the EPRT line must show it as
    // plain 5000 again.
    six.sin6_port = tarntools::platform::hostToNetwork16(5000);
    ScriptedServer server;
    server.send(kGreeting).reply("230 in\r\n").reply("250 root\r\n").reply("200 ok\r\n").reply("522 use (2)\r\n");
    server.start();
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    ASSERT_TRUE(client.Login(CLogonInfo("127.0.0.1", server.port(), "alice", "", "")));
    EXPECT_EQ(client.ExtendedDataPort(nsSocket::CSockAddrStorage(nsSocket::CSockAddr("127.0.0.1", 2121))), 0);
    EXPECT_EQ(client.ExtendedDataPort(nsSocket::CSockAddrStorage(reinterpret_cast<sockaddr*>(&six), sizeof six)), 1);
    // An empty address gives -1 before anything is sent, which is why the server sees only two
    // EPRT lines and the script has no third reply.
    EXPECT_EQ(client.ExtendedDataPort(nsSocket::CSockAddrStorage()), -1);
    EXPECT_EQ(server.lines(), (Lines{"USER alice", "CWD /", "EPRT |1|127.0.0.1|2121|", "EPRT |2|::1|5000|"}));
}

TEST(FtpExtensions, RefusedEprtFallsBackToPortOnIPv4)
{
    Session s("211-x\r\n EPRT\r\n211 End\r\n");
    // The first List spends two replies, one on EPRT and one on PORT. The second spends only one,
    // because the refusal of EPRT is remembered.
    s.server.reply("500 EPRT not understood\r\n").reply("500 PORT refused too\r\n").reply("500 PORT refused\r\n");
    s.start();
    CReply reply;
    std::vector<std::string> lines;
    EXPECT_FALSE(s.client->List("", lines, false));
    EXPECT_FALSE(s.client->List("", lines, false));
    const Lines sent = s.server.lines();
    // The count is asserted before the indexing below. It also shows that no LIST was sent, since
    // neither call got a data connection agreed.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[2], "FEAT");
    // The client's listening port differs from run to run, so only the text before it is compared.
    EXPECT_EQ(sent[3].rfind("EPRT |1|127.0.0.1|", 0), 0u) << sent[3];
    EXPECT_EQ(sent[4].rfind("PORT 127,0,0,1,", 0), 0u) << sent[4];
    EXPECT_EQ(sent[5].rfind("PORT 127,0,0,1,", 0), 0u) << sent[5];
}

// Names cross the wire in UTF-8 where the server offers UTF8, and in the
// code page's bytes where it does not.
TEST(FtpExtensions, Utf8NamesWhereOfferedCodePageBytesOtherwise)
{
    // The code page is set through a static call and applies beyond this test, so it is put back
    // to UTF-8 at the end.
    ASSERT_TRUE(tarnsdll::TarnConvert::SetCodePage("ISO-8859-1"));
    struct Case {
        const char* what;
        const char* feat;
        // The same letter is the two bytes C3 A9 in UTF-8 and the single byte E9 in ISO-8859-1.
        // The caller passes and receives the E9 form in both cases; only the bytes on the wire
        // differ.
        std::string cwd;
        std::string listed;
    } const cases[] = {
        {"UTF8 offered", "211-x\r\n UTF8\r\n211 End\r\n", "CWD caf\xC3\xA9", "caf\xC3\xA9.txt\r\n"},
        {"no UTF8", "211-x\r\n SIZE\r\n211 End\r\n", "CWD caf\xE9", "caf\xE9.txt\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s(c.feat);
        DataPeer peer;
        peer.sendOnAccept(c.listed);
        // The client sends OPTS UTF8 ON during logon only where UTF8 is offered. Queued in the
        // other case, this reply would go to CWD and put every later one a step behind.
        if (std::string(c.feat).find("UTF8") != std::string::npos)
            s.server.reply("200 Always in UTF8 mode.\r\n");
        s.server.reply("250 ok\r\n").reply(peer.pasvReply()).reply("150 here\r\n").send("226 done\r\n");
        s.start();
        EXPECT_EQ(s.client->ChangeWorkingDirectory("caf\xE9"), 0);
        std::vector<std::string> names;
        ASSERT_TRUE(s.client->NameList("", names, true));
        // The listing came in as C3 A9 or as E9 and must end as E9 either way, so incoming names
        // are converted as well as outgoing ones.
        EXPECT_EQ(names, (Lines{"caf\xE9.txt"}));
        const Lines sent = s.server.lines();
        EXPECT_NE(std::find(sent.begin(), sent.end(), c.cwd), sent.end());
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "OPTS UTF8 ON"), c.cwd == "CWD caf\xE9" ? 0 : 1);
    }
    ASSERT_TRUE(tarnsdll::TarnConvert::SetCodePage("UTF-8"));
}

namespace {

// The library's socket with a resolver that answers the given addresses.
class FixedResolverSocket : public nsSocket::CBlockingSocket
{
public:
    explicit FixedResolverSocket(std::vector<nsSocket::CSockAddrStorage> addresses) : m_addresses(std::move(addresses))
    {}
    // The host and port asked for are ignored. Each address carries its own port, which is why the
    // logons below can name "some.host" and port 21 and still reach the scripted server.
    std::vector<nsSocket::CSockAddrStorage> ResolveHost(const char*, unsigned short) override { return m_addresses; }

private:
    std::vector<nsSocket::CSockAddrStorage> m_addresses;
};

nsSocket::CSockAddrStorage ipv6Loopback(unsigned short port)
{
    sockaddr_in6 six{};
    six.sin6_family = AF_INET6;
    six.sin6_addr.s6_addr[15] = 1; // ::1
    six.sin6_port = tarntools::platform::hostToNetwork16(port);
    return nsSocket::CSockAddrStorage(reinterpret_cast<sockaddr*>(&six), sizeof six);
}

} // namespace

TEST(FtpExtensions, LogonTriesEachAddressInTurnAndReportsOnlyTheLastFailure)
{
    ScriptedServer server;
    server.send(kGreeting).reply("230 in\r\n").reply("250 root\r\n");
    server.start();
    // Nothing listens on ::1 at the scripted server's port: the IPv6 address
    // is refused and the IPv4 one taken.
    const nsSocket::CSockAddrStorage four(nsSocket::CSockAddr("127.0.0.1", server.port()));
    Recorder recorder;
    CFTPClient client(new FixedResolverSocket({ipv6Loopback(server.port()), four}), kTimeout);
    client.AttachObserver(&recorder);
    ASSERT_TRUE(client.Login(CLogonInfo("some.host", 21, "alice", "", "")));
    EXPECT_EQ(client.ControlPeer().NumericHost(), "127.0.0.1");
    // The refused first attempt leaves no error behind, because a later address worked.
    EXPECT_TRUE(recorder.errors.empty());
    // The extensions were not turned on for this client, so no FEAT follows CWD.
    EXPECT_EQ(server.lines(), (Lines{"USER alice", "CWD /"}));

    // Both addresses now use a port that nothing listens on, so every attempt is refused.
    const unsigned short unused = ftptest::freeLoopbackPort();
    const nsSocket::CSockAddrStorage closed(nsSocket::CSockAddr("127.0.0.1", unused));
    Recorder failures;
    CFTPClient nowhere(new FixedResolverSocket({ipv6Loopback(unused), closed}), kTimeout);
    nowhere.AttachObserver(&failures);
    EXPECT_FALSE(nowhere.Login(CLogonInfo("some.host", 21, "alice", "", "")));
    // Two addresses failed but one error is recorded, so an observer sees one failure per logon
    // and not one per address.
    EXPECT_EQ(failures.errors, (Lines{"Connect error 0x0000274d"}));
    EXPECT_TRUE(nowhere.ControlPeer().IsEmpty());
}
