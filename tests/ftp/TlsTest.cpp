// FTP over TLS: explicit and implicit logons, transfers, listings, resume and
// abort against vsftpd and pyftpdlib with TLS forced on the control and the
// data connections; certificate checks; servers that refuse AUTH TLS, break
// off a handshake or drop a transfer.
#include "Recorder.h"
#include "ScriptedServer.h"
#include "TlsServer.h"

#include <tarntools/ftp/FTPClient.h>

#include "platform/TrustStore.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>

using namespace nsFTP;
using ftptest::Recorder;
using ftptest::TlsFtpServer;
using testsupport::randomBytes;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// In seconds: the abort test compares this value directly with the elapsed time from secondsSince.
constexpr unsigned kTimeout = 10;
// 64 << 20 is 67,108,864 bytes. The abort test needs a file far larger than one chunk, so that
// much is still outstanding when the first chunk arrives.
constexpr std::size_t kBigFile = 64u << 20;

// The tests compare these four texts whole with the recorded errors, so any change of wording in
// the client has to be made here too. This one belongs to tlsExplicit, where a refusal ends the
// logon.
const char* const kAuthRefused = "The server refused AUTH TLS: the logon ends before USER is sent.";
// The counterpart for tlsExplicitIfOffered: the logon succeeds, yet this text still arrives
// through the observer's error list, so such a logon does not leave that list empty.
const char* const kAuthRefusedInTheClear =
    "The server refused AUTH TLS: the logon goes on in the clear, the password and the data unprotected.";
const char* const kProtRefused = "The server refused to protect the data connections (PBSZ 0, PROT P).";
const char* const kProtRefusedInTheClear =
    "The server refused to protect the data connections (PBSZ 0, PROT P): they go on in the clear.";

// Widens char by char without decoding anything, which is correct for ASCII only. The local paths
// passed through here must therefore stay ASCII; a UTF-8 name would come out as a different name.
std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Files the server writes as its own user (vsftpd's "ftp") must be theirs.
void giveToServer(const std::string& path)
{
    testsupport::run("chown ftp:ftp " + testsupport::quote(path));
}

// Keeps the reported TLS states beside the commands, replies and errors of Recorder. The tests use
// the length of the list: one entry after a logon over TLS, none when the handshake failed or TLS
// was refused.
struct TlsRecorder : Recorder {
    std::vector<nsSocket::CTlsState> states;
    void OnTlsState(const nsSocket::CTlsState& state) override { states.push_back(state); }
};

// Compares the whole command with its arguments, so "REST 300000" does not match "REST 0". The
// recorder holds the password command as "PASS ****"; a search for it has to use that masked text.
bool sent(const Recorder& r, const std::string& command)
{
    return std::find(r.commands.begin(), r.commands.end(), command) != r.commands.end();
}

// rfind with position 0 can match only at the start, which makes it a prefix test: "USER
// anonymous" counts, a command with USER further in does not.
bool sentUser(const Recorder& r)
{
    return std::any_of(r.commands.begin(), r.commands.end(),
                       [](const std::string& c) { return c.rfind("USER", 0) == 0; });
}

// Aborts the transfer on its first chunk.
struct AbortOnFirstChunk : CFTPClient::CNotification {
    // Not owned, and to be set before the observer is attached, since the first chunk dereferences
    // it.
    CFTPClient* client = nullptr;
    int chunks = 0;
    void OnDataChunkReceived(const std::vector<char>&, long) override
    {
        // The counter goes up on each chunk but Abort is called for the first one alone, so chunks
        // that still arrive after it do not abort a second time.
        if (chunks++ == 0)
            client->Abort();
    }
};

// The steady clock does not jump when the system time is set, so the time limits in the tests hold
// regardless.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct TlsCase {
    TlsFtpServer::Kind kind;
    TlsFtpServer::Mode mode;
};

// Gives the last part of the test name, for example "vsftpdExplicit". GoogleTest accepts only
// letters, digits and underscores there and wants the names unique. Whatever is not Explicit is
// called Implicit, so a further mode in the suite needs a branch of its own.
std::string nameOf(const TlsCase& c)
{
    return std::string(c.kind == TlsFtpServer::Vsftpd ? "vsftpd" : "pyftpdlib") +
           (c.mode == TlsFtpServer::Explicit ? "Explicit" : "Implicit");
}

} // namespace

