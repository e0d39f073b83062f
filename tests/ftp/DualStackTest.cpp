// The client's newer protocol against real servers on both loopback
// addresses: vsftpd and pyftpdlib listening on ::1 and on 127.0.0.1, with the
// extensions on (FEAT, EPSV/EPRT, MLSD/MLST, MDTM, UTF-8 names).
#include "Recorder.h"
#include "ServerProcess.h"

#include <tarntools/ftp/FTPClient.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>

using namespace nsFTP;
using ftptest::RealFtpServer;
using ftptest::Recorder;
using testsupport::quote;
using testsupport::readFile;
using testsupport::run;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Runs one client against a real server for each pairing of server kind and loopback address,
// checking that the features learned at logon decide which commands are used. The fixture starts a
// fresh server and a client with extensions switched on, and a recorder notes the command lines
// the client sends. A test logs on first, then works through the client and compares its results,
// files under the server's root, and the recorded commands. The root is reached directly through
// the file system, so test data is placed and checked without FTP.
constexpr unsigned kTimeout = 5;
// A time with seconds, in the past, that listings must give exactly.
constexpr std::int64_t kDataTime = 1700000000 + 37; // 2023-11-14 22:14:37 UTC

// Widens byte by byte with no decoding, so it gives the right path for ASCII names; a UTF-8 name
// would come out as one wide character per byte.
std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Repeating A to Z makes a byte tell its offset modulo 26, so a resumed transfer that starts at
// the wrong place shows up in a plain comparison. In pattern(100000), offset 40000 holds 'M',
// since 40000 % 26 is 12; a restart one byte late would put 'N' there.
std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('A' + i % 26);
    return s;
}

using Param = std::tuple<RealFtpServer::Kind, const char*>;

class DualStack : public ::testing::TestWithParam<Param>
{
protected:
    void SetUp() override
    {
        server_ = std::make_unique<RealFtpServer>(kind(), address());
        if (ftptest::missing(server_->start()))
            return;
        const std::string data = server_->root() + "/pub/data.bin";
        ASSERT_EQ(run("touch -d @" + std::to_string(kDataTime) + " " + quote(data)).exitCode, 0);
        client_ = std::make_unique<CFTPClient>(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
        client_->AttachObserver(&recorder_);
        client_->SetUseExtensions(true);
    }
    void TearDown() override
    {
        // The client goes first: its destruction logs out, which needs the server still running.
        // Resetting it here also matters for the recorder, which is declared after client_ and
        // would otherwise be destroyed while the client still held a pointer to it. After an early
        // return from SetUp both resets still work, as client_ is merely null.
        client_.reset();
        server_.reset();
    }

    RealFtpServer::Kind kind() const { return std::get<0>(GetParam()); }
    std::string address() const { return std::get<1>(GetParam()); }
    bool ipv6() const { return address() == "::1"; }
    bool logon()
    {
        return client_->Login(CLogonInfo(address(), server_->port(), "anonymous", "guest@example.com", ""));
    }
    bool sent(const std::string& start) const
    {
        return std::any_of(recorder_.commands.begin(), recorder_.commands.end(),
                           [&](const std::string& c) { return c.rfind(start, 0) == 0; });
    }
    std::size_t count(const std::string& start) const
    {
        return static_cast<std::size_t>(std::count_if(recorder_.commands.begin(), recorder_.commands.end(),
                                                      [&](const std::string& c) { return c.rfind(start, 0) == 0; }));
    }

    std::unique_ptr<RealFtpServer> server_;
    std::unique_ptr<CFTPClient> client_;
    Recorder recorder_;
    TempDir dir_;
};

} // namespace

