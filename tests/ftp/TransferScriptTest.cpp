// Data transfers against the scripted server with a data peer of the test:
// the commands a transfer sends, the observer reports, abort, the safe forms
// of active and passive mode, and faults that must leave the control
// connection in step.
#include "DataPeer.h"
#include "Recorder.h"
#include "ScriptedServer.h"
#include "ServerProcess.h"

#include <tarntools/ftp/FTPClient.h>
#include <tarntools/ftp/FTPOneCall.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#ifndef _WIN32
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

using namespace nsFTP;
using ftptest::DataPeer;
using ftptest::Recorder;
using ftptest::ScriptedServer;
using testsupport::readFile;
using testsupport::readFileTail;
using testsupport::TempDir;
using testsupport::writeFile;
using testsupport::writeSparseFile;

namespace {

// The timeout tests depend on this value: the script pauses of 1300 and the data peer's stall of
// 2500 are chosen to outlast it. Raise it and those have to grow with it, or the late replies
// arrive before the client has given up.
constexpr unsigned kTimeout = 1;
const char* const kGreeting = "220 ready\r\n";
using Lines = std::vector<std::string>;

// Widens each char by its value, with no decoding, so it is right for ASCII paths only.
std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// A client logged on to a scripted server (USER answered by 230, CWD / by
// 250), with a recording observer and a folder for local files.
struct Transfer {
    // The client keeps a pointer to recorder from the constructor on, so recorder has to outlive
    // it. Declaring client last gives that order, and the destructor makes it explicit.
    ScriptedServer server;
    Recorder recorder;
    TempDir dir;
    std::unique_ptr<CFTPClient> client;

    // Only fills the script; nothing runs until start(). A test appends its own replies in
    // between, and they follow those of the logon. The buffer size matters to the tests that move
    // many megabytes.
    explicit Transfer(unsigned bufferSize = 2048)
        : client(std::make_unique<CFTPClient>(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout, bufferSize))
    {
        client->AttachObserver(&recorder);
        // send() goes out without waiting for a command, while each reply() answers one. The 230
        // straight after USER means that no PASS is sent, so the logon takes exactly two commands,
        // the number linesAfterLogon() drops.
        server.send(kGreeting).reply("230 in\r\n").reply("250 root\r\n");
    }
    ~Transfer()
    {
        // The client goes before the server stops and while its observer still exists.
        client.reset();
        server.stop();
    }
    // Call this once the script is complete. A failing ASSERT_TRUE returns from this function
    // only, so the calling test runs on, and its later checks fail as well.
    void start()
    {
        server.start();
        ASSERT_TRUE(client->Login(CLogonInfo("127.0.0.1", server.port(), "alice", "secret", "")));
    }
    Lines linesAfterLogon() const
    {
        const Lines all = server.lines();
        // Drops USER and CWD. The size check keeps begin() + 2 inside the vector when the logon
        // broke off early; such a run reads as no commands at all.
        return all.size() > 2 ? Lines(all.begin() + 2, all.end()) : Lines();
    }
    bool errorReported(const std::string& start) const
    {
        // rfind with position 0 can match only at the beginning, so this is a prefix test: callers
        // may leave out the end of a long message.
        return std::any_of(recorder.errors.begin(), recorder.errors.end(),
                           [&](const std::string& e) { return e.rfind(start, 0) == 0; });
    }
    // The control connection is in step when NOOP gets its own reply.
    void expectInStep()
    {
        // A transfer that left a reply unread would hand it to NOOP: after a forgotten "226 done",
        // lastReply() would show that text instead of "200 noop". The script must therefore end
        // with a "200 noop" reply for this call.
        EXPECT_EQ(client->Noop(), 0);
        EXPECT_EQ(recorder.lastReply(), "200 noop");
    }
};

// Repeats the letters a to w with a period of 23. That shares no factor with the power-of-two
// buffer sizes, so a lost or doubled chunk shifts the text: 2048 % 23 is 1, which puts every later
// letter one place off.
std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 23);
    return s;
}

} // namespace

// Runs a listing, a resumed download and a full download over one logon, so that the type left by
// one transfer is what the next one starts from.
TEST(FtpTransfer, TypeIsSentOnlyWhenItChangesAndRestOnlyWhenResuming)
{
    Transfer t;
    DataPeer list, first, second;
    // The last piece has no CRLF and so is not a line; it must be missing from the result.
    list.sendOnAccept("one\r\ntwo\r\nunterminated");
    first.sendOnAccept("0123456789");
    second.sendOnAccept("0123456789");
    // The order of the replies is the order of the expected commands. The 226 is a send() because
    // it follows the 150 with no command between them.
    t.server.reply(list.pasvReply())
        .reply("150 here\r\n")
        .send("226 done\r\n")
        .reply("200 type\r\n")
        .reply("213 1010\r\n")
        .reply(first.pasvReply())
        .reply("350 rest\r\n")
        .reply("150 here\r\n")
        .send("226 done\r\n")
        .reply("200 type\r\n")
        .reply("213 10\r\n")
        .reply(second.pasvReply())
        .reply("150 here\r\n")
        .send("226 done\r\n");
    t.start();

    std::vector<std::string> lines{"stays only on failure"};
    ASSERT_TRUE(t.client->List("/pub", lines, true));
    // The path is put straight before each line with no slash added, hence "/pubone". The entry
    // that was in the vector is replaced, since the call succeeded.
    EXPECT_EQ(lines, (Lines{"/pubone", "/pubtwo"}));

    const std::string local = t.dir / "f.bin";
    writeFile(local, std::string(1000, 'x'));
    CReply reply;
    // The local file has 1000 bytes and SIZE says 1010, so the client asks for REST 1000 and
    // appends the ten bytes that arrive.
    ASSERT_TRUE(t.client->DownloadFile("f.bin", wide(local), reply, false, CRepresentation(CType::Image()), true));
    EXPECT_EQ(reply.Text(), "226 done");
    EXPECT_EQ(readFile(local), std::string(1000, 'x') + "0123456789");

    // With resuming off the 1010 bytes already here do not count: no REST is sent and the file is
    // rewritten from its beginning.
    t.client->SetResumeMode(false);
    ASSERT_TRUE(t.client->DownloadFile("f.bin", wide(local), reply, false, CRepresentation(CType::Image()), true));
    EXPECT_EQ(readFile(local), "0123456789");

    // The listing needs no TYPE because an FTP session begins in ASCII. Each SIZE brings its own
    // TYPE I, also when Image is already set, and the Image transfer after it then adds none.
    EXPECT_EQ(t.linesAfterLogon(), (Lines{"PASV", "LIST /pub", "TYPE I", "SIZE f.bin", "PASV", "REST 1000",
                                          "RETR f.bin", "TYPE I", "SIZE f.bin", "PASV", "RETR f.bin"}));
    EXPECT_TRUE(t.recorder.errors.empty());
}

