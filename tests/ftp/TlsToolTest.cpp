// tarntool over TLS: ftps:// (implicit), --tls (explicit), --tls-ca and
// --tls-insecure, against vsftpd with TLS forced on logon and data.
#include "TlsServer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using ftptest::TlsFtpServer;
using testsupport::quote;

namespace {

// Runs the tool through the shell with a temporary HOME, so the settings of whoever runs the tests
// play no part. The logon password is passed in the environment and the firewall password is
// removed from it. The arguments go in as they are, so callers must quote() paths and addresses.
testsupport::CommandResult tool(const testsupport::TempDir& home, const std::string& arguments)
{
    return testsupport::run("env -u TARN_FTP_FW_PASSWORD HOME=" + quote(home.str()) +
                            " TARN_FTP_PASSWORD=guest@example.com " + TARNTOOL_PATH + " " + arguments);
}

// A newline at the end does not add an empty line: "a\nb\n" gives two lines. Empty text gives
// none, so callers check the size or use at().
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The probe's TLS line, checked in all but the cipher's name.
void expectTlsLine(const std::string& line, const std::string& verification)
{
    const std::string head = "* TLS: TLSv1.3, TLS_";
    const std::string tail = ", certificate CN=localhost, " + verification;
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    // The subtraction in the next line would wrap around for a line shorter than the tail. This
    // also keeps head and tail from overlapping. ASSERT leaves just this helper, not the calling
    // test.
    ASSERT_GE(line.size(), head.size() + tail.size()) << line;
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
}

// Returns the running server, or null for the caller to skip on. In CI the reason is recorded as a
// failure first, so the skip does not hide it.
std::unique_ptr<TlsFtpServer> started(TlsFtpServer::Mode mode)
{
    auto server = std::make_unique<TlsFtpServer>(TlsFtpServer::Vsftpd, mode);
    const std::string why = server->start();
    if (why.empty())
        return server;
    if (ftptest::inCI())
        ADD_FAILURE() << why;
    return nullptr;
}

} // namespace