// A real FTPS server per test, logged on to as "localhost" with its
// certificate as the only trusted one.
class Ftps : public ::testing::TestWithParam<TlsCase>
{
protected:
    // The server comes first because logonInfo() asks it for its port and certificate. On the
    // early return client_ stays null, and since the test bodies dereference it at once, they must
    // not run after that.
    void SetUp() override
    {
        server_ = std::make_unique<TlsFtpServer>(GetParam().kind, GetParam().mode);
        if (ftptest::missing(server_->start()))
            return;
        client_ = std::make_unique<CFTPClient>(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout, 65536);
        client_->AttachObserver(&recorder_);
    }

    // The server's own certificate file serves as the CA file, so the self-signed certificate
    // verifies while the host name is still checked; hence "localhost" and not the IP address. The
    // parameter's mode picks implicit or explicit TLS.
    CLogonInfo logonInfo() const
    {
        CLogonInfo info("localhost", server_->port(), "anonymous", "guest@example.com", "");
        nsSocket::CTlsVerification verification;
        verification.SetCaFile(server_->certificate().certFile);
        info.SetTls(GetParam().mode == TlsFtpServer::Implicit ? CLogonInfo::tlsImplicit : CLogonInfo::tlsExplicit,
                    verification);
        return info;
    }

    // Maps a path as the client sees it to the file on disk: "/pub/a.txt" on the server is
    // root("pub/a.txt") here, without the leading slash.
    std::string root(const std::string& name) const { return server_->root() + "/" + name; }

    // The recorder outlives the client, whose destruction still logs out.
    TlsRecorder recorder_;
    // Declared before client_ and so destroyed after it: the logout in the client's destruction
    // still finds a running server.
    std::unique_ptr<TlsFtpServer> server_;
    std::unique_ptr<CFTPClient> client_;
    TempDir local_;
};

TEST_P(Ftps, LogonIsSecuredBeforeUserAndReportsTheState)
{
    ASSERT_TRUE(client_->Login(logonInfo())) << server_->log();
    // With implicit TLS the handshake precedes any command, so the list starts with USER; explicit
    // TLS puts AUTH TLS in front. PBSZ has to come before PROT, and both follow the logon here.
    std::vector<std::string> expected = {"USER anonymous", "PASS ****", "PBSZ 0", "PROT P", "CWD /"};
    if (GetParam().mode == TlsFtpServer::Explicit)
        expected.insert(expected.begin(), "AUTH TLS");
    EXPECT_EQ(recorder_.commands, expected);
    ASSERT_EQ(recorder_.states.size(), 1u);
    const nsSocket::CTlsState& state = recorder_.states[0];
    EXPECT_EQ(state.Version(), "TLSv1.3");
    // The names of the TLS 1.3 cipher suites begin with "TLS_". Which suite is agreed on depends
    // on both sides, so just the prefix is checked.
    EXPECT_EQ(state.Cipher().rfind("TLS_", 0), 0u) << state.Cipher();
    EXPECT_EQ(state.PeerSubject(), "CN=localhost");
    EXPECT_EQ(state.PeerSha256(), server_->certificate().sha256);
    EXPECT_EQ(state.Verification(), "verified against " + server_->certificate().certFile);
    EXPECT_TRUE(state.IsVerified());
    EXPECT_EQ(state.Text(), "TLSv1.3, " + state.Cipher() + ", certificate CN=localhost, verified against " +
                                server_->certificate().certFile);
    EXPECT_TRUE(client_->IsControlProtected());
    EXPECT_TRUE(client_->IsDataProtected());
    // System, Logout and Noop return 0 on success. This call also shows that ordinary commands
    // work on the secured connection.
    EXPECT_EQ(client_->System(), 0);
    EXPECT_EQ(client_->Logout(), 0);
    // Logout must reset the protection flags too; otherwise they would describe a connection that
    // no longer exists.
    EXPECT_FALSE(client_->IsConnected());
    EXPECT_FALSE(client_->IsControlProtected());
    EXPECT_FALSE(client_->IsDataProtected());
    // GoogleTest evaluates the streamed message only when the check fails, that is when the list
    // has an entry, so front() is not called on an empty vector.
    EXPECT_TRUE(recorder_.errors.empty()) << recorder_.errors.front();
}