TEST(FtpTransfer, UploadChoosesAppeStorOrStou)
{
    Transfer t;
    DataPeer append, store, unique;
    append.receiveOnAccept();
    store.receiveOnAccept();
    unique.receiveOnAccept();
    // Three uploads of the same 1500 bytes. SIZE 500 leads to APPE with the missing 1000, a
    // refused SIZE to STOR with the whole file, and the third, with resuming off, asks for no size
    // at all.
    t.server.reply("200 type\r\n")
        .reply("213 500\r\n")
        .reply(append.pasvReply())
        .reply("150 go\r\n")
        .send("226 stored\r\n")
        .reply("200 type\r\n")
        .reply("550 no such file\r\n")
        .reply(store.pasvReply())
        .reply("150 go\r\n")
        .send("226 stored\r\n")
        .reply(unique.pasvReply())
        .reply("150 go\r\n")
        .send("226 stored\r\n");
    t.start();

    const std::string content = pattern(1500);
    const std::string local = t.dir / "up.bin";
    writeFile(local, content);
    CReply reply;
    ASSERT_TRUE(t.client->UploadFile(wide(local), "up.bin", reply, false, CRepresentation(CType::Image()), true));
    ASSERT_TRUE(t.client->UploadFile(wide(local), "up.bin", reply, false, CRepresentation(CType::Image()), true));
    t.client->SetResumeMode(false);
    // The true after reply asks for a unique name, which gives STOU. Image is still set from the
    // upload before, so no TYPE goes out either.
    ASSERT_TRUE(t.client->UploadFile(wide(local), "up.bin", reply, true, CRepresentation(CType::Image()), true));
    // The scripted 226 does not wait for the data, so the uploads may return before the peers have
    // taken in the last bytes. Joining comes before received() is read.
    append.join();
    store.join();
    unique.join();
    // The first 500 bytes are taken as stored, so the peer gets the text from offset 500 on.
    // Comparing inside EXPECT_TRUE keeps 1500 letters out of a failure message.
    EXPECT_TRUE(append.received() == content.substr(500));
    EXPECT_TRUE(store.received() == content);
    EXPECT_TRUE(unique.received() == content);
    EXPECT_EQ(t.linesAfterLogon(), (Lines{"TYPE I", "SIZE up.bin", "PASV", "APPE up.bin", "TYPE I", "SIZE up.bin",
                                          "PASV", "STOR up.bin", "PASV", "STOU up.bin"}));
}

TEST(FtpTransfer, SizeReportsAndTheWrongSizedImageDownload)
{
    struct SizeCase {
        const char* what;
        std::string announced;
        CType type;
        bool result;
        const char* report; // null: none
    };
    // The peer sends 1000 bytes in each row, so 2000 announced is too few received and 500 too
    // many. Both are reported in either type, but they fail only an Image transfer: in ASCII the
    // line ends may change the count, so the size proves nothing.
    const SizeCase cases[] = {
        {"short in Image", "213 2000\r\n", CType::Image(), false, "download not complete"},
        {"short in ASCII", "213 2000\r\n", CType::ASCII(), true, "download not complete"},
        {"long in Image", "213 500\r\n", CType::Image(), false, "file size missmatch"},
        {"long in ASCII", "213 500\r\n", CType::ASCII(), true, "file size missmatch"},
        // Without a size from the server there is nothing to hold the file to.
        {"long, SIZE refused", "550 no size here\r\n", CType::Image(), true, "file size missmatch"},
        {"exact", "213 1000\r\n", CType::Image(), true, nullptr},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t;
        DataPeer data;
        data.sendOnAccept(pattern(1000));
        // SIZE left the server in TYPE I: only an ASCII transfer sets its own.
        t.server.reply("200 type\r\n").reply(c.announced);
        // The extra reply answers the TYPE that returns the server to ASCII. Without it the PASV
        // reply would go to that TYPE, and the rest of the script would be off by one.
        if (c.type == CType::tyASCII)
            t.server.reply("200 type\r\n");
        t.server.reply(data.pasvReply()).reply("150 here\r\n").send("226 done\r\n");
        t.start();
        const std::string local = t.dir / "f";
        CReply reply;
        EXPECT_EQ(t.client->DownloadFile("f", wide(local), reply, false, CRepresentation(c.type), true), c.result);
        // The bytes received stay in the file also when the result is false. The pattern holds no
        // line ends, so the ASCII rows expect the same content.
        EXPECT_EQ(readFile(local), pattern(1000));
        EXPECT_EQ(t.recorder.errors, c.report ? Lines{c.report} : Lines{});
    }
}

namespace {

// Asks for an abort on the first chunk and notes the counts it sees.
struct AbortOnFirstChunk : CFTPClient::CNotification {
    // Must be set before the transfer starts, since the first chunk calls through it.
    CFTPClient* client = nullptr;
    long firstChunk = -1;
    long total = -1;
    int chunks = 0;
    void OnDataChunkReceived(const std::vector<char>&, long count) override
    {
        // The old value of chunks is compared, so Abort() is asked for once. A later chunk would
        // only raise the counter, which the test finds by expecting exactly 1.
        if (chunks++ == 0) {
            firstChunk = count;
            client->Abort();
        }
    }
    void OnDataReceiveEnd(long count) override { total = count; }
};

} // namespace

