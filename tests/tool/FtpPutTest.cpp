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

    // --active and --passive exclude each other.
    r = tool(dir.str(), "ftp put --active --passive " + quote(dir / "up.bin") + " " + quote(plain.url("/")));
    EXPECT_EQ(r.exitCode, 2);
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