TEST_P(Ftps, SixtyFourMebibytesBothWaysInActiveAndPassiveMode)
{
    ASSERT_TRUE(client_->Login(logonInfo())) << server_->log();
    // Resuming is on unless turned off, as the resume test relies on without setting it. Off, both
    // directions transfer the whole file.
    client_->SetResumeMode(false);
    const std::string content = randomBytes(kBigFile, 7);
    writeFile(root("big.bin"), content);
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        const std::string down = local_ / (passive ? "down-p.bin" : "down-a.bin");
        CReply reply;
        ASSERT_TRUE(
            client_->DownloadFile("/big.bin", wide(down), reply, false, CRepresentation(CType::Image()), passive))
            << server_->log();
        EXPECT_EQ(reply.Code()[0], '2');
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 64 MiB strings on a
        // mismatch.
        EXPECT_TRUE(readFile(down) == content);

        // The local and remote names differ between the two modes, so the passive round cannot
        // pass on files left by the active one.
        const std::string remote = passive ? "/pub/up-p.bin" : "/pub/up-a.bin";
        ASSERT_TRUE(client_->UploadFile(wide(down), remote, reply, false, CRepresentation(CType::Image()), passive))
            << server_->log();
        EXPECT_EQ(reply.Code()[0], '2');
        // substr(1) drops the leading slash, as root() adds its own: "/pub/up-p.bin" becomes
        // "pub/up-p.bin".
        EXPECT_TRUE(readFile(root(remote.substr(1))) == content);
    }
    EXPECT_TRUE(sent(recorder_, "PASV"));
    EXPECT_TRUE(recorder_.errors.empty()) << recorder_.errors.front();
    EXPECT_EQ(client_->Noop(), 0);
}

TEST_P(Ftps, ResumesDownloadWithRestAndUploadWithAppe)
{
    ASSERT_TRUE(client_->Login(logonInfo())) << server_->log();
    const std::string content = randomBytes(1 << 20, 8);
    writeFile(root("pub/whole.bin"), content);
    const std::string partial = local_ / "whole.bin";
    // The local file holds the first 300,000 of 1,048,576 bytes. The client takes its size as the
    // restart offset, sends REST 300000 and appends the remaining 748,576 bytes; the comparison
    // with the full content would reveal a gap or an overlap.
    writeFile(partial, content.substr(0, 300000));
    CReply reply;
    ASSERT_TRUE(
        client_->DownloadFile("/pub/whole.bin", wide(partial), reply, false, CRepresentation(CType::Image()), true))
        << server_->log();
    EXPECT_TRUE(sent(recorder_, "REST 300000"));
    EXPECT_TRUE(readFile(partial) == content);

    // The same the other way round: 400,000 bytes are already on the server, so the upload has to
    // append the other 648,576 with APPE. Sending the whole file would leave it 400,000 bytes too
    // long.
    writeFile(root("pub/part.bin"), content.substr(0, 400000));
    giveToServer(root("pub/part.bin"));
    ASSERT_TRUE(client_->UploadFile(wide(partial), "/pub/part.bin", reply)) << server_->log();
    EXPECT_TRUE(sent(recorder_, "APPE /pub/part.bin"));
    EXPECT_TRUE(readFile(root("pub/part.bin")) == content);
    EXPECT_TRUE(recorder_.errors.empty()) << recorder_.errors.front();
}

TEST_P(Ftps, ListsAFolderInBothModes)
{
    ASSERT_TRUE(client_->Login(logonInfo())) << server_->log();
    writeFile(root("pub/a.txt"), std::string(10, 'a'));
    writeFile(root("pub/b.bin"), std::string(2000, 'b'));
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        TFTPFileStatusShPtrVec records;
        ASSERT_TRUE(client_->List("/pub", records, passive)) << server_->log();
        std::vector<std::pair<std::string, long>> entries;
        for (const auto& r : records)
            entries.emplace_back(r->Name(), r->Size());
        // The order of a listing is up to the server, so the entries are sorted before they are
        // compared.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::pair<std::string, long>>{{"a.txt", 10}, {"b.bin", 2000}}));

        TFTPFileStatusShPtrVec names;
        ASSERT_TRUE(client_->NameList("/", names, passive)) << server_->log();
        std::vector<std::string> texts;
        // Keeps what follows the last slash, in case the server returns paths: "/pub" becomes
        // "pub". Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole
        // name.
        for (const auto& r : names)
            texts.push_back(r->Name().substr(r->Name().rfind('/') + 1));
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::string>{"hello.txt", "pub"}));
    }
    EXPECT_TRUE(recorder_.errors.empty()) << recorder_.errors.front();
}