TEST(FtpTransfer, AbortFromTheChunkObserver)
{
    Transfer t;
    DataPeer data;
    // Far more than one buffer of 2048 bytes, so data is still on its way when the abort is asked
    // for.
    data.sendOnAccept(pattern(100000));
    // ABOR draws two replies in one go, 426 for the broken transfer and 226 for ABOR itself. The
    // client has to read both, or the NOOP at the end would get the 226.
    t.server.reply("200 type\r\n")
        .reply("213 100000\r\n")
        .reply(data.pasvReply())
        .reply("150 here\r\n")
        .reply("426 aborted\r\n226 abort done\r\n")
        .reply("200 noop\r\n");
    t.start();
    AbortOnFirstChunk observer;
    observer.client = t.client.get();
    // Attached beside the recorder. It is declared after the Transfer and so is destroyed before
    // the client, which is why it is detached again below.
    t.client->AttachObserver(&observer);

    const std::string local = t.dir / "f";
    CReply reply;
    EXPECT_FALSE(t.client->DownloadFile("f", wide(local), reply, false, CRepresentation(CType::Image()), true));
    t.client->DetachObserver(&observer);
    EXPECT_EQ(observer.chunks, 1);
    ASSERT_GT(observer.firstChunk, 0);
    // The chunk reached the file; one more read counted, but its bytes went nowhere.
    EXPECT_EQ(readFile(local), pattern(100000).substr(0, static_cast<std::size_t>(observer.firstChunk)));
    EXPECT_GT(observer.total, observer.firstChunk);
    EXPECT_FALSE(t.client->IsTransferringData());
    Lines expected{"TYPE I", "SIZE f", "PASV", "RETR f", "ABOR"};
    EXPECT_EQ(t.linesAfterLogon(), expected);
    t.expectInStep();
}

TEST(FtpTransfer, PassiveModeConnectsToTheControlPeerWhateverTheReplySays)
{
    Transfer t;
    DataPeer data;
    data.sendOnAccept("payload");
    t.server.reply(data.pasvReply("10,9,8,7")).reply("150 here\r\n").send("226 done\r\n");
    t.start();
    std::vector<std::string> lines;
    ASSERT_TRUE(t.client->NameList("", lines, true));
    // "payload" has no line end, so an empty list is right here. That the connection was made
    // shows in the true result and the absence of errors.
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(t.recorder.errors.empty());
    EXPECT_EQ(t.linesAfterLogon(), (Lines{"PASV", "NLST"}));
}

TEST(FtpTransfer, ActiveModeAcceptsOnlyTheServersAddress)
{
    Transfer t;
    DataPeer data;
    data.sendToPort(t.server, 0, "a.txt\r\nb.txt\r\n", {"127.0.0.2", "127.0.0.1"});
    t.server.reply("200 port\r\n").reply("150 here\r\n").send("226 done\r\n");
    t.start();
    TFTPFileStatusShPtrVec names;
    ASSERT_TRUE(t.client->NameList("/pub", names));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]->Name(), "a.txt");
    // NLST returns bare names; the path of a record comes from the argument of the call.
    EXPECT_EQ(names[1]->Path(), "/pub");
    EXPECT_TRUE(t.errorReported("Data connection refused: it does not come from the server's address 127.0.0.2"))
        << (t.recorder.errors.empty() ? "" : t.recorder.errors.front());
    const Lines lines = t.linesAfterLogon();
    ASSERT_EQ(lines.size(), 2u);
    // The control connection's local address and the port the system chose.
    EXPECT_EQ(lines[0].rfind("PORT 127,0,0,1,", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "NLST /pub");
}

TEST(FtpTransfer, ActiveModeListensOnlyOnTheControlConnectionsAddress)
{
    Transfer t;
    DataPeer data;
    // The last argument is a second address at which the peer tries the announced port. A client
    // listening on all interfaces would be reached there too.
    data.sendToPort(t.server, 0, "a.txt\r\n", {"127.0.0.1"}, "127.0.0.2");
    t.server.reply("200 port\r\n").reply("150 here\r\n").send("226 done\r\n");
    t.start();
    std::vector<std::string> names;
    ASSERT_TRUE(t.client->NameList("", names, false));
    // The outcome of the probe is read only after the peer has finished.
    data.join();
    EXPECT_FALSE(data.probeReached());
    EXPECT_EQ(names, (Lines{"a.txt"}));
}

TEST(FtpTransfer, ActiveModeWithoutConnectionTimesOut)
{
    Transfer t;
    // Nobody connects to the announced port. The wait for a connection ends during the pause, and
    // the 425 comes after that; the client still has to read it, or it would be taken for the
    // answer to NOOP. The second TYPE reply is for the return to ASCII after SIZE.
    t.server.reply("200 type\r\n")
        .reply("213 0\r\n")
        .reply("200 type\r\n")
        .reply("200 port\r\n")
        .reply("150 here\r\n")
        .pause(1300)
        .send("425 no data connection\r\n")
        .reply("200 noop\r\n");
    t.start();
    const std::string local = t.dir / "f";
    CReply reply;
    t.client->SetResumeMode(false);
    EXPECT_FALSE(t.client->DownloadFile("f", wide(local), reply, false, CRepresentation(CType::ASCII()), false));
    EXPECT_TRUE(t.errorReported("Accept timeout"));
    EXPECT_EQ(readFile(local), "");
    t.expectInStep();
}