TEST(FtpsTool, ProbeShowsTheTlsStateInBothModes)
{
    testsupport::TempDir home;
    for (const TlsFtpServer::Mode mode : {TlsFtpServer::Implicit, TlsFtpServer::Explicit}) {
        SCOPED_TRACE(mode == TlsFtpServer::Implicit ? "implicit" : "explicit");
        const std::unique_ptr<TlsFtpServer> server = started(mode);
        if (!server)
            GTEST_SKIP() << "vsftpd cannot start";
        const std::string address = (mode == TlsFtpServer::Implicit ? "ftps://localhost:" : "ftp://localhost:") +
                                    std::to_string(server->port());
        const std::string ca = server->certificate().certFile;
        const auto r = tool(home, "ftp probe " + quote(address) + " --tls-ca " + quote(ca) +
                                      (mode == TlsFtpServer::Explicit ? " --tls" : ""));
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::vector<std::string> lines = linesOf(r.out);
        // Implicit: TLS before the greeting; explicit: after AUTH TLS and its 234.
        const std::size_t at = mode == TlsFtpServer::Implicit ? 0 : 3;
        ASSERT_GT(lines.size(), at + 2) << r.out;
        if (mode == TlsFtpServer::Explicit) {
            EXPECT_EQ(lines[1], "> AUTH TLS");
            EXPECT_EQ(lines[2].rfind("< 234 ", 0), 0u) << lines[2];
        }
        expectTlsLine(lines[at], "verified against " + ca);
        // The newline in the search text makes sure that the command ends there and has no further
        // arguments.
        EXPECT_NE(r.out.find("> USER anonymous\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("> PBSZ 0\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("> PROT P\n"), std::string::npos) << r.out;
        // A verified certificate gives no warning; the one for --tls-insecure would appear here.
        EXPECT_EQ(r.err, "");
    }
}

TEST(FtpsTool, CertificateChecksAndTheirOptions)
{
    testsupport::TempDir home;
    const std::unique_ptr<TlsFtpServer> server = started(TlsFtpServer::Implicit);
    if (!server)
        GTEST_SKIP() << "vsftpd cannot start";
    const std::string address = "ftps://localhost:" + std::to_string(server->port());

    // Neither --tls-ca nor --tls-insecure is given, so the system's store decides and rejects the
    // self-signed certificate. The tool exits with 7, and no USER has been sent.
    const auto untrusted = tool(home, "ftp probe " + quote(address));
    EXPECT_EQ(untrusted.exitCode, 7);
    EXPECT_NE(untrusted.err.find("logon to localhost failed: TLS handshake failed: certificate verify failed "
                                 "(self-signed certificate)"),
              std::string::npos)
        << untrusted.err;
    EXPECT_EQ(untrusted.out.find("> USER"), std::string::npos) << untrusted.out;

    const auto insecure = tool(home, "ftp probe " + quote(address) + " --tls-insecure");
    EXPECT_EQ(insecure.exitCode, 0) << insecure.err;
    // at(0) throws if the tool printed nothing, which fails the test where [0] would read past the
    // end.
    expectTlsLine(linesOf(insecure.out).at(0), "NOT verified (verification turned off)");
    EXPECT_EQ(insecure.err, "tarntool: warning: --tls-insecure: the server's certificate is not checked\n");

    // Without TLS the options have nothing to check.
    const auto plain = tool(home, "ftp probe ftp://localhost:" + std::to_string(server->port()) + " --tls-insecure");
    EXPECT_EQ(plain.exitCode, 2);
}

TEST(FtpsTool, GetAndPutOverImplicitTls)
{
    testsupport::TempDir home, local;
    const std::unique_ptr<TlsFtpServer> server = started(TlsFtpServer::Implicit);
    if (!server)
        GTEST_SKIP() << "vsftpd cannot start";
    const std::string address = "ftps://localhost:" + std::to_string(server->port());
    const std::string ca = " --tls-ca " + quote(server->certificate().certFile);

    // Address and path are joined before quoting, so that the shell passes them on as one
    // argument.
    const auto got = tool(home, "ftp get " + quote(address + "/hello.txt") + " " + quote(local / "hello.txt") +
                                    " --passive" + ca);
    EXPECT_EQ(got.exitCode, 0) << got.err;
    EXPECT_EQ(testsupport::readFile(local / "hello.txt"), "hello world\n");

    const std::string content(300000, 'q');
    testsupport::writeFile(local / "up.bin", content);
    const auto put = tool(home, "ftp put " + quote(local / "up.bin") + " " + quote(address + "/pub/up.bin") +
                                    " --passive" + ca);
    EXPECT_EQ(put.exitCode, 0) << put.err;
    // Read from the server's folder on disk and not downloaded again, so an error in the download
    // could not hide one in the upload.
    EXPECT_TRUE(testsupport::readFile(server->root() + "/pub/up.bin") == content);
}

// demo takes the profile from a server over TLS as ftp get does: ftps://
// (implicit) and ftp:// with --tls (explicit), the certificate checked
// against --tls-ca; a TLS option without TLS is a usage error.
TEST(FtpsTool, DemoDownloadsTheProfileOverTls)
{
    testsupport::TempDir home;
    for (const TlsFtpServer::Mode mode : {TlsFtpServer::Implicit, TlsFtpServer::Explicit}) {
        SCOPED_TRACE(mode == TlsFtpServer::Implicit ? "implicit" : "explicit");
        const std::unique_ptr<TlsFtpServer> server = started(mode);
        if (!server)
            GTEST_SKIP() << "vsftpd cannot start";
        // The three lines are 10, 8 and 10 bytes with their newlines, which makes the 28 bytes
        // expected in the output below. A change to this text has to change that number too.
        testsupport::writeFile(server->root() + "/profile.xyz", "0 0 100 A\n5 0 101\n10 0 99 B\n");
        // A new folder for each mode, so the explicit round cannot find the profile that the
        // implicit one saved.
        testsupport::TempDir out;
        const std::string address = (mode == TlsFtpServer::Implicit ? "ftps://localhost:" : "ftp://localhost:") +
                                    std::to_string(server->port()) + "/profile.xyz";
        const auto r = tool(home, "demo --out " + quote(out.str()) + " --server " + quote(address) + " --tls-ca " +
                                      quote(server->certificate().certFile) +
                                      (mode == TlsFtpServer::Explicit ? " --tls" : ""));
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("download: logged on as anonymous and fetched 28 bytes"), std::string::npos) << r.out;
        EXPECT_EQ(testsupport::readFile(out / "scan-profile.xyz"), "0 0 100 A\n5 0 101\n10 0 99 B\n");
    }
    testsupport::TempDir out;
    // The options are checked before any connection is made: the result is the usage error with
    // its exact text, not a failed connection to port 1, and the output folder stays empty.
    const auto plain = tool(home,
                            "demo --out " + quote(out.str()) + " --server ftp://localhost:1/p.xyz --tls-insecure");
    EXPECT_EQ(plain.exitCode, 2);
    EXPECT_EQ(plain.err, "tarntool: --tls-ca and --tls-insecure need --tls or an ftps:// address\n");
    EXPECT_TRUE(std::filesystem::is_empty(out.path())) << "nothing written";
}