TEST_P(Ftps, AbortEndsTheDownloadAndTheConnectionGoesOn)
{
    ASSERT_TRUE(client_->Login(logonInfo())) << server_->log();
    client_->SetResumeMode(false);
    writeFile(root("big.bin"), randomBytes(kBigFile, 9));
    AbortOnFirstChunk aborter;
    aborter.client = client_.get();
    // Attached beside recorder_, which goes on recording; that is how ABOR can be looked up
    // afterwards.
    client_->AttachObserver(&aborter);
    const std::string down = local_ / "aborted.bin";
    CReply reply;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client_->DownloadFile("/big.bin", wide(down), reply, false, CRepresentation(CType::Image()), true));
    // An abort that merely waited for the client's timeout to expire would take kTimeout or longer
    // and fail here.
    EXPECT_LT(secondsSince(start), kTimeout);
    EXPECT_TRUE(sent(recorder_, "ABOR"));
    // aborter is a local of this test body while client_ lives as long as the fixture. It has to
    // be detached before it goes out of scope, or the client would notify a dead object.
    client_->DetachObserver(&aborter);

    // The owed replies were read: the next command gets its own.
    EXPECT_EQ(client_->Noop(), 0);
    // 200 is the answer to NOOP. A reply of the aborted transfer left unread would be taken for
    // it, and every later command would be one reply behind.
    EXPECT_EQ(recorder_.codes.back(), "200");
    const std::string hello = local_ / "hello.txt";
    ASSERT_TRUE(client_->DownloadFile("/hello.txt", wide(hello), reply, false, CRepresentation(CType::Image()), true))
        << server_->log();
    EXPECT_EQ(readFile(hello), "hello world\n");
}

// Both servers in both modes, with names such as
// "Servers/Ftps.ListsAFolderInBothModes/vsftpdExplicit". ExplicitWithoutProt is not among them,
// because these tests expect protected data connections.
INSTANTIATE_TEST_SUITE_P(Servers, Ftps,
                         ::testing::Values(TlsCase{TlsFtpServer::Vsftpd, TlsFtpServer::Explicit},
                                           TlsCase{TlsFtpServer::Vsftpd, TlsFtpServer::Implicit},
                                           TlsCase{TlsFtpServer::Pyftpdlib, TlsFtpServer::Explicit},
                                           TlsCase{TlsFtpServer::Pyftpdlib, TlsFtpServer::Implicit}),
                         [](const ::testing::TestParamInfo<TlsCase>& test) { return nameOf(test.param); });

// ---------------------------------------------------------- certificates

namespace {

// Returns null when the server does not start, and callers have to check for it. In CI that also
// counts as a failure, so a missing vsftpd cannot pass there as a mere skip.
std::unique_ptr<TlsFtpServer> startServer(const std::string& altNames)
{
    auto server = std::make_unique<TlsFtpServer>(TlsFtpServer::Vsftpd, TlsFtpServer::Explicit, altNames);
    const std::string why = server->start();
    if (!why.empty()) {
        if (ftptest::inCI())
            ADD_FAILURE() << why;
        return nullptr;
    }
    return server;
}

// Says how a case fills its CTlsVerification: System leaves the defaults, CaFile and Pin use the
// server's own certificate, WrongPin a fingerprint that is not the server's, and Off turns the
// check off.
enum class Trust { System, CaFile, Pin, WrongPin, Off };

// The names the servers' certificates carry (CN=localhost on all of them).
enum class Names { Right, Wrong, IpOnly };
// Indexed by Names, so the order of both must agree. The certificate test starts one server for
// each entry.
const char* const kAltNames[] = {"DNS:localhost,IP:127.0.0.1", "DNS:ftp.example", "IP:127.0.0.1"};

// One logon of the certificate test. A case fills either error or verification and leaves the
// other empty; in verification "%f" stands for the path of the certificate file.
struct VerifyCase {
    const char* name;
    Names names;
    const char* host;
    Trust trust;
    const char* error; // empty: the logon succeeds; "%s": the certificate's fingerprint
    const char* verification;
};

// The cases show which checks apply together. With a CA file the name counts as well: a
// certificate for ftp.example fails at "localhost" and at 127.0.0.1. A matching pin is enough by
// itself: the same certificate is accepted at 127.0.0.1.
const VerifyCase kVerifyCases[] = {
    {"SystemStoreRejectsSelfSigned", Names::Right, "localhost", Trust::System,
     "TLS handshake failed: certificate verify failed (self-signed certificate)", ""},
    {"CaFileByHostName", Names::Right, "localhost", Trust::CaFile, "", "verified against %f"},
    {"CaFileByIpAddress", Names::Right, "127.0.0.1", Trust::CaFile, "", "verified against %f"},
    {"WrongHostName", Names::Wrong, "localhost", Trust::CaFile,
     "TLS handshake failed: certificate verify failed (hostname mismatch)", ""},
    {"WrongIpAddress", Names::Wrong, "127.0.0.1", Trust::CaFile,
     "TLS handshake failed: certificate verify failed (IP address mismatch)", ""},
    {"PinnedCertificate", Names::Wrong, "127.0.0.1", Trust::Pin, "", "pinned SHA-256 matched"},
    {"OtherPin", Names::Right, "localhost", Trust::WrongPin,
     "TLS handshake failed: the certificate's SHA-256 fingerprint %s is not the pinned one", ""},
    {"VerificationOff", Names::Wrong, "127.0.0.1", Trust::Off, "", "NOT verified (verification turned off)"},
    // Subject alternative names that hold an IP address only: the CN does not
    // name a host then.
    {"CnIsNoFallbackBesideAlternativeNames", Names::IpOnly, "localhost", Trust::CaFile,
     "TLS handshake failed: certificate verify failed (hostname mismatch)", ""},
    {"IpOnlyAlternativeNameByIpAddress", Names::IpOnly, "127.0.0.1", Trust::CaFile, "", "verified against %f"},
};

// Puts the certificate's values in place of "%s" and "%f", since both differ from server to
// server. Each loop runs until its placeholder is gone, so the value put in must not contain that
// placeholder itself.
std::string filled(std::string text, const ftptest::TestCertificate& certificate)
{
    std::size_t at;
    while ((at = text.find("%s")) != std::string::npos)
        text.replace(at, 2, certificate.sha256);
    while ((at = text.find("%f")) != std::string::npos)
        text.replace(at, 2, certificate.certFile);
    return text;
}

} // namespace