// One fault in a download whose SIZE reply says 5000. Each row delivers less than that, so the
// result is false throughout, and what differs is the report and the bytes left in the file.
struct FaultCase {
    const char* what;
    std::string data;      // what the data peer sends
    int stall;             // then it waits this long before closing
    std::string afterRetr; // the control replies after RETR
    const char* report;    // an OnError text that must appear
    std::string localFile; // the local file afterwards
};

TEST(FtpTransfer, FaultsEndWithResultReportAndControlConnectionInStep)
{
    const FaultCase cases[] = {
        {"data connection closed mid-transfer", pattern(2000), 0, "150 here\r\n426 connection closed\r\n",
         "download not complete", pattern(2000)},
        {"stalled data connection", pattern(1500), 2500, "150 here\r\n", "Receive timeout", pattern(1500)},
        {"refused data command", "", 0, "550 no such file\r\n", "download not complete", ""},
        {"garbage on the control connection", "", 0, "garbage\r\n", "download not complete", ""},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t;
        DataPeer data;
        data.sendOnAccept(c.data, c.stall);
        t.server.reply("200 type\r\n").reply("213 5000\r\n").reply(data.pasvReply()).reply(c.afterRetr);
        // The peer keeps the stalled connection open past the client's timeout, so the client
        // meets silence and not a close. The 426 comes after the pause, once the client has given
        // up waiting for data, and must be consumed before the NOOP.
        if (c.stall > 0)
            t.server.pause(1300).send("426 stalled\r\n");
        t.server.reply("200 noop\r\n");
        t.start();
        const std::string local = t.dir / "f";
        CReply reply;
        EXPECT_FALSE(t.client->DownloadFile("f", wide(local), reply, false, CRepresentation(CType::Image()), true));
        // Looks for the report among all the errors, since a fault may bring others with it. The
        // message guards against an empty list, which is one way for this check to fail.
        EXPECT_TRUE(t.errorReported(c.report)) << (t.recorder.errors.empty() ? "" : t.recorder.errors.front());
        EXPECT_TRUE(readFile(local) == c.localFile);
        EXPECT_FALSE(t.client->IsTransferringData());
        t.expectInStep();
    }
}

TEST(FtpTransfer, OutputStreamDropsAnUnterminatedLastLine)
{
    COutputStream stream("\r\n");
    // The CRLF after "b" is split over the two chunks, so the stream has to find line ends across
    // chunk borders.
    const std::vector<char> chunk1{'a', '\r', '\n', 'b', '\r'};
    const std::vector<char> chunk2{'\n', 'c', 'x', 'y'};
    stream.OnDataReceived(chunk1, 5);
    // The count is 2 although the vector holds 4 chars: only "\nc" belongs to the data, as when a
    // buffer is larger than the last receive. "x" and "y" must not get in.
    stream.OnDataReceived(chunk2, 2);
    std::string line;
    ASSERT_TRUE(stream.GetNextLine(line));
    EXPECT_EQ(line, "a");
    ASSERT_TRUE(stream.GetNextLine(line));
    EXPECT_EQ(line, "b");
    // What is left is "c" without a line end. GetNextLine returns false and leaves the string as
    // it was, so "b" is still there.
    EXPECT_FALSE(stream.GetNextLine(line));
    EXPECT_EQ(line, "b");
}

TEST(FtpTransfer, AfterFileSizeTheNextTransferSendsItsType)
{
    struct TypeCase {
        const char* what;
        // Runs the commands of a row and also checks their results. The local path is used by the
        // download only.
        std::function<bool(CFTPClient&, const std::string& local)> run;
        Lines expected;
    };
    // SIZE puts the server into Image. A transfer that relied on the type it last used itself
    // would skip TYPE A N and run in the wrong type, so each row expects that command between SIZE
    // and PASV.
    const TypeCase cases[] = {
        {"ASCII download after its own SIZE",
         [](CFTPClient& c, const std::string& local) {
             CReply reply;
             return c.DownloadFile("f", wide(local), reply, false, CRepresentation(CType::ASCII()), true);
         },
         {"TYPE I", "SIZE f", "TYPE A N", "PASV", "RETR f"}},
        {"listing after FileSize",
         [](CFTPClient& c, const std::string&) {
             long size = 0;
             std::vector<std::string> lines;
             // The size of 12 is the ten digits plus CRLF, the same bytes the peer sends.
             return c.FileSize("f", size) == 0 && size == 12 && c.List("", lines, true) && lines == Lines{"0123456789"};
         },
         {"TYPE I", "SIZE f", "TYPE A N", "PASV", "LIST"}},
        {"name list after FileSize",
         [](CFTPClient& c, const std::string&) {
             long size = 0;
             std::vector<std::string> lines;
             return c.FileSize("f", size) == 0 && c.NameList("", lines, true) && lines == Lines{"0123456789"};
         },
         {"TYPE I", "SIZE f", "TYPE A N", "PASV", "NLST"}},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t;
        DataPeer data;
        data.sendOnAccept("0123456789\r\n");
        t.server.reply("200 type\r\n")
            .reply("213 12\r\n")
            .reply("200 type\r\n")
            .reply(data.pasvReply())
            .reply("150 here\r\n")
            .send("226 done\r\n");
        t.start();
        t.client->SetResumeMode(false);
        EXPECT_TRUE(c.run(*t.client, t.dir / "f"));
        EXPECT_EQ(t.linesAfterLogon(), c.expected);
        // GoogleTest evaluates the streamed message only when the check fails, and then there is a
        // first error to show.
        EXPECT_TRUE(t.recorder.errors.empty()) << t.recorder.errors.front();
    }
}

