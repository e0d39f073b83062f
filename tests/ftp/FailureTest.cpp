// Why a call failed (LastFailure), the deadline with its limit and its
// cancellation, the transfers to the caller's sinks and from its sources,
// streamed listings, and the socket decorator, against the scripted server.
#include "DataPeer.h"
#include "Recorder.h"
#include "ScriptedServer.h"
#include "ServerProcess.h"

#include <tarntools/ftp/FTPClient.h>
#include <tarntools/sockets/SocketDecorator.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

using namespace nsFTP;
using ftptest::DataPeer;
using ftptest::Recorder;
using ftptest::ScriptedServer;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Scripted pauses are chosen against this value: the 2500 ms of the silent server and the 1500 ms
// of the unanswered SIZE have to outlast it, so they must grow if it does.
constexpr unsigned kTimeout = 1;
const char* const kGreeting = "220 ready\r\n";
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// The steady clock keeps the elapsed time right when the wall clock is set during a test.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A client with a recording observer; logon() logs on to the scripted server
// (USER answered by 230, CWD / by 250).
struct Session {
    ScriptedServer server;
    // The client is given this object's address, so the recorder has to outlive it; the destructor
    // below sees to that by dropping the client first.
    Recorder recorder;
    std::unique_ptr<CFTPClient> client;

    // The socket goes straight to the client and the session keeps no pointer to it. The default
    // argument is evaluated per call, so each session gets a socket of its own.
    explicit Session(nsSocket::IBlockingSocket* socket = nsSocket::CreateDefaultBlockingSocketInstance())
        : client(std::make_unique<CFTPClient>(socket, kTimeout))
    {
        // The registration belongs to this client object: a test that replaces the client has to
        // attach the recorder again if it wants to hear anything.
        client->AttachObserver(&recorder);
    }
    ~Session()
    {
        // The client goes while the server still runs, so its connection is gone before the server
        // is stopped.
        client.reset();
        server.stop();
    }
    // Only queues the script and returns the server, so that a test can chain its own answers.
    // Here send() is used for text that no command asks for, and reply() for the answer to one
    // command line. The script has to be complete before logon() starts the server.
    ScriptedServer& loggedOn() { return server.send(kGreeting).reply("230 in\r\n").reply("250 root\r\n"); }
    void logon()
    {
        server.start();
        // ASSERT_TRUE leaves only this function, which is why it returns void. After a failed
        // logon the calling test still runs on, so the first failure reported is the one to look
        // at.
        ASSERT_TRUE(client->Login(CLogonInfo("127.0.0.1", server.port(), "alice", "secret", "")));
    }
    Lines linesAfterLogon() const
    {
        const Lines all = server.lines();
        // Drops USER and CWD, the two lines of the logon, so the first element is the test's own
        // first command. With two lines or fewer the result is empty, and no iterator is moved
        // past the end.
        return all.size() > 2 ? Lines(all.begin() + 2, all.end()) : Lines();
    }
};

} // namespace