TEST(FtpsCertificates, VerifiedByDefaultWithTheNameChecked)
{
    std::vector<std::unique_ptr<TlsFtpServer>> servers;
    // All servers start before the first case, as the cases pick theirs by index. If one fails,
    // the test is skipped and the vector releases those already started.
    for (const char* altNames : kAltNames) {
        servers.push_back(startServer(altNames));
        if (!servers.back())
            GTEST_SKIP() << "vsftpd cannot start";
    }
    for (const VerifyCase& c : kVerifyCases) {
        SCOPED_TRACE(c.name);
        const TlsFtpServer& server = *servers[static_cast<std::size_t>(c.names)];
        const ftptest::TestCertificate& certificate = server.certificate();
        nsSocket::CTlsVerification verification;
        switch (c.trust) {
        // Nothing is set: the default is to verify against the system's store, which does not hold
        // the test's self-signed certificate.
        case Trust::System: break;
        case Trust::CaFile: verification.SetCaFile(certificate.certFile); break;
        case Trust::Pin: verification.SetPinnedSha256(certificate.sha256); break;
        case Trust::WrongPin: verification.SetPinnedSha256(std::string(64, '0')); break;
        case Trust::Off: verification.SetVerifyPeer(false); break;
        }
        CLogonInfo info(c.host, server.port(), "anonymous", "guest@example.com", "");
        info.SetTls(CLogonInfo::tlsExplicit, verification);
        // Declared before the client so that it is destroyed after it; the client keeps a pointer
        // to it until then.
        TlsRecorder recorder;
        CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
        client.AttachObserver(&recorder);
        const bool loggedOn = client.Login(info);
        if (*c.error != '\0') {
            EXPECT_FALSE(loggedOn);
            // ASSERT, because the next line indexes the list. Exactly one error also means that a
            // failed handshake is not reported twice.
            ASSERT_EQ(recorder.errors.size(), 1u);
            EXPECT_EQ(recorder.errors[0], filled(c.error, certificate));
            // The point of checking before the logon: a server that fails the check learns neither
            // the user name nor the password.
            EXPECT_FALSE(sentUser(recorder));
            EXPECT_TRUE(recorder.states.empty());
            EXPECT_FALSE(client.IsConnected());
        } else {
            EXPECT_TRUE(loggedOn) << (recorder.errors.empty() ? server.log() : recorder.errors[0]);
            ASSERT_EQ(recorder.states.size(), 1u);
            EXPECT_EQ(recorder.states[0].Verification(), filled(c.verification, certificate));
            // A matched pin counts as verified just like a CA file; only with the check turned off
            // is the state reported as unverified.
            EXPECT_EQ(recorder.states[0].IsVerified(), c.trust != Trust::Off);
            EXPECT_EQ(recorder.states[0].PeerSha256(), certificate.sha256);
            EXPECT_EQ(recorder.states[0].PeerSubject(), "CN=localhost");
        }
    }
}

// ------------------------------------------------------ the system's store