TEST(FtpTransfer, SizeChecksHoldAboveFourGibibytes)
{
    // SIZE announces 4 GiB + 10 bytes; 4 GiB + 5 of them are here (a sparse
    // file), so REST asks for the rest, and the server sends as many as the row says.
    const long long announced = (4LL << 30) + 10, here = (4LL << 30) + 5;
    struct SizeCase {
        const char* what;
        std::string data;
        bool result;
        Lines errors;
    };
    // Five bytes end exactly at the announced size, eight go 3 past it, and two stop 3 short.
    const SizeCase cases[] = {
        {"exactly the rest", "56789", true, {}},
        {"more than SIZE said", "56789abc", false, {"file size missmatch"}},
        {"less than SIZE said", "56", false, {"download not complete"}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t;
        DataPeer data;
        data.sendOnAccept(c.data);
        t.server.reply("200 type\r\n")
            .reply("213 " + std::to_string(announced) + "\r\n")
            .reply(data.pasvReply())
            .reply("350 rest\r\n")
            .reply("150 here\r\n")
            .send("226 done\r\n");
        t.start();
        const std::string local = t.dir / "f";
        // The file has its full length but real content only in the last five bytes, so the test
        // writes very little.
        ASSERT_TRUE(writeSparseFile(local, here, "01234"));
        CReply reply;
        EXPECT_EQ(t.client->DownloadFile("f", wide(local), reply, false, CRepresentation(CType::Image()), true),
                  c.result);
        EXPECT_EQ(t.linesAfterLogon(), (Lines{"TYPE I", "SIZE f", "PASV", "REST " + std::to_string(here), "RETR f"}));
        EXPECT_EQ(t.recorder.errors, c.errors);
        EXPECT_EQ(std::filesystem::file_size(local), static_cast<std::uintmax_t>(here) + c.data.size());
        // Reads just the end of the file. "01234" directly followed by the new data shows that the
        // transfer began at the old end, with no gap and no overwriting.
        EXPECT_EQ(readFileTail(local, 5 + c.data.size()), "01234" + c.data);
    }
}

TEST(FtpTransfer, ResumeOfALocalFileLongerThanTheRemoteOneIsRefused)
{
    Transfer t;
    // After SIZE the script has only the NOOP reply. Any further command of the download would use
    // it up, and expectInStep() would fail.
    t.server.reply("200 type\r\n").reply("213 500\r\n").reply("200 noop\r\n");
    t.start();
    const std::string local = t.dir / "f";
    writeFile(local, pattern(1000));
    CReply reply;
    EXPECT_FALSE(t.client->DownloadFile("f", wide(local), reply, false, CRepresentation(CType::Image()), true));
    // No REST beyond the end, no RETR: the local file stays as it was.
    EXPECT_EQ(t.linesAfterLogon(), (Lines{"TYPE I", "SIZE f"}));
    EXPECT_EQ(t.recorder.errors, Lines{"local file is longer than the remote file: nothing to resume"});
    EXPECT_TRUE(readFile(local) == pattern(1000));
    t.expectInStep();
}

namespace {

// Notes the sizes OnUploadStart is told.
struct UploadWatch : Recorder {
    std::vector<long> uploadSizes;
    void OnUploadStart(const std::wstring&, const std::string&, long size) override { uploadSizes.push_back(size); }
};

#ifndef _WIN32
// Opens a FIFO for writing once the wait runs out, so that a reader blocked in
// its open comes free and a faulty test still ends. (Windows has no FIFO in
// its file system.)
class FifoRescue
{
public:
    explicit FifoRescue(const std::string& fifo)
        : thread_([this, fifo] {
              std::unique_lock<std::mutex> lock(mutex_);
              // With a predicate, wait_for returns false only if the time is up and finished_ is
              // still unset. The 3 seconds lie above the 2 the tests allow, so a rescued upload
              // still fails its time check.
              if (!done_.wait_for(lock, std::chrono::seconds(3), [this] { return finished_; })) {
                  // Opening a FIFO for writing without blocking fails at once if there is no
                  // reader, so this thread cannot hang in its turn. If a reader is waiting, the
                  // open frees it, and the close then gives it the end of the file.
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0)
                      ::close(fd);
              }
          })
    {}
    ~FifoRescue()
    {
        {
            // Set under the mutex, so that the change cannot fall between the thread's check of
            // the predicate and its going to sleep, where the notification would be lost. The
            // block ends before join(), because the thread needs the mutex to leave its wait.
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    // Must stay the last member. Members are built in the order of declaration, and the thread
    // uses the mutex, the condition and the flag as soon as it starts.
    std::thread thread_;
};
#endif

// Local files that are no regular file, with the system's message for each:
// on Windows a folder does not open at all, and the NUL device is refused by
// its type as /dev/zero is.
struct NotAFile {
    const char* what;
    std::string path;
    const char* message;
};

// The folder row is dir itself and the FIFO is created inside it, so dir has to outlive the rows.
// Call this once for each folder, as the name of the FIFO is fixed.
std::vector<NotAFile> notAFile(const TempDir& dir)
{
#ifdef _WIN32
    return {{"folder", dir.str(), "Access denied."}, {"device", "NUL", "Invalid function."}};
#else
    const std::string fifo = dir / "fifo";
    ::mkfifo(fifo.c_str(), 0600);
    // The folder gets the system's own error for a directory. The FIFO and the device are of types
    // that can be opened, so they have to be refused by their type, with the text for an invalid
    // argument.
    return {{"folder", dir.str(), "Is a directory"},
            {"FIFO without a writer", fifo, "Invalid argument"},
            {"device", "/dev/zero", "Invalid argument"}};
#endif
}

} // namespace

TEST(FtpTransfer, UploadOfSomethingNotARegularFileSendsNothing)
{
    TempDir local;
    for (const NotAFile& c : notAFile(local)) {
        SCOPED_TRACE(c.what);
        Transfer t;
        UploadWatch watch;
        // A second observer beside the recorder; it must be detached before the end of the loop
        // body, where it is destroyed ahead of the client.
        t.client->AttachObserver(&watch);
        t.start();
#ifndef _WIN32
        // Made anew for each row, though only the FIFO row can need it. In the others its thread
        // ends as soon as the destructor sets the flag.
        FifoRescue rescue(local / "fifo");
#endif
        // Taken after the logon, so that only the upload is timed. The limit matters for the
        // device, which has no end to read to, and for the FIFO, whose plain open would wait for a
        // writer.
        const auto begin = std::chrono::steady_clock::now();
        CReply reply;
        EXPECT_FALSE(t.client->UploadFile(wide(c.path), "up.bin", reply, false, CRepresentation(CType::Image()), true));
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
        // Not even TYPE or SIZE went out: the local file is checked before the first command of
        // the upload.
        EXPECT_EQ(t.linesAfterLogon(), Lines{});
        EXPECT_EQ(watch.errors, Lines{c.message});
        EXPECT_EQ(watch.uploadSizes, std::vector<long>{});
        t.client->DetachObserver(&watch);
    }
}

TEST(FtpTransfer, ListingsAreCappedAndAbortedPastTheCap)
{
    // The expected error text below says 256 MiB, so the constant and that text have to change
    // together.
    EXPECT_EQ(COutputStream::kMaxListingBytes, std::size_t(256) << 20);
    struct CapCase {
        const char* what;
        std::function<bool(CFTPClient&, std::vector<std::string>&)> list;
        const char* command;
    };
    const CapCase cases[] = {
        {"List", [](CFTPClient& c, std::vector<std::string>& v) { return c.List("", v, true); }, "LIST"},
        {"NameList", [](CFTPClient& c, std::vector<std::string>& v) { return c.NameList("", v, true); }, "NLST"},
    };
    // Built of whole lines, so that the pieces sent one after another still form proper lines. A
    // line has 56 bytes, so the loop stops at 1171 lines, 65576 bytes, just past 64 KiB.
    std::string piece;
    while (piece.size() < (64u << 10))
        piece += "-rw-r--r-- 1 scan survey 5000 Mar  1  2020 endless.bin\r\n";
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cap counts bytes, whatever the chunks. In 2 KiB chunks the 272 MiB
        // are 140,000 receives, which under Wine take longer than the scripted
        // server waits for the next command (10 s), so it would miss the ABOR.
        Transfer t(64u << 10);
        DataPeer data;
        // More than the cap; a client without one would take it all and succeed.
        data.streamOnAccept(piece, COutputStream::kMaxListingBytes + (16u << 20));
        t.server.reply(data.pasvReply())
            .reply("150 here\r\n")
            .reply("426 aborted\r\n226 abort done\r\n")
            .reply("200 noop\r\n");
        t.start();
        std::vector<std::string> lines{"stays on failure"};
        EXPECT_FALSE(c.list(*t.client, lines));
        // A failed listing leaves the caller's vector alone; the lines received before the cap do
        // not show up in it.
        EXPECT_EQ(lines, Lines{"stays on failure"});
        EXPECT_EQ(t.recorder.errors, Lines{"Listing exceeds 256 MiB; transfer aborted."});
        EXPECT_EQ(t.linesAfterLogon(), (Lines{"PASV", c.command, "ABOR"}));
        EXPECT_FALSE(t.client->IsTransferringData());
        t.expectInStep();
    }
}

// A listing of one-letter names: 3 bytes each on the wire, many times that
// as a record or a text of its own.
TEST(FtpTransfer, ListingsOfTinyNamesStayWithinTheirMemoryBound)
{
    const char* const tooLarge =
        "Listing records would take more than 4 times the listing's size plus 64 MiB of memory; transfer aborted.";
    struct BoundCase {
        const char* what;
        std::function<bool(CFTPClient&, std::size_t&)> list;
        const char* piece;
        std::size_t bytes;
        bool within;
    };
    // Used by two rows, which differ only in the length of the names and in the amount.
    const auto names = [](CFTPClient& c, std::size_t& n) {
        std::vector<std::string> v;
        const bool listed = c.NameList("", v, true);
        n = v.size();
        return listed;
    };
    // The bound depends on the amount. 8 MiB of "a" lines allow 32 + 64 = 96 MiB for about 2.8
    // million records, some 36 bytes each; 16 MiB allow 128 MiB for about 5.6 million names, only
    // 24 bytes each. The names of 40 letters have some 500 bytes each. A change to the amounts
    // shifts these shares and can turn a row around.
    const BoundCase cases[] = {
        {"records of names",
         [](CFTPClient& c, std::size_t& n) {
             TFTPFileStatusShPtrVec v;
             const bool listed = c.NameList("", v, true);
             n = v.size();
             return listed;
         },
         "a\r\n", std::size_t(8) << 20, false},
        {"names", names, "a\r\n", std::size_t(16) << 20, false},
        // Names long enough to be texts of their own stay within 4 times.
        {"names of 40 letters", names, "abcdefghijabcdefghijabcdefghijabcdefghij\r\n", std::size_t(8) << 20, true},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t(64u << 10);
        DataPeer data;
        std::string piece;
        while (piece.size() < (64u << 10))
            piece += c.piece;
        // Rounded down to whole pieces, so the last line is complete. For the 42-byte lines a
        // piece has 65562 bytes; 127 of them fit into 8 MiB, which makes 127 * 1561 = 198247
        // entries.
        data.streamOnAccept(piece, c.bytes - c.bytes % piece.size());
        t.server.reply(data.pasvReply()).reply("150 here\r\n");
        // The end of the script depends on the outcome: a listing within the bound gets its 226
        // unasked, while the other one draws its replies with ABOR.
        if (c.within)
            t.server.send("226 done\r\n");
        else
            t.server.reply("426 aborted\r\n226 abort done\r\n");
        t.server.reply("200 noop\r\n");
        t.start();
        std::size_t kept = 0;
        EXPECT_EQ(c.list(*t.client, kept), c.within);
        data.join();
        const std::size_t entries = (c.bytes - c.bytes % piece.size()) / std::strlen(c.piece);
        if (c.within) {
            EXPECT_EQ(kept, entries);
            EXPECT_TRUE(t.recorder.errors.empty()) << t.recorder.errors.front();
            EXPECT_EQ(t.linesAfterLogon(), (Lines{"PASV", "NLST"}));
        } else {
            EXPECT_EQ(kept, 0u);
            EXPECT_EQ(t.recorder.errors, Lines{tooLarge});
            // The failure is kept in the client as well, with the same text that the observer got.
            EXPECT_EQ(static_cast<int>(t.client->LastFailure().cause), static_cast<int>(FailureCause::ProtocolError));
            EXPECT_EQ(t.client->LastFailure().text, tooLarge);
            EXPECT_EQ(t.linesAfterLogon(), (Lines{"PASV", "NLST", "ABOR"}));
        }
        t.expectInStep();
    }
}

TEST(FtpTransfer, OutputStreamKeepsNothingPastItsCap)
{
    struct StreamCase {
        std::size_t cap;
        bool overflowed;
        Lines lines;
    };
    // The chunks have 5, 6 and 3 bytes, 14 together, so a cap of 14 is reached but not passed. At
    // 13 the third chunk is dropped whole. At 10 the second is dropped, since 5 + 6 is 11, and the
    // third stays out although 5 + 3 would fit. At 4 not even the first gets in.
    const StreamCase cases[] = {
        {14, false, {"abc", "defg", "h"}},
        {13, true, {"abc", "defg"}},
        // Nothing more once the cap was passed, even a chunk that would fit.
        {10, true, {"abc"}},
        {4, true, {}},
    };
    const std::vector<char> chunks[] = {
        {'a', 'b', 'c', '\r', '\n'}, {'d', 'e', 'f', 'g', '\r', '\n'}, {'h', '\r', '\n'}};
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.cap);
        COutputStream stream("\r\n", c.cap);
        for (const std::vector<char>& chunk : chunks)
            stream.OnDataReceived(chunk, static_cast<long>(chunk.size()));
        EXPECT_EQ(stream.Overflowed(), c.overflowed);
        Lines lines;
        std::string line;
        while (stream.GetNextLine(line))
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(FtpTransfer, WithoutConnectionNothingHappens)
{
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    TempDir dir;
    // Stands for what a caller had before; a listing that cannot start must not clear it.
    std::vector<std::string> lines{"kept"};
    EXPECT_FALSE(client.List("", lines));
    EXPECT_EQ(lines, Lines{"kept"});
    CReply reply;
    EXPECT_FALSE(client.DownloadFile("f", wide(dir / "f"), reply, false));
    EXPECT_FALSE(client.UploadFile(wide(dir / "missing"), "f", reply));
}

TEST(FtpOneCall, FailedLogonsAreReportedAsNotDone)
{
    // Nothing listens on the port.
    const unsigned short port = ftptest::freeLoopbackPort();
    // The port is a setting of the whole process, not of one client, so each test that changes it
    // sets it back to 21 for those that follow.
    SetOneCallPort(port);
    TempDir dir;
    writeFile(dir / "f", "x");
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    std::string message;
    // A value that neither success (0) nor a failure (1 or 2) gives, so a call that left it
    // untouched would be noticed.
    int error = -1;
    client.FtpPut("127.0.0.1", wide(dir / "f").c_str(), "/f", message, error, nullptr);
    EXPECT_EQ(error, 1);
    // The two calls word a failed logon differently: FtpPut names the address, while FtpGet says
    // only that the login failed. Both set the error to 1.
    EXPECT_EQ(message, "Could not open IP 127.0.0.1\n");
    client.FtpGet("127.0.0.1", L"/f", dir.str().c_str(), message, error, nullptr, false);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(message, "Login failed\n");
    EXPECT_EQ(FtpGetFile("127.0.0.1", "u", "p", "/f", wide(dir / "g").c_str()), -1);
    EXPECT_EQ(FtpWriteFile("127.0.0.1", "u", "p", wide(dir / "f").c_str(), "f", nullptr), -1);
    SetOneCallPort(21);
    EXPECT_EQ(OneCallPort(), 21);
}

TEST(FtpOneCall, AnonymousPasswordIsASetting)
{
    EXPECT_EQ(AnonymousPassword(), "tarntools@localhost");
    ScriptedServer server;
    // The 331 makes the client send PASS, the line this test is about. The refusal of the data
    // port at the end stops the download early, so no data peer is needed and the call returns -1.
    server.send(kGreeting)
        .reply("331 password\r\n")
        .reply("230 in\r\n")
        .reply("250 root\r\n")
        .reply("200 type\r\n")
        .reply("213 0\r\n")
        .reply("550 no port\r\n");
    server.start();
    SetAnonymousPassword("survey@example.com");
    SetOneCallPort(server.port());
    TempDir dir;
    // The empty user name selects the anonymous logon, and the password setting then replaces the
    // password given here.
    EXPECT_EQ(FtpGetFile("127.0.0.1", "", "given but unused", "/f", wide(dir / "f").c_str()), -1);
    server.stop();
    const Lines lines = server.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "USER anonymous");
    EXPECT_EQ(lines[1], "PASS survey@example.com");
    // Put back because the first check of this test expects the default, also when the tests are
    // repeated in one process.
    SetAnonymousPassword("tarntools@localhost");
    SetOneCallPort(21);
}

