// Real FTP servers for the tests: vsftpd and pyftpdlib (installed), proftpd
// and pure-ftpd (unpacked from their packages by scripts/fetch-ftp-servers),
// each started on a loopback port with a temporary root and a configuration
// of its own and stopped by its process id.
#pragma once

#include "Recorder.h"
#include "support/TestSupport.h"

#include <tarntools/ftp/FTPClient.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ftptest {

// A loopback port that was free a moment ago (on 127.0.0.1, or on ::1 when
// the address is "::1"): for a test that needs a port no one listens on. A
// server binds port 0 instead (ServerProcess::start).
unsigned short freeLoopbackPort(const std::string& address = "127.0.0.1");

// The name by which the Linux side (the servers, their configuration) knows a
// file of the tests.
std::string linuxSide(const std::string& path);

// True when CI=true is set: a missing server then fails the test.
bool inCI();

// Whether something the test needs is missing; why says what (empty: nothing
// is). The test is then failed with CI=true, else skipped, and must return
// at once: `if (ftptest::missing(server.start())) return;`.
bool missing(const std::string& why);

// The configuration of a vsftpd in the foreground on the loopback address
// ("127.0.0.1" or "::1") and port whose anonymous user (the package's "ftp")
// is chrooted into root and may write, with emptyDir as its secure chroot folder.
std::string vsftpdAnonymousConfig(unsigned short port, const std::string& root, const std::string& emptyDir,
                                  const std::string& address = "127.0.0.1");

// A Linux program started through the shell, on the Windows build's side as
// well: the shell reports its process id and, once it has ended, its exit
// status through files in a folder of the object's own.
class ServerProcess
{
public:
    ServerProcess() = default;
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Runs the program with its output in logFile and waits until the port
    // of the loopback address takes connections; false (and the process
    // stopped) when it does not. A port of 0 is one the program chooses (it
    // binds port 0): port then receives the one it listens on.
    bool start(const std::vector<std::string>& argv, const std::string& logFile, unsigned short& port,
               const std::string& address = "127.0.0.1");
    // SIGTERM, then SIGKILL if it has not gone after two seconds; always reaped.
    void stop();

private:
    // True once the program has ended, looking for up to the milliseconds.
    bool ended(int milliseconds) const;

    testsupport::TempDir files_;
    long pid_ = -1;
};

// A server with a writable folder "pub" inside its root. The root holds
// "hello.txt" (12 bytes) and pub holds "data.bin" (1000 bytes). It listens on
// the loopback address given: "127.0.0.1" or "::1" (proftpd and pure-ftpd:
// 127.0.0.1 only). vsftpd and pyftpdlib take the anonymous user; proftpd and
// pure-ftpd a virtual user of their own (user() and password()), chrooted
// into the root, so that no system user's home is used.
class RealFtpServer
{
public:
    enum Kind { Vsftpd, Pyftpdlib, Proftpd, PureFtpd };
    explicit RealFtpServer(Kind kind, std::string address = "127.0.0.1");
    const std::string& address() const { return address_; }
    std::string user() const;
    std::string password() const;

    // Lines added to vsftpd's configuration ("max_per_ip=2\n"), before start.
    void setVsftpdExtra(const std::string& lines) { vsftpdExtra_ = lines; }
    // Empty when the server runs; otherwise why not.
    std::string start();
    unsigned short port() const { return port_; }
    const testsupport::TempDir& dir() const { return dir_; }
    std::string root() const { return dir_ / "root"; }
    std::string log() const;

private:
    // The argument vector of proftpd or pure-ftpd, configured in dir_ for
    // port_; empty, with why, when the unpacked server is missing.
    std::vector<std::string> unpackedServer(std::string& why);

    Kind kind_;
    std::string address_;
    testsupport::TempDir dir_;
    unsigned short port_ = 0;
    std::string vsftpdExtra_;
    ServerProcess process_;
};

// A test run against each kind of real server: the server is started for the
// test (a server that cannot start fails the test in CI and skips it
// elsewhere).
class RealServerTest : public ::testing::TestWithParam<RealFtpServer::Kind>
{
protected:
    void SetUp() override
    {
        server_ = std::make_unique<RealFtpServer>(GetParam());
        (void)missing(server_->start());
    }
    // The server's address for the path: ftp://127.0.0.1:PORT/path.
    std::string url(const std::string& path) const
    {
        return "ftp://127.0.0.1:" + std::to_string(server_->port()) + path;
    }

    std::unique_ptr<RealFtpServer> server_;
};

// The same, with a client whose observer is a recorder.
class RealServerFixture : public RealServerTest
{
protected:
    static constexpr unsigned kTimeout = 5;

    void SetUp() override
    {
        RealServerTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        client_ = std::make_unique<nsFTP::CFTPClient>(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
        client_->AttachObserver(&recorder_);
    }
    void TearDown() override
    {
        client_.reset();
        server_.reset();
    }

    bool logon()
    {
        return client_->Login(nsFTP::CLogonInfo("127.0.0.1", server_->port(), "anonymous", "guest@example.com", ""));
    }

    std::unique_ptr<nsFTP::CFTPClient> client_;
    Recorder recorder_;
};

} // namespace ftptest