namespace {

// A root certificate of Debian's ca-certificates, which Wine also puts into
// the Windows ROOT store.
#ifdef _WIN32
const char* const kShippedRoot = "Z:/etc/ssl/certs/ISRG_Root_X1.pem";
#else
const char* const kShippedRoot = "/etc/ssl/certs/ISRG_Root_X1.pem";
#endif

// The verification result (X509_V_OK or the X509_V_ERR_ code) of the PEM
// file's certificate against the store; -1 when the file cannot be read.
int verified(X509_STORE* store, const std::string& pemFile)
{
    BIO* in = BIO_new_file(pemFile.c_str(), "r");
    // When the file cannot be opened, in is null and nothing is read. BIO_free accepts null, so
    // the call after this needs no check of its own.
    X509* certificate = in != nullptr ? PEM_read_bio_X509(in, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(in);
    if (certificate == nullptr)
        return -1;
    X509_STORE_CTX* check = X509_STORE_CTX_new();
    int result = -1;
    // The last argument, the untrusted intermediate certificates, is null: the certificate must be
    // in the store itself or be issued directly by one that is. If the set-up fails, result stays
    // -1.
    if (check != nullptr && X509_STORE_CTX_init(check, store, certificate, nullptr) == 1) {
        // The return value is not needed, as the context keeps the outcome: X509_V_OK after a
        // success, otherwise the error code.
        X509_verify_cert(check);
        result = X509_STORE_CTX_get_error(check);
    }
    // The context refers to the certificate without owning it, so it is freed first. Null is
    // accepted here as well.
    X509_STORE_CTX_free(check);
    X509_free(certificate);
    return result;
}

} // namespace

// The default trust is the system's own store: on Windows the ROOT system
// store, not the folder OpenSSL was built to look in, which a Windows machine
// does not have.
TEST(FtpsTrustStore, TheSystemsRootsAreTrustedAndNothingElse)
{
    TempDir folder;
    ftptest::TestCertificate selfSigned;
    const std::string made = ftptest::makeCertificate(folder.str(), "localhost", "DNS:localhost", selfSigned);
    // makeCertificate returns an empty text on success and otherwise the reason, which this
    // comparison then prints.
    ASSERT_EQ(made, "");
    X509_STORE* store = X509_STORE_new();
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(tarntools::platform::addSystemTrustedCertificates(store));
    // Both certificates are self-signed, so being in the store is what tells them apart: the
    // shipped root is a trust anchor there, while the new certificate is unknown and gives the
    // depth-zero error.
    const struct {
        const char* name;
        std::string file;
        int result;
    } cases[] = {
        {"shipped root", kShippedRoot, X509_V_OK},
        {"self-signed", selfSigned.certFile, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verified(store, c.file), c.result);
    }
    X509_STORE_free(store);
}

// ---------------------------------------------------- refusals and faults

TEST(FtpsScripted, RequiredTlsRefusedSendsNoUser)
{
    ftptest::ScriptedServer server;
    // The script sends the greeting unasked and then answers one line, AUTH TLS. The QUIT that
    // follows gets no reply, and the logon must still end.
    server.send("220 plain only\r\n").reply("534 No TLS here.\r\n");
    server.start();
    TlsRecorder recorder;
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), 2);
    client.AttachObserver(&recorder);
    CLogonInfo info("127.0.0.1", server.port(), "alice", "secret", "");
    info.SetTls(CLogonInfo::tlsExplicit);
    EXPECT_FALSE(client.Login(info));
    EXPECT_FALSE(client.IsConnected());
    server.stop();
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"AUTH TLS", "QUIT"}));
    // Searches the raw bytes and not just the parsed lines, so the password would be found
    // wherever it was sent.
    EXPECT_EQ(server.received().find("secret"), std::string::npos);
    EXPECT_EQ(recorder.errors, (std::vector<std::string>{kAuthRefused}));
}

TEST(FtpsScripted, TlsIfOfferedGoesOnInTheClearWhenRefused)
{
    ftptest::ScriptedServer server;
    server.send("220 plain only\r\n")
        .reply("502 No TLS here.\r\n")
        .reply("331 Password.\r\n")
        .reply("230 In.\r\n")
        .reply("250 Root.\r\n");
    server.start();
    TlsRecorder recorder;
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), 2);
    client.AttachObserver(&recorder);
    CLogonInfo info("127.0.0.1", server.port(), "alice", "secret", "");
    info.SetTls(CLogonInfo::tlsExplicitIfOffered);
    EXPECT_TRUE(client.Login(info));
    EXPECT_EQ(client.Logout(), 0);
    server.stop();
    // The server sees the real password, which the client's observer gets masked. PBSZ and PROT
    // are absent, as there is no TLS session they could extend to the data connections.
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"AUTH TLS", "USER alice", "PASS secret", "CWD /", "QUIT"}));
    EXPECT_TRUE(recorder.states.empty());
    EXPECT_EQ(recorder.errors, (std::vector<std::string>{kAuthRefusedInTheClear}));
}