namespace {

// What FtpGet of pub/f.bin hears up to its RETR: the logon, the folder, the
// listing on the first data connection, TYPE, the SIZE reply given, TYPE and
// PORT.
ScriptedServer& scriptUpToRetr(ScriptedServer& server, const char* sizeReply)
{
    // Each reply() stands for one command, which fixes the indexes the tests use in
    // server.lines(): 3 is CWD /pub, 4 PORT, 5 LIST, 7 SIZE, 8 the second PORT and 9 RETR. The
    // script is returned so that the caller can append the answer to RETR.
    return server.send(kGreeting)
        .reply("331 password\r\n")
        .reply("230 in\r\n")
        .reply("250 root\r\n")
        .reply("250 pub\r\n")
        .reply("200 port\r\n")
        .reply("150 here\r\n")
        .send("226 done\r\n")
        .reply("200 type\r\n")
        .reply(sizeReply)
        .reply("200 port\r\n");
}

// FtpGet of pub/f.bin into the folder from the scripted server, with the
// process's folder put back afterwards: FtpGet leaves the process in the
// folder, which goes with the test.
void ftpGetOfPubFile(const ScriptedServer& server, const TempDir& dir, std::string& message, int& error)
{
    SetOneCallPort(server.port());
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    const std::filesystem::path cwd = std::filesystem::current_path();
    client.FtpGet("127.0.0.1", L"pub/f.bin", dir.str().c_str(), message, error, nullptr, false);
    std::filesystem::current_path(cwd);
    SetOneCallPort(21);
}

} // namespace

