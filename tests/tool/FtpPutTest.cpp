// tarntool ftp put against the hostile server: what is sent, and resume.
#include "HostileServer.h"
#include "ToolRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::quote;
using testsupport::TempDir;
using testsupport::writeFile;
using tooltest::holds;
using tooltest::HostileServer;
using tooltest::pattern;
using tooltest::tool;

TEST(FtpPut, UploadAndResume)
{
    TempDir dir;
    const std::string content = pattern(1000);
    writeFile(dir / "up.bin", content);

    HostileServer plain({});
    auto r = tool(dir.str(), "ftp put " + quote(dir / "up.bin") + " " + quote(plain.url("/")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(plain.stored(), content);
    EXPECT_TRUE(holds(plain.commands(), "STOR /up.bin"));
    EXPECT_TRUE(holds(plain.commands(), "PASV"));

    // The server holds the first 300 bytes: APPE of the rest.
    HostileServer::Script partial;
    partial.dataPath = "/up.bin";
    partial.data = content.substr(0, 300);
    HostileServer resumed(partial);
    r = tool(dir.str(), "ftp put " + quote(dir / "up.bin") + " " + quote(resumed.url("/up.bin")) + " --resume");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(holds(resumed.commands(), "APPE /up.bin"));
    EXPECT_EQ(resumed.stored(), content.substr(300));

    // A remote file larger than the local one cannot be resumed.
    HostileServer::Script larger;
    larger.dataPath = "/up.bin";
    larger.data = pattern(2000);
    HostileServer big(larger);
    r = tool(dir.str(), "ftp put " + quote(dir / "up.bin") + " " + quote(big.url("/up.bin")) + " --resume");
    EXPECT_EQ(r.exitCode, 9);
    EXPECT_EQ(r.err, "tarntool: cannot resume the upload to /up.bin: the remote file (2000 bytes) is larger than "
                     "the local file (1000 bytes)\n");
    EXPECT_FALSE(holds(big.commands(), "APPE /up.bin"));
    EXPECT_EQ(big.stored(), "");

    // SIZE refused: the whole file goes (STOR), and the user is told so,
    // unless -q.
    for (const char* quiet : {"", " -q"}) {
        SCOPED_TRACE(quiet);
        HostileServer::Script noSize;
        noSize.dataPath = "/up.bin";
        noSize.size = -1;
        HostileServer refusing(noSize);
        r = tool(dir.str(),
                 "ftp put " + quote(dir / "up.bin") + " " + quote(refusing.url("/up.bin")) + " --resume" + quiet);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, *quiet ? ""
                                : "tarntool: the server gives no size for /up.bin (the server answered: 550 no "
                                  "size for that): uploading the whole file\n");
        EXPECT_TRUE(holds(refusing.commands(), "STOR /up.bin"));
        EXPECT_EQ(refusing.stored(), content);
    }

    // --active and --passive exclude each other.
    r = tool(dir.str(), "ftp put --active --passive " + quote(dir / "up.bin") + " " + quote(plain.url("/")));
    EXPECT_EQ(r.exitCode, 2);
}

// put --unique changes into the folder and sends STOU without a path, and
// prints the name the server chose, as its 150 or 226 reply states it.
TEST(FtpPut, UniqueGoesIntoTheFolderAndPrintsTheChosenName)
{
    TempDir dir;
    writeFile(dir / "up.bin", "payload");
    const struct {
        const char* name;
        const char* path;
        const char* stouReply;
        const char* finalReply;
        const char* folder;
        const char* out;
        const char* err;
    } cases[] = {
        {"folder", "/incoming/", "150 FILE: up.bin.1\r\n", "226 done\r\n", "CWD /incoming", "/incoming/up.bin.1\n", ""},
        {"file in a folder", "/in/coming/x.bin", "150 FILE: x.bin.7\r\n", "226 done\r\n", "CWD /in/coming",
         "/in/coming/x.bin.7\n", ""},
        {"root", "/", "150 FILE: /u1\r\n", "226 done\r\n", "CWD /", "/u1\n", ""},
        {"in the 226", "/incoming/", "150 Opening BINARY mode data connection\r\n",
         "226 Transfer complete (unique file name:up.bin.2).\r\n", "CWD /incoming", "/incoming/up.bin.2\n", ""},
        {"control characters", "/incoming/", "150 FILE: a\x1b[2Jb\r\n", "226 done\r\n", "CWD /incoming",
         "/incoming/a\\x1b[2Jb\n", ""},
        {"not said", "/incoming/", "150 Opening BINARY mode data connection\r\n", "226 done\r\n", "CWD /incoming", "",
         "tarntool: the server did not say which name it chose in /incoming/\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostileServer::Script script;
        script.stouReply = c.stouReply;
        script.finalReply = c.finalReply;
        HostileServer server(script);
        const auto r = tool(dir.str(), "ftp put --unique " + quote(dir / "up.bin") + " " + quote(server.url(c.path)));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(server.stored(), "payload");
        const std::vector<std::string> commands = server.commands();
        const auto cwd = std::find(commands.begin(), commands.end(), c.folder);
        const auto stou = std::find(commands.begin(), commands.end(), "STOU");
        EXPECT_NE(cwd, commands.end());
        EXPECT_NE(stou, commands.end());
        EXPECT_LT(cwd, stou);
    }
    // A folder the server refuses is the failure; nothing is sent.
    HostileServer::Script script;
    HostileServer refusing(script);
    const auto r = tool(dir.str(), "ftp put --unique " + quote(dir / "up.bin") + " " + quote(refusing.url("/nodir/")) +
                                       " --resume");
    EXPECT_EQ(r.exitCode, 2);
}

// put --json: the events on stdout, read back by python3's json module; the
// name a STOU got is in the end event.
TEST(FtpPut, JsonEvents)
{
    TempDir dir;
    writeFile(dir / "up.bin", pattern(5000));
    const std::string reader = "import json,sys\n"
                               "for line in open(sys.argv[1]).read().splitlines():\n"
                               "  e=json.loads(line)\n"
                               "  if e['event']=='start': print('start',e['name'],e['size'],e['offset'])\n"
                               "  elif e['event']=='end': print('end',e['bytes'],e['result'],e['exit'],"
                               "e.get('stored'))\n";
    for (const char* unique : {"", " --unique"}) {
        SCOPED_TRACE(unique);
        HostileServer server({});
        const auto r = tool(dir.str(), "ftp put --json" + std::string(unique) + " " + quote(dir / "up.bin") + " " +
                                           quote(server.url("/in/")));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        writeFile(dir / "events", r.out);
        const auto read = testsupport::run("/usr/bin/python3 -c " + quote(reader) + " " + quote(dir / "events"));
        EXPECT_EQ(read.exitCode, 0) << read.err << r.out;
        EXPECT_EQ(read.out,
                  std::string("start up.bin 5000 0\nend 5000 ok 0 ") + (*unique ? "/in/up.bin.1" : "None") + "\n")
            << r.out;
        EXPECT_EQ(server.stored(), pattern(5000));
    }
}

// get, put and ls log on through a firewall (USER_AFTER_LOGON: first at the
// firewall, then user@host) with the options probe takes, and --port names
// the server's port over the address's.
TEST(FtpPut, FirewallAndPortOptionsOnEveryTransfer)
{
    TempDir dir;
    writeFile(dir / "up.bin", "payload");
    const struct {
        const char* command;
        std::string local;
        const char* path;
        const char* sent;
    } cases[] = {
        {"get", dir / "got", "/file.bin", "RETR /file.bin"},
        {"put", dir / "up.bin", "/up.bin", "STOR /up.bin"},
        {"ls", "", "/", "NLST /"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        HostileServer::Script script;
        script.data = "payload";
        HostileServer server(script);
        const std::string address = quote(std::string("ftp://alice@ftp.example") + c.path);
        const std::string local = c.local.empty() ? std::string() : quote(c.local);
        const std::string arguments = std::string(c.command) == "put" ? local + " " + address : address + " " + local;
        const auto r = tool(dir.str(),
                            "ftp " + std::string(c.command) + " " + arguments +
                                " --firewall USER_AFTER_LOGON --fw-host 127.0.0.1 --fw-port " +
                                std::to_string(server.port()) + " --fw-user gate --timeout 3",
                            "TARN_FTP_PASSWORD=pw TARN_FTP_FW_PASSWORD=fwpw");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> commands = server.commands();
        ASSERT_GE(commands.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 4),
                  (std::vector<std::string>{"USER gate", "PASS fwpw", "USER alice@ftp.example", "PASS pw"}));
        EXPECT_TRUE(holds(commands, c.sent));

        HostileServer direct(script);
        const std::string wrongPort = quote(std::string("ftp://127.0.0.1:1") + c.path);
        const std::string args2 = std::string(c.command) == "put" ? local + " " + wrongPort : wrongPort + " " + local;
        const auto p = tool(dir.str(), "ftp " + std::string(c.command) + " " + args2 + " --port " +
                                           std::to_string(direct.port()) + " --timeout 3");
        EXPECT_EQ(p.exitCode, 0) << p.err;
        EXPECT_TRUE(holds(direct.commands(), c.sent));
    }
    // A firewall type needs its host, and an unknown type is named.
    const auto noHost = tool(dir.str(),
                             "ftp get ftp://127.0.0.1/f " + quote(dir / "x") + " --firewall USER_AFTER_LOGON");
    EXPECT_EQ(noHost.exitCode, 2);
    EXPECT_EQ(noHost.err, "tarntool: --firewall USER_AFTER_LOGON needs --fw-host\n");
    const auto unknown = tool(dir.str(), "ftp ls ftp://127.0.0.1/ --firewall NO_SUCH");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err.rfind("tarntool: unknown firewall type NO_SUCH (one of ", 0), 0u) << unknown.err;
}

namespace {

HostileServer::Script stallingStore()
{
    HostileServer::Script script;
    script.storeStall = true;
    return script;
}

// A 64 MiB local file, more than the connection holds, and a server that
// takes STOR but never reads the data.
struct StalledUpload {
    TempDir dir;
    HostileServer server{stallingStore()};

    StalledUpload() { writeFile(dir / "up.bin", pattern(64u << 20)); }
};

} // namespace

TEST(FtpPut, CtrlCAbortsAStalledUpload)
{
    StalledUpload stalled;
    const TempDir& dir = stalled.dir;
    HostileServer& server = stalled.server;
    tooltest::ToolProcess process({"ftp", "put", dir / "up.bin", server.url("/up.bin"), "--timeout", "20"}, dir / "out",
                                  dir / "err");
    ASSERT_TRUE(tooltest::eventually([&] { return holds(server.commands(), "STOR /up.bin"); }, 10000));
    // The upload runs: the data connection is taken and its 150 sent.
    ASSERT_TRUE(tooltest::eventually([&] { return server.transfersStarted() > 0; }, 10000));
    const auto start = std::chrono::steady_clock::now();
    process.interrupt();
    ASSERT_TRUE(process.waitEnd(5000));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.5);
    EXPECT_EQ(process.exitCode(), 130);
    const std::string err = tooltest::ToolProcess::text(dir / "err");
    EXPECT_EQ(err.rfind("tarntool: upload of " + (dir / "up.bin") + " to /up.bin failed: interrupted by Ctrl-C", 0), 0u)
        << err;
    EXPECT_TRUE(holds(server.commands(), "ABOR"));
}

TEST(FtpPut, MaxTimeBoundsAStalledUpload)
{
    StalledUpload stalled;
    const TempDir& dir = stalled.dir;
    HostileServer& server = stalled.server;
    constexpr int kMaxTime = 2;
    const auto start = std::chrono::steady_clock::now();
    const auto r = tool(dir.str(), "ftp put " + quote(dir / "up.bin") + " " + quote(server.url("/up.bin")) +
                                       " --max-time " + std::to_string(kMaxTime) + " --timeout 30");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.err.rfind("tarntool: upload of " + (dir / "up.bin") + " to /up.bin failed: timed out after 2 s "
                          "(--max-time); ",
                          0),
              0u)
        << r.err;
    EXPECT_GE(took, kMaxTime - 0.1);
    EXPECT_LT(took, tooltest::boundFor(kMaxTime));
}