TEST(FtpsScripted, TlsIfOfferedSaysTheConnectionsAreInTheClear)
{
    ftptest::ScriptedServer server;
    server.send("220 plain only\r\n")
        .reply("502 No TLS here.\r\n")
        .reply("331 Password.\r\n")
        .reply("230 In.\r\n")
        .reply("250 Root.\r\n");
    server.start();
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), 2);
    CLogonInfo info("127.0.0.1", server.port(), "alice", "secret", "");
    info.SetTls(CLogonInfo::tlsExplicitIfOffered);
    EXPECT_FALSE(client.IsControlProtected());
    ASSERT_TRUE(client.Login(info));
    // Read before Logout, which clears the flags anyway: here they must be false on a live
    // connection, so that a caller can tell that the logon was not protected.
    EXPECT_TRUE(client.IsConnected());
    EXPECT_FALSE(client.IsControlProtected());
    EXPECT_FALSE(client.IsDataProtected());
    EXPECT_EQ(client.Logout(), 0);
    server.stop();
}

// pyftpdlib with TLS on the control connection only: PROT P is refused.
TEST(FtpsProtRefused, TlsIfOfferedReportsDataInTheClearAndSaysSo)
{
    TlsFtpServer server(TlsFtpServer::Pyftpdlib, TlsFtpServer::ExplicitWithoutProt);
    if (ftptest::missing(server.start()))
        return;
    const struct {
        CLogonInfo::T_enTlsMode mode;
        bool logsOn;
        const char* error;
    } cases[] = {
        {CLogonInfo::tlsExplicitIfOffered, true, kProtRefusedInTheClear},
        {CLogonInfo::tlsExplicit, false, kProtRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        TlsRecorder recorder;
        CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
        client.AttachObserver(&recorder);
        CLogonInfo info("localhost", server.port(), "anonymous", "guest@example.com", "");
        nsSocket::CTlsVerification verification;
        verification.SetCaFile(server.certificate().certFile);
        info.SetTls(c.mode, verification);
        ASSERT_EQ(client.Login(info), c.logsOn) << server.log();
        EXPECT_EQ(recorder.errors, (std::vector<std::string>{c.error}));
        // The control connection was secured in both cases, as the refusal comes later, at PROT P.
        // So one state is reported even where the logon then fails.
        EXPECT_EQ(recorder.states.size(), 1u);
        if (!c.logsOn)
            continue;
        EXPECT_TRUE(client.IsControlProtected());
        EXPECT_FALSE(client.IsDataProtected());
        std::vector<std::string> names;
        // An actual transfer in the clear: after the refusal the client must not attempt TLS on
        // the data connection, or the listing would fail.
        ASSERT_TRUE(client.NameList("", names, true)) << server.log();
        EXPECT_NE(std::find(names.begin(), names.end(), "hello.txt"), names.end());
        EXPECT_EQ(client.Logout(), 0);
    }
}

TEST(FtpsScripted, HandshakeBrokenOffFailsWithinTheTimeout)
{
    // The start of a ServerHello record, then the end or silence. The end
    // reads as a close, or as a reset when the client's ClientHello reached
    // the server unread.
    const std::string partialRecord("\x16\x03\x03\x00\x7a\x02\x00\x00\x76\x03\x03", 11);
    struct Case {
        const char* name;
        bool closes;
        // The report starts with one of these (a time-out's error number is
        // whatever the socket layer recorded last).
        std::vector<std::string> errors;
    } cases[] = {
        {"closed",
         true,
         {"TLS handshake failed: the server closed the connection", "TLS handshake failed: Receive error 0x00002746"}},
        {"silent", false, {"TLS handshake failed: Receive timeout error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ftptest::ScriptedServer server;
        server.send("220 hi\r\n").reply("234 Go ahead.\r\n").pause(100).send(partialRecord);
        // Either the server ends the connection in mid-record, or it stays silent for longer than
        // kWait, so that the client's own timeout has to end the handshake.
        if (c.closes)
            server.close();
        else
            server.pause(4000);
        server.start();
        TlsRecorder recorder;
        constexpr unsigned kWait = 2;
        CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kWait);
        client.AttachObserver(&recorder);
        CLogonInfo info("127.0.0.1", server.port(), "alice", "secret", "");
        info.SetTls(CLogonInfo::tlsExplicit);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.Login(info));
        const double took = secondsSince(start);
        // At most 2 * 1.5 + 0.5 = 3.5 seconds. The silent case must also take at least 1.9, which
        // shows that the client did wait and did not give up early.
        EXPECT_LT(took, kWait * 1.5 + 0.5);
        if (!c.closes) {
            EXPECT_GE(took, kWait - 0.1);
        }
        ASSERT_EQ(recorder.errors.size(), 1u);
        const std::string& error = recorder.errors[0];
        // Any of the listed beginnings will do, and the tail of the message stays open because it
        // may carry a varying error number.
        EXPECT_TRUE(std::any_of(c.errors.begin(), c.errors.end(), [&error](const std::string& e) {
            return error.rfind(e, 0) == 0;
        })) << error;
        EXPECT_FALSE(client.IsConnected());
        server.stop();
        // Just the first line is compared: what follows AUTH TLS is the client's binary handshake,
        // which does not divide into meaningful lines.
        EXPECT_EQ(server.lines().front(), "AUTH TLS");
        EXPECT_EQ(server.received().find("USER"), std::string::npos);
    }
}

TEST(FtpsFaults, TransferDroppedOrStalledFailsCleanly)
{
    // TLS ends a connection with close_notify. Without it, a complete file cannot be told from one
    // cut short, so "drop" must be an error and not the normal end of the data.
    struct Case {
        const char* mode;
        const char* error;
    } cases[] = {
        {"drop", "TLS: the server closed the connection without close_notify"},
        {"stall", "Receive timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ftptest::TlsDropServer server(c.mode);
        if (ftptest::missing(server.start()))
            return;
        TlsRecorder recorder;
        CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), 2, 65536);
        client.AttachObserver(&recorder);
        CLogonInfo info("127.0.0.1", server.port(), "alice", "secret", "");
        nsSocket::CTlsVerification verification;
        verification.SetPinnedSha256(server.certificate().sha256);
        info.SetTls(CLogonInfo::tlsImplicit, verification);
        ASSERT_TRUE(client.Login(info)) << (recorder.errors.empty() ? "" : recorder.errors[0]);
        client.SetResumeMode(false);
        TempDir local;
        CReply reply;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.DownloadFile("/file.bin", wide(local / "file.bin"), reply, false,
                                         CRepresentation(CType::Image()), true));
        // 2 * 2 + 1.5 = 5.5 seconds: room for two timeouts of 2 seconds each, plus some slack.
        EXPECT_LT(secondsSince(start), 2 * 2 + 1.5);
        // The cause comes first and the outcome last, with room for other reports between them;
        // hence at least two.
        ASSERT_GE(recorder.errors.size(), 2u);
        EXPECT_EQ(recorder.errors[0].rfind(c.error, 0), 0u) << recorder.errors[0];
        EXPECT_EQ(recorder.errors.back(), "download not complete");
        // What arrived before the fault stays in the local file: 512 << 10 = 524,288 bytes, all
        // 'x', with none lost and none added.
        EXPECT_EQ(readFile(local / "file.bin"), std::string(512u << 10, 'x'));
    }
}