TEST(FtpOneCall, FtpGetReportsAFailedDownload)
{
    ScriptedServer server;
    DataPeer listing;
    // The 0 picks the first PORT command of the session, the one for the listing. The refused RETR
    // needs no second peer.
    listing.sendToPort(server, 0, "-rw-r--r-- 1 scan survey 5000 Mar  1  2020 f.bin\r\n");
    scriptUpToRetr(server, "213 5000\r\n").reply("550 Permission denied.\r\n");
    server.start();
    TempDir dir;
    std::string message;
    int error = -1;
    ftpGetOfPubFile(server, dir, message, error);
    EXPECT_EQ(error, 1);
    // The server's last reply follows the client's own text on a new line, without its line end.
    EXPECT_EQ(message, "Could not download '/pub/f.bin' to '" + (dir / "f.bin") + "'\n550 Permission denied.");
    server.stop();
    const Lines lines = server.lines();
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[3], "CWD /pub");
    EXPECT_EQ(lines[5], "LIST");
    EXPECT_EQ(lines[9], "RETR /pub/f.bin");
}

TEST(FtpOneCall, FtpGetLogsOutWhenTheLocalFolderCannotBeMade)
{
    ScriptedServer server;
    DataPeer listing;
    listing.sendToPort(server, 0, "-rw-r--r-- 1 scan survey 5000 Mar  1  2020 f.bin\r\n");
    // The same beginning as scriptUpToRetr(), but straight after the listing comes the answer to
    // QUIT. The local folder is therefore expected to fail before any TYPE, SIZE or second PORT is
    // sent.
    server.send(kGreeting)
        .reply("331 password\r\n")
        .reply("230 in\r\n")
        .reply("250 root\r\n")
        .reply("250 pub\r\n")
        .reply("200 port\r\n")
        .reply("150 here\r\n")
        .send("226 done\r\n")
        .reply("221 bye\r\n");
    server.start();
    SetOneCallPort(server.port());
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::string message;
    int error = -1;
    // A relative folder that does not exist cannot be made current.
    client.FtpGet("127.0.0.1", L"pub/f.bin", "no/such/relative/folder", message, error, nullptr, false);
    std::filesystem::current_path(cwd);
    SetOneCallPort(21);
    // Tells a local folder that cannot be entered from a failed logon or download, which give 1.
    EXPECT_EQ(error, 2);
    EXPECT_FALSE(client.IsConnected());
    server.stop();
    const Lines lines = server.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "QUIT");
}

