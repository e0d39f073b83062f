// FTPS servers for the tests: vsftpd and pyftpdlib with TLS required on the
// control and the data connections (vsftpd also requires the data
// connections to resume the control connection's session), explicit (AUTH
// TLS) or implicit, each with a fresh self-signed certificate made by the
// openssl command; a faulty TLS server that breaks off a download, and one
// that renegotiates to another certificate.
#pragma once

#include "ServerProcess.h"
#include "support/TestSupport.h"

#include <string>

namespace ftptest {

// A self-signed certificate with its key, made in a folder of its own.
struct TestCertificate {
    std::string certFile;
    std::string keyFile;
    std::string sha256; // 64 lower-case hex digits
};

// Makes a certificate for CN=<commonName> with the given subjectAltName
// (e.g. "DNS:localhost,IP:127.0.0.1"); empty text on success, else why not.
std::string makeCertificate(const std::string& folder, const std::string& commonName, const std::string& altNames,
                            TestCertificate& certificate);

class TlsFtpServer
{
public:
    enum Kind { Vsftpd, Pyftpdlib };
    // ExplicitWithoutProt (pyftpdlib only): AUTH TLS, but PBSZ and PROT
    // refused and the data connections in the clear.
    enum Mode { Explicit, Implicit, ExplicitWithoutProt };
    // altNames: the certificate's subjectAltName.
    TlsFtpServer(Kind kind, Mode mode, const std::string& altNames = "DNS:localhost,IP:127.0.0.1");

    // Empty when the server runs; otherwise why not. The root holds
    // "hello.txt" (12 bytes) and a writable folder "pub".
    std::string start();
    unsigned short port() const { return port_; }
    std::string root() const { return dir_ / "root"; }
    const TestCertificate& certificate() const { return certificate_; }
    std::string log() const;

private:
    Kind kind_;
    Mode mode_;
    std::string altNames_;
    testsupport::TempDir dir_;
    TestCertificate certificate_;
    unsigned short port_ = 0;
    ServerProcess process_;
};

// tls_drop_server.py: implicit TLS; RETR sends 512 KiB of a file announced
// as 1 MiB, then drops the data connection ("drop") or falls silent ("stall").
class TlsDropServer
{
public:
    explicit TlsDropServer(const std::string& mode) : mode_(mode) {}
    std::string start();
    unsigned short port() const { return port_; }
    const TestCertificate& certificate() const { return certificate_; }

private:
    std::string mode_;
    testsupport::TempDir dir_;
    TestCertificate certificate_;
    unsigned short port_ = 0;
    ServerProcess process_;
};

// tls_renegotiating_server.py: implicit TLS 1.2; after the greeting it
// renegotiates to a second certificate, then logs anyone on.
class TlsRenegotiatingServer
{
public:
    std::string start();
    unsigned short port() const { return port_; }
    // The certificate of the first handshake, and the one it renegotiates to.
    const TestCertificate& certificate() const { return first_; }
    const TestCertificate& otherCertificate() const { return second_; }
    std::string log() const { return testsupport::readFile(dir_ / "server.log"); }

private:
    testsupport::TempDir dir_;
    TestCertificate first_;
    TestCertificate second_;
    unsigned short port_ = 0;
    ServerProcess process_;
};

} // namespace ftptest