// Each case scripts one way for a logon to go wrong and compares the cause, the reply lines and
// the command left in LastFailure.
TEST(FtpFailure, EveryFailedLogonNamesItsCause)
{
    struct Case {
        const char* what;
        std::function<void(ScriptedServer&)> script;
        CLogonInfo::T_enTlsMode tls;
        FailureCause cause;
        // The lines without their CR LF. When the connection closes, the last reply heard is
        // expected to stay, here the greeting; a server that says nothing leaves the list empty.
        Lines reply;
        // The command as it may be shown, with the password masked. An empty string means that the
        // command is not compared.
        const char* command;
    };
    const Case cases[] = {
        // Not "connection closed": the refusal itself, and the command refused.
        {"AUTH TLS refused",
         [](ScriptedServer& s) { s.send(kGreeting).reply("502 not here\r\n").reply("221 bye\r\n"); },
         CLogonInfo::tlsExplicit,
         FailureCause::TlsRefused,
         {"502 not here"},
         "AUTH TLS"},
        // Every line of a multi-line refusal, the last one included.
        {"password refused",
         [](ScriptedServer& s) {
             // A hyphen after the code announces further lines and a space marks the last one, so
             // these three lines are a single reply to PASS.
             s.send(kGreeting).reply("331 password\r\n").reply("530-Login incorrect.\r\n530-Really.\r\n530 Bye.\r\n");
         },
         CLogonInfo::tlsNone,
         FailureCause::LogonRefused,
         {"530-Login incorrect.", "530-Really.", "530 Bye."},
         "PASS ****"},
        {"greeting refused",
         [](ScriptedServer& s) { s.send("421 too many users\r\n"); },
         CLogonInfo::tlsNone,
         FailureCause::LogonRefused,
         {"421 too many users"},
         ""},
        {"closed after the greeting",
         [](ScriptedServer& s) { s.send(kGreeting).read().close(); },
         CLogonInfo::tlsNone,
         FailureCause::ConnectionClosed,
         {"220 ready"},
         ""},
        {"silent server",
         [](ScriptedServer& s) { s.pause(2500); },
         CLogonInfo::tlsNone,
         FailureCause::TimedOut,
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        c.script(s.server);
        // Started directly and not through logon(), which would assert that the logon succeeds.
        s.server.start();
        CLogonInfo logon("127.0.0.1", s.server.port(), "alice", "secret", "");
        logon.SetTls(c.tls);
        EXPECT_FALSE(s.client->Login(logon));
        const Failure& f = s.client->LastFailure();
        // Compared as integers, so that a mismatch prints the number of the cause.
        EXPECT_EQ(static_cast<int>(f.cause), static_cast<int>(c.cause));
        EXPECT_EQ(f.reply, c.reply);
        if (*c.command != '\0') {
            EXPECT_EQ(f.command, c.command);
        }
    }

    // Nobody listens: refused, with the system's number.
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    EXPECT_FALSE(client.Login(CLogonInfo("127.0.0.1", ftptest::freeLoopbackPort(), "alice", "secret", "")));
    EXPECT_EQ(static_cast<int>(client.LastFailure().cause), static_cast<int>(FailureCause::ConnectionRefused));
    // This is Winsock's number for a refused connection, expected here without a platform guard.
    // The text below carries the same number in hexadecimal: 0x274d is 10061.
    EXPECT_EQ(client.LastFailure().systemError, 10061);
    EXPECT_EQ(client.LastFailure().text, "Connect error 0x0000274d");
}

TEST(FtpFailure, PassiveDownloadFileKeepsTheServersRefusal)
{
    // A resumed download of a file the server refuses: the observers still
    // hear the sizes differ, the caller hears the refusal, whole.
    Session s;
    DataPeer data;
    s.loggedOn()
        .reply("200 type\r\n")
        .reply("550 no such file\r\n")
        .reply(data.pasvReply())
        .reply("350 rest\r\n")
        .reply("550-No such file.\r\n550 Not here either.\r\n")
        .reply("200 noop\r\n");
    s.logon();
    TempDir dir;
    const std::string local = dir / "f.bin";
    // The 100 bytes already on disk make this download a resume, which is why the script answers
    // REST with 350 before it refuses RETR.
    writeFile(local, std::string(100, 'x'));
    CReply reply;
    // The path is widened byte by byte, which is right only for an ASCII path.
    EXPECT_FALSE(s.client->DownloadFile("f", std::wstring(local.begin(), local.end()), reply, false,
                                        CRepresentation(CType::Image()), true));
    EXPECT_EQ(s.recorder.errors, Lines{"file size missmatch"});
    const Failure& f = s.client->LastFailure();
    EXPECT_EQ(static_cast<int>(f.cause), static_cast<int>(FailureCause::RemoteFileRefused));
    EXPECT_EQ(f.reply, (Lines{"550-No such file.", "550 Not here either."}));
    EXPECT_EQ(f.command, "RETR f");
    // A refused resume must leave the bytes fetched earlier as they were.
    EXPECT_EQ(readFile(local), std::string(100, 'x'));
    // The refusal has two lines. Had one of them stayed unread, NOOP would take it for its own
    // answer and fail.
    EXPECT_EQ(s.client->Noop(), 0);
}

TEST(FtpDeadline, TheLimitBoundsEveryWaitAndCancellingAbortsTheTransfer)
{
    {
        // A server that never answers NOOP, a client whose own time-out is
        // long: the deadline ends the wait.
        Session s(nsSocket::CreateDefaultBlockingSocketInstance());
        // Replaces the session's client before the logon. It has no observer, which does no harm
        // because this block reads only LastFailure.
        s.client = std::make_unique<CFTPClient>(nsSocket::CreateDefaultBlockingSocketInstance(), 30);
        // The script takes the NOOP line and then stays silent, so the wait can end by time only.
        s.loggedOn().read().pause(1500);
        s.logon();
        // Set after the logon, so that the 300 ms bound the NOOP alone.
        s.client->Deadline().SetLimit(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        EXPECT_EQ(s.client->Noop(), -1);
        // Two seconds lie well above the limit of 300 ms and far below the client's own 30, so the
        // result shows which of the two ended the wait.
        EXPECT_LT(secondsSince(start), 2.0);
        EXPECT_EQ(static_cast<int>(s.client->LastFailure().cause), static_cast<int>(FailureCause::TimedOut));
    }
    // A stalled download cancelled from another thread: ABOR, its answer,
    // and the connection in step afterwards.
    Session s;
    DataPeer data;
    // Three bytes arrive of the 100 that SIZE announces, and then nothing for 2000 ms, which
    // leaves the client waiting in the middle of the transfer.
    data.sendOnAccept("abc", 2000);
    s.loggedOn()
        .reply("200 type\r\n")
        .reply("213 100\r\n")
        .reply(data.pasvReply())
        .reply("150 here\r\n")
        .reply("426 aborted\r\n226 abort done\r\n")
        .reply("200 noop\r\n");
    s.logon();
    std::string received;
    // Atomic because the sink sets it while the cancelling thread polls it.
    std::atomic<bool> arrived{false};
    CDataSink sink([&](const char* p, std::size_t n) {
        received.append(p, n);
        arrived = true;
        return true;
    });
    // Once the first bytes are in, while the client waits for more.
    std::thread canceller([&] {
        // The wait gives up after five seconds and cancels all the same, so the join below returns
        // even if no byte ever arrives.
        const auto give = Clock::now() + std::chrono::seconds(5);
        while (!arrived && Clock::now() < give)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s.client->Deadline().Cancel();
    });
    const auto start = Clock::now();
    EXPECT_FALSE(s.client->Download("f", sink, 0, true));
    // Joined before the session is used again. A thread still joinable at its destruction would
    // end the whole program.
    canceller.join();
    EXPECT_LT(secondsSince(start), 2.0);
    EXPECT_EQ(received, "abc");
    EXPECT_EQ(static_cast<int>(s.client->LastFailure().cause), static_cast<int>(FailureCause::Cancelled));
    EXPECT_EQ(s.linesAfterLogon(), (Lines{"TYPE I", "SIZE f", "PASV", "RETR f", "ABOR"}));
    // The cancellation is lifted before the connection is used again, so that it does not hit the
    // NOOP too.
    s.client->Deadline().ResetCancel();
    EXPECT_EQ(s.client->Noop(), 0);
    // The abort was answered by two replies, 426 and 226. Hearing 200 here proves that both were
    // consumed and that none was taken for the answer to NOOP.
    EXPECT_EQ(s.recorder.lastReply(), "200 noop");
}

// The peer sends the same ten bytes in each case; the offset, the SIZE answer and the sink decide
// how the download ends.
TEST(FtpStreams, DownloadIntoTheCallersSink)
{
    struct Case {
        const char* what;
        long long offset;
        // SIZE tells the length of the whole remote file, so offset and received bytes must add up
        // to it: 4 + 10 = 14 passes, while 0 + 10 against 20 is a mismatch.
        const char* sizeReply;
        bool sinkFails;
        bool result;
        FailureCause cause;
        const char* received;
    };
    const Case cases[] = {
        {"whole", 0, "213 10\r\n", false, true, FailureCause::None, "0123456789"},
        {"resumed at 4", 4, "213 14\r\n", false, true, FailureCause::None, "0123456789"},
        {"short of SIZE", 0, "213 20\r\n", false, false, FailureCause::SizeMismatch, "0123456789"},
        {"sink fails", 0, "213 10\r\n", true, false, FailureCause::LocalFileError, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        DataPeer data;
        // With a failing sink the peer is given 1500 ms after its bytes, so that the client breaks
        // the transfer off before the peer is through.
        data.sendOnAccept("0123456789", c.sinkFails ? 1500 : 0);
        ScriptedServer& script = s.loggedOn().reply("200 type\r\n").reply(c.sizeReply).reply(data.pasvReply());
        // REST is sent only for a resume. An answer queued without it would go to RETR and shift
        // every later reply by one.
        if (c.offset > 0)
            script.reply("350 rest\r\n");
        script.reply("150 here\r\n");
        // A broken-off transfer sends ABOR, so its replies wait for that command; a completed one
        // gets its 226 unasked.
        if (c.sinkFails)
            script.reply("426 aborted\r\n226 abort done\r\n");
        else
            script.send("226 done\r\n");
        s.logon();

        std::ostringstream stream;
        CDataSink streamSink(stream);
        // The sink reports its failure by returning false and leaves the reason in errno, which
        // has to come out as systemError.
        CDataSink failing([](const char*, std::size_t) {
            errno = ENOSPC;
            return false;
        });
        EXPECT_EQ(s.client->Download("f", c.sinkFails ? failing : streamSink, c.offset, true), c.result);
        EXPECT_EQ(stream.str(), c.received);
        EXPECT_EQ(static_cast<int>(s.client->LastFailure().cause), static_cast<int>(c.cause));
        const CTransferCounts& counts = s.client->LastTransfer();
        EXPECT_EQ(counts.offset, c.offset);
        // Counts the bytes of this transfer only: the download resumed at 4 reports 10, not 14.
        EXPECT_EQ(counts.bytes, static_cast<long long>(std::string(c.received).size()));
        if (c.sinkFails) {
            EXPECT_EQ(s.client->LastFailure().systemError, ENOSPC);
            EXPECT_EQ(s.linesAfterLogon().back(), "ABOR");
        }
        if (c.offset > 0) {
            // Index 3 because TYPE, SIZE and PASV come first.
            EXPECT_EQ(s.linesAfterLogon()[3], "REST 4");
        }
    }
}

TEST(FtpStreams, DownloadOfAKnownSizeAsksNoSizeAndIsHeldToIt)
{
    struct Case {
        const char* what;
        long long size;
        bool result;
        FailureCause cause;
        // What the sink may have seen. With a size of 6 the ten bytes overrun it and nothing is
        // handed on; with 20 all ten are delivered, and the shortage shows only at the end.
        const char* received;
    };
    const Case cases[] = {
        {"as listed", 10, true, FailureCause::None, "0123456789"},
        {"longer than listed", 6, false, FailureCause::SizeMismatch, ""},
        {"shorter than listed", 20, false, FailureCause::SizeMismatch, "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        DataPeer data;
        data.sendOnAccept("0123456789");
        ScriptedServer& script = s.loggedOn().reply("200 type\r\n").reply(data.pasvReply()).reply("150 here\r\n");
        // Only the overrun is broken off by the client, so only that case has an ABOR to answer.
        if (c.size < 10)
            script.reply("426 aborted\r\n226 abort done\r\n");
        else
            script.send("226 done\r\n");
        s.logon();
        std::ostringstream stream;
        CDataSink sink(stream);
        EXPECT_EQ(s.client->DownloadOfSize("f", c.size, sink, 0, true), c.result);
        EXPECT_EQ(stream.str(), c.received);
        EXPECT_EQ(static_cast<int>(s.client->LastFailure().cause), static_cast<int>(c.cause));
        // The size given by the caller is kept as the remote size, whatever number of bytes
        // arrived.
        EXPECT_EQ(s.client->LastTransfer().remoteSize, c.size);
        Lines expected{"TYPE I", "PASV", "RETR f"};
        if (c.size < 10)
            expected.push_back("ABOR");
        EXPECT_EQ(s.linesAfterLogon(), expected);
    }
}

TEST(FtpStreams, AConnectionLostBeforeTheTransferKeepsItsCause)
{
    // SIZE goes unanswered: the time-out that dropped the connection is the
    // cause, not the closed connection the transfer then finds.
    Session s;
    // The script takes the SIZE line and pauses for longer than the client's time-out.
    s.loggedOn().reply("200 type\r\n").read().pause(1500);
    s.logon();
    CDataSink sink([](const char*, std::size_t) { return true; });
    EXPECT_FALSE(s.client->Download("f", sink));
    EXPECT_FALSE(s.client->IsConnected());
    EXPECT_EQ(static_cast<int>(s.client->LastFailure().cause), static_cast<int>(FailureCause::TimedOut));
    // No PASV follows: once the connection is dropped, no further command goes out.
    EXPECT_EQ(s.linesAfterLogon(), (Lines{"TYPE I", "SIZE f"}));
}

// The offset decides the command, STOR at 0 and APPE above it, and no SIZE or REST is expected on
// the way.
TEST(FtpStreams, UploadFromTheCallersSource)
{
    struct Case {
        const char* what;
        long long offset;
        bool sourceFails;
        const char* command;
        const char* sent;
    };
    const Case cases[] = {
        {"new file", 0, false, "STOR up.bin", "0123456789"},
        {"appended from 4", 4, false, "APPE up.bin", "456789"},
        {"source fails", 0, true, "STOR up.bin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        DataPeer data;
        data.receiveOnAccept();
        ScriptedServer& script = s.loggedOn().reply("200 type\r\n").reply(data.pasvReply()).reply("150 send it\r\n");
        if (c.sourceFails)
            script.reply("426 aborted\r\n226 abort done\r\n");
        else
            script.send("226 stored\r\n");
        s.logon();

        std::istringstream stream("0123456789");
        // The source already stands at the offset when the upload begins, so from "0123456789" at
        // 4 the six bytes "456789" are sent.
        stream.seekg(c.offset);
        CDataSource streamSource(stream);
        // A negative count reports that the source failed, as opposed to having reached its end,
        // with the reason in errno.
        CDataSource failing([](char*, std::size_t) -> long long {
            errno = EIO;
            return -1;
        });
        EXPECT_EQ(s.client->Upload(c.sourceFails ? failing : streamSource, "up.bin", c.offset, false, true),
                  !c.sourceFails);
        // The peer receives on its own and may still be reading when Upload returns, so its bytes
        // are compared only after the join.
        data.join();
        EXPECT_EQ(data.received(), c.sent);
        // Index 2 because only TYPE and PASV come before the transfer command.
        EXPECT_EQ(s.linesAfterLogon()[2], c.command);
        EXPECT_EQ(s.client->LastTransfer().bytes, static_cast<long long>(std::string(c.sent).size()));
        if (c.sourceFails) {
            EXPECT_EQ(static_cast<int>(s.client->LastFailure().cause), static_cast<int>(FailureCause::LocalFileError));
            EXPECT_EQ(s.linesAfterLogon().back(), "ABOR");
        }
    }
}

TEST(FtpStreams, ListingLinesArriveOneByOneAndTheSinkCanStopThem)
{
    // Two-byte chunks: a CR LF split across two reads still ends its line.
    Session s;
    // The last argument is the chunk size. Read two bytes at a time, the first listing comes as
    // "a" CR, LF "b", "b" CR, LF "c", "cc", so both line ends are split.
    s.client = std::make_unique<CFTPClient>(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout, 2);
    s.client->AttachObserver(&s.recorder);
    DataPeer names, more;
    names.sendOnAccept("a\r\nbb\r\nccc");
    // One line far longer than a chunk has to be put together from about a thousand reads. The
    // "last" after it must never reach the sink, which stops at the first line.
    more.sendOnAccept(std::string(2000, 'n') + "\r\nlast\r\n", 1500);
    s.loggedOn()
        .reply(names.pasvReply())
        .reply("150 here\r\n")
        .send("226 done\r\n")
        .reply(more.pasvReply())
        .reply("150 here\r\n")
        .reply("426 aborted\r\n226 abort done\r\n")
        .reply("200 noop\r\n");
    s.logon();
    Lines lines;
    ASSERT_TRUE(s.client->NameList(
        "/pub",
        [&](const std::string& line) {
            lines.push_back(line);
            return true;
        },
        true));
    // The last line has no CR LF and is dropped, as the vector forms drop it.
    EXPECT_EQ(lines, (Lines{"a", "bb"}));

    lines.clear();
    // Returning false from the sink ends the listing: the call fails and ABOR goes out. The empty
    // path gives a bare NLST without an argument.
    EXPECT_FALSE(s.client->NameList(
        "",
        [&](const std::string& line) {
            lines.push_back(line);
            return false;
        },
        true));
    EXPECT_EQ(lines, Lines{std::string(2000, 'n')});
    EXPECT_EQ(s.linesAfterLogon(), (Lines{"PASV", "NLST /pub", "PASV", "NLST", "ABOR"}));
    EXPECT_EQ(s.client->Noop(), 0);
}

namespace {

// A wrapper that changes one operation: every command line it writes goes out
// in lower case. Everything else passes through the decorator.
class LowerCaseWrites : public nsSocket::CSocketDecorator
{
public:
    using nsSocket::CSocketDecorator::CSocketDecorator;
    // Works on a copy because the caller's buffer is const. Lower case keeps the length, so the
    // size passed on and the count returned still fit the caller's text.
    int Write(const char* pch, int nSize, int nSecs) const override
    {
        // A negative size would turn into a huge unsigned length; it becomes an empty copy, while
        // the inner socket still gets the size as given.
        std::string text(pch, static_cast<std::size_t>(std::max(nSize, 0)));
        // tolower is undefined for negative values other than EOF, hence the step through unsigned
        // char.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); });
        return Inner().Write(text.data(), nSize, nSecs);
    }
};

} // namespace

TEST(SocketDecorator, AWrapperChangesWhatItOverridesAndPassesTheRest)
{
    Session s(new LowerCaseWrites(nsSocket::CreateDefaultBlockingSocketInstance()));
    s.loggedOn().reply("257 \"/\"\r\n");
    s.logon();
    EXPECT_TRUE(s.client->IsConnected());
    EXPECT_EQ(s.client->PrintWorkingDirectory(), 0);
    // The whole record is compared, logon included, because the wrapper is in place from the first
    // command on.
    EXPECT_EQ(s.server.lines(), (Lines{"user alice", "cwd /", "pwd"}));
    // What the observers hear is the command as the client meant it.
    EXPECT_EQ(s.recorder.commands, (Lines{"USER alice", "CWD /", "PWD"}));
}

#ifndef _WIN32
TEST(FtpFailure, ADownloadWhoseBytesCannotReachTheDiskFails)
{
    // /dev/full takes the open and refuses every write (ENOSPC): buffered
    // bytes fail at the close, more than a buffer's worth at the write.
    for (const std::size_t size : {std::size_t(100), std::size_t(1) << 20}) {
        SCOPED_TRACE(size);
        Session s;
        DataPeer data;
        data.sendOnAccept(std::string(size, 'd'));
        // SIZE is refused, so no size mismatch can hide the disk error. The 226 goes out unasked,
        // and one further command, such as an ABOR, would still find its answer.
        s.loggedOn()
            .reply("200 type\r\n")
            .reply("550 no size\r\n")
            .reply(data.pasvReply())
            .reply("150 here\r\n")
            .send("226 done\r\n")
            .read()
            .send("426 aborted\r\n226 abort done\r\n");
        s.logon();
        // Without resume mode the download starts from the beginning, and the script holds no
        // answer to a REST.
        s.client->SetResumeMode(false);
        CReply reply;
        EXPECT_FALSE(s.client->DownloadFile("f", L"/dev/full", reply, false, CRepresentation(CType::Image()), true));
        EXPECT_EQ(static_cast<int>(s.client->LastFailure().cause), static_cast<int>(FailureCause::LocalFileError));
        EXPECT_EQ(s.client->LastFailure().systemError, ENOSPC);
    }
}
#endif