// The message counts the kilobytes of the size the listing states, whole also
// past 32 bits (long has 32 on Windows): 5 GiB are 5242880 kilobytes.
TEST(FtpOneCall, FtpGetCountsTheKilobytesOfALargeListedSize)
{
    ScriptedServer server;
    DataPeer listing, file;
    listing.sendToPort(server, 0, "-rw-r--r-- 1 scan survey 5368709120 Mar  1  2020 f.bin\r\n");
    // Connects to the second PORT, the one for the file. Its ten bytes agree with the SIZE reply,
    // so the download succeeds although the listing states 5 GiB, and the message can only have
    // its figure from the listing.
    file.sendToPort(server, 1, "0123456789");
    scriptUpToRetr(server, "213 10\r\n").reply("150 here\r\n").send("226 done\r\n");
    server.start();
    TempDir dir;
    std::string message;
    int error = -1;
    ftpGetOfPubFile(server, dir, message, error);
    EXPECT_EQ(error, 0) << message;
    EXPECT_EQ(message, "Download '/pub/f.bin' to '" + (dir / "f.bin") + "' 5242880kbytes\n");
    EXPECT_EQ(readFile(dir / "f.bin"), "0123456789");
    server.stop();
    const Lines lines = server.lines();
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[5], "LIST");
    EXPECT_EQ(lines[9], "RETR /pub/f.bin");
}

TEST(FtpOneCall, UploadsOfSomethingNotARegularFileNeverReachTheServer)
{
    TempDir local;
    for (const NotAFile& c : notAFile(local)) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        // A complete logon is scripted, so a client that did connect would get on and leave its
        // commands in received().
        server.send(kGreeting).reply("331 password\r\n").reply("230 in\r\n").reply("250 root\r\n");
        server.start();
        SetOneCallPort(server.port());
#ifndef _WIN32
        FifoRescue rescue(local / "fifo");
#endif
        // One limit covers both uploads below, by the free function and by the client, and still
        // lies under the 3 seconds of the rescue.
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(FtpWriteFile("127.0.0.1", "u", "p", wide(c.path).c_str(), "up.bin", "pub"), -1);
        CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
        UploadWatch watch;
        std::string message;
        int error = -1;
        client.FtpPut("127.0.0.1", wide(c.path).c_str(), "up.bin", message, error, &watch);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
        SetOneCallPort(21);
        EXPECT_EQ(error, 1);
        // The system's reason for refusing the local file is passed on after the line that names
        // both files.
        EXPECT_EQ(message, "Could not upload file " + c.path + " to up.bin\n" + c.message);
        EXPECT_EQ(watch.uploadSizes, std::vector<long>{});
        server.stop();
        // Not even a logon: the remote file is not deleted first.
        EXPECT_EQ(server.received(), "");
    }
}