// A renegotiation would show a certificate that is not checked again: the
// server's request is refused and the logon ends before the password goes.
TEST(FtpsFaults, RenegotiationToAnotherCertificateIsRefused)
{
    ftptest::TlsRenegotiatingServer server;
    if (ftptest::missing(server.start()))
        return;
    TlsRecorder recorder;
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), 3);
    client.AttachObserver(&recorder);
    CLogonInfo info("127.0.0.1", server.port(), "alice", "secret", "");
    nsSocket::CTlsVerification verification;
    // The pin matches the certificate of the first handshake, so that one succeeds and the logon
    // gets as far as the server's request for another.
    verification.SetPinnedSha256(server.certificate().sha256);
    info.SetTls(CLogonInfo::tlsImplicit, verification);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Login(info));
    EXPECT_LT(secondsSince(start), 3 + 1.5);
    EXPECT_FALSE(client.IsConnected());
    ASSERT_FALSE(recorder.errors.empty());
    EXPECT_EQ(recorder.errors[0], "TLS receive failed: the server asked for a renegotiation, which is refused")
        << server.log();
    // Checked on both sides: the client did not report the command, and the server's log does not
    // show it either. The log must not show a completed renegotiation.
    EXPECT_FALSE(sent(recorder, "PASS ****"));
    const std::string log = server.log();
    EXPECT_EQ(log.find("PASS"), std::string::npos) << log;
    EXPECT_EQ(log.find("after 1 renegotiations"), std::string::npos) << log;
}