TEST_P(DualStack, LogonReadsTheFeaturesOnce)
{
    ASSERT_TRUE(logon()) << server_->log();
    EXPECT_EQ(client_->ControlPeer().NumericHost(), address());
    EXPECT_EQ(client_->ControlPeer().Port(), server_->port());
    EXPECT_EQ(client_->ControlPeer().IsIPv6(), ipv6());

    const CFTPFeatures& f = client_->Features();
    EXPECT_TRUE(f.Answered());
    EXPECT_TRUE(f.Epsv());
    EXPECT_TRUE(f.Eprt());
    EXPECT_TRUE(f.Size());
    EXPECT_TRUE(f.Mdtm());
    EXPECT_TRUE(f.RestStream());
    EXPECT_EQ(f.Utf8(), kind() == RealFtpServer::Pyftpdlib);
    EXPECT_EQ(f.Mlst(), kind() == RealFtpServer::Pyftpdlib);
    if (kind() == RealFtpServer::Pyftpdlib) {
        // In a FEAT answer a star marks a fact that is on by default, so the three unix facts are
        // off here. OPTS MLST replaces the whole selection rather than adding to it, which is why
        // the client's line repeats the five starred facts along with those three.
        EXPECT_EQ(f.MlstFacts(), "type*;perm*;size*;modify*;unique*;unix.mode;unix.uid;unix.gid;");
        // The facts off by default that the client reads are asked for.
        EXPECT_TRUE(sent("OPTS MLST type;perm;size;modify;unique;unix.mode;unix.uid;unix.gid;"));
    }

    EXPECT_EQ(count("FEAT"), 1u);
    EXPECT_EQ(sent("OPTS UTF8 ON"), f.Utf8());
    // The features stay with the client: further commands do not ask again.
    EXPECT_EQ(client_->Noop(), 0);
    EXPECT_EQ(count("FEAT"), 1u);
}

TEST_P(DualStack, TransfersInBothModesUseTheExtendedCommands)
{
    ASSERT_TRUE(logon()) << server_->log();
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        const std::string up = dir_ / "up.bin", down = dir_ / "down.bin";
        const std::string content = pattern(300000);
        writeFile(up, content);
        CReply reply;
        // down.bin is still there, complete, when the active pass begins; in resume mode the
        // client would continue from its length instead of fetching the file again.
        client_->SetResumeMode(false);
        ASSERT_TRUE(
            client_->UploadFile(wide(up), "/pub/up.bin", reply, false, CRepresentation(CType::Image()), passive))
            << server_->log();
        EXPECT_EQ(readFile(server_->root() + "/pub/up.bin"), content);
        ASSERT_TRUE(
            client_->DownloadFile("/pub/up.bin", wide(down), reply, false, CRepresentation(CType::Image()), passive));
        EXPECT_EQ(readFile(down), content);
        ::unlink((server_->root() + "/pub/up.bin").c_str());
    }
    // Both servers offer EPSV and EPRT: neither PASV nor PORT was needed.
    EXPECT_EQ(count("EPSV"), 2u);
    EXPECT_FALSE(sent("PASV"));
    EXPECT_FALSE(sent("PORT"));
    // EPRT names the address family by number, 1 for IPv4 and 2 for IPv6. The port is left off the
    // prefix because it differs between transfers. Each mode makes one upload and one download,
    // hence two EPSV and two EPRT lines.
    const std::string eprt = std::string("EPRT |") + (ipv6() ? "2|::1|" : "1|127.0.0.1|");
    EXPECT_EQ(count(eprt), 2u);
}

TEST_P(DualStack, ResumedDownloadAndUploadSendOnlyTheRest)
{
    ASSERT_TRUE(logon()) << server_->log();
    const std::string content = pattern(100000);
    writeFile(server_->root() + "/pub/whole.bin", content);
    run("chmod 666 " + quote(server_->root() + "/pub/whole.bin"));
    const std::string local = dir_ / "part.bin";
    writeFile(local, content.substr(0, 40000));
    client_->SetResumeMode(true);
    CReply reply;
    ASSERT_TRUE(
        client_->DownloadFile("/pub/whole.bin", wide(local), reply, false, CRepresentation(CType::Image()), true));
    EXPECT_EQ(readFile(local), content);
    EXPECT_TRUE(sent("REST 40000"));

    // The remote half is appended to from its length on.
    writeFile(server_->root() + "/pub/half.bin", content.substr(0, 25000));
    run("chmod 666 " + quote(server_->root() + "/pub/half.bin"));
    // The local file now holds all 100000 bytes, while half.bin has the first 25000, so 75000
    // remain to be sent. Sending the file from its start would leave 125000 bytes in half.bin and
    // fail the comparison below.
    ASSERT_TRUE(
        client_->UploadFile(wide(local), "/pub/half.bin", reply, false, CRepresentation(CType::Image()), false));
    EXPECT_EQ(readFile(server_->root() + "/pub/half.bin"), content);
    EXPECT_TRUE(sent("APPE /pub/half.bin"));
}

TEST_P(DualStack, MachineReadableListingWhereOfferedAndListOtherwise)
{
    ASSERT_TRUE(logon()) << server_->log();
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        TFTPFileStatusShPtrVec records;
        ASSERT_TRUE(client_->ListMachineReadable("/pub", records, passive));
        const auto data = std::find_if(records.begin(), records.end(),
                                       [](const TFTPFileStatusShPtr& r) { return r->Name() == "data.bin"; });
        // Must stop the test here, as the lines below dereference the iterator.
        ASSERT_NE(data, records.end());
        EXPECT_EQ((*data)->Path(), "/pub");
        EXPECT_EQ((*data)->Size(), 1000);
        EXPECT_TRUE((*data)->IsRetrPossible());
        EXPECT_FALSE((*data)->IsCwdPossible());
        if (kind() == RealFtpServer::Pyftpdlib) {
            // Exact to the second, in UTC.
            EXPECT_EQ((*data)->MTimeType(), CFTPFileStatus::mtUtc);
            EXPECT_EQ((*data)->MTime(), kDataTime);
            EXPECT_EQ((*data)->Attributes(), "-rw-r--r--");
            EXPECT_FALSE((*data)->ID().empty());
            EXPECT_NE((*data)->Perm().find('r'), std::string::npos);
        } else {
            // The LIST parser's date: no seconds.
            EXPECT_NE((*data)->MTimeType(), CFTPFileStatus::mtUtc);
        }
    }
    EXPECT_EQ(sent("MLSD"), kind() == RealFtpServer::Pyftpdlib);
    EXPECT_EQ(sent("LIST"), kind() == RealFtpServer::Vsftpd);
}

TEST_P(DualStack, SingleEntryAndModificationTime)
{
    ASSERT_TRUE(logon()) << server_->log();
    std::int64_t seconds = -1;
    ASSERT_EQ(client_->FileModificationTime("/pub/data.bin", seconds), 0);
    EXPECT_EQ(seconds, kDataTime);
    // The refused query returns 1 and leaves seconds at the value of the call before, so callers
    // must look at the result first.
    EXPECT_EQ(client_->FileModificationTime("/pub/none.bin", seconds), 1);
    EXPECT_EQ(seconds, kDataTime);

    CFTPFileStatus status;
    const int mlst = client_->FileStatus("/pub/data.bin", status);
    if (kind() == RealFtpServer::Pyftpdlib) {
        ASSERT_EQ(mlst, 0) << recorder_.lastReply();
        EXPECT_EQ(status.Name(), "/pub/data.bin");
        EXPECT_EQ(status.Size(), 1000);
        EXPECT_EQ(status.MTime(), kDataTime);
        EXPECT_EQ(client_->FileStatus("/pub/none.bin", status), 1);
        // Unlike the time above, status is cleared on refusal: it held data.bin from the previous
        // call.
        EXPECT_TRUE(status.Name().empty());
    } else {
        // vsftpd knows no MLST.
        EXPECT_EQ(mlst, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, DualStack,
                         ::testing::Combine(::testing::Values(RealFtpServer::Vsftpd, RealFtpServer::Pyftpdlib),
                                            ::testing::Values("::1", "127.0.0.1")),
                         [](const ::testing::TestParamInfo<Param>& param) {
                             // Test names may hold letters, digits and underscores, so the address
                             // itself cannot be used. Two kinds times two addresses give four
                             // instances, such as vsftpd_IPv6.
                             return std::string(std::get<0>(param.param) == RealFtpServer::Vsftpd ? "vsftpd"
                                                                                                  : "pyftpdlib") +
                                    (std::string(std::get<1>(param.param)) == "::1" ? "_IPv6" : "_IPv4");
                         });
