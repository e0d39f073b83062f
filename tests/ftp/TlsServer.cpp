/*
 * Prepares and starts the TLS servers that the tests talk to. Each start() first checks that the
 * programs it needs are installed, then has openssl make the certificates in the server's
 * temporary folder, and last launches the process with the paths of those files. A step that fails
 * ends start() with a text saying why, and an empty text means that the server runs. The process
 * writes to server.log in the same folder, whose content is added to the message when the launch
 * fails.
 */
#include "TlsServer.h"

#include <cctype>
#include <filesystem>
#include <utility>

namespace ftptest {
namespace {

using testsupport::quote;
using testsupport::run;

const char* const kVsftpd = "/usr/sbin/vsftpd";
const char* const kPython = "/usr/bin/python3";
const char* const kFingerprintMark = "Fingerprint=";

// Keeps only the hex digits, in lower case: "AB:0C" and a line end become "ab0c".
std::string lowerHexWithoutColons(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // The cast is needed because isxdigit and tolower are undefined for negative values, which
        // a plain char may hold.
        if (std::isxdigit(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The servers are Linux programs on both builds' side: whether they are
// there, and the files they need, are settled through the Linux shell.
bool installed(const std::string& program)
{
    // The shell's test command exits with 0 only if the file exists and may be executed.
    return run("test -x " + quote(program)).exitCode == 0;
}

std::string pythonWithTls()
{
    if (!installed(kPython))
        return std::string(kPython) + " is not installed";
    // Both modules are imported by one command, so a failure does not tell which is missing and
    // the message names both packages.
    if (run(std::string(kPython) + " -c 'import pyftpdlib, OpenSSL'").exitCode != 0)
        return "python3-pyftpdlib or python3-openssl is not installed";
    return std::string();
}

} // namespace

// Works in two steps: one openssl call writes the certificate and its key, a second reads the
// certificate back for its fingerprint. The folder must exist already. The file names are fixed,
// so a second certificate in the same folder would replace the first.
std::string makeCertificate(const std::string& folder, const std::string& commonName, const std::string& altNames,
                            TestCertificate& certificate)
{
    certificate.certFile = folder + "/cert.pem";
    certificate.keyFile = folder + "/key.pem";
    // The option -nodes leaves the key without a passphrase, since nobody is there to type one
    // when a server starts. Names and paths are quoted because the command goes through a shell.
    const testsupport::CommandResult made = run(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj " +
        quote("/CN=" + commonName) + " -addext " + quote("subjectAltName=" + altNames) + " -keyout " +
        quote(certificate.keyFile) + " -out " + quote(certificate.certFile));
    if (made.exitCode != 0)
        return "openssl req failed: " + made.err;
    // The key is readable by the servers' own users as well.
    run("chmod 644 " + quote(certificate.keyFile));
    const testsupport::CommandResult print = run("openssl x509 -noout -fingerprint -sha256 -in " +
                                                 quote(certificate.certFile));
    // openssl prints a label before the fingerprint, so the mark is searched for and not expected
    // at the start of the line.
    const std::size_t mark = print.out.find(kFingerprintMark);
    if (print.exitCode != 0 || mark == std::string::npos)
        return "openssl x509 failed: " + print.err;
    // The text is cut after the mark before it is filtered: "Fingerprint=" itself contains F and
    // e, which would pass as hex digits.
    certificate.sha256 = lowerHexWithoutColons(print.out.substr(mark + std::string(kFingerprintMark).size()));
    return std::string();
}

TlsFtpServer::TlsFtpServer(Kind kind, Mode mode, const std::string& altNames)
    : kind_(kind), mode_(mode), altNames_(altNames)
{}

std::string TlsFtpServer::log() const
{
    return testsupport::readFile(dir_ / "server.log");
}

// The order matters: the certificate and the folders have to be in place before the server is
// launched with their paths. Checking for the programs first lets a machine without them get its
// answer before any file is made.
std::string TlsFtpServer::start()
{
    if (kind_ == Vsftpd && !installed(kVsftpd))
        return std::string(kVsftpd) + " is not installed";
    if (kind_ == Pyftpdlib) {
        const std::string why = pythonWithTls();
        if (!why.empty())
            return why;
    }
    const std::string made = makeCertificate(dir_.str(), "localhost", altNames_, certificate_);
    if (!made.empty())
        return made;

    const std::string root = this->root(), pub = root + "/pub", empty = dir_ / "empty";
    // create_directory makes one level only, so root has to come before pub in this list.
    for (const std::string& folder : {root, pub, empty})
        std::filesystem::create_directory(folder);
    // The server's own user walks into the temporary folder after chroot.
    run("chmod 755 " + quote(dir_.str()) + " " + quote(root) + " " + quote(pub) + " " + quote(empty));
    // These are the 12 bytes that tests can count on when they download the file.
    testsupport::writeFile(root + "/hello.txt", "hello world\n");
    // The server takes a port of its own choosing, which start() finds.
    port_ = 0;

    std::vector<std::string> argv;
    if (kind_ == Vsftpd) {
        // Handing pub to the ftp user lets anonymous sessions write there; the command also fails
        // if that user does not exist, which the message reports.
        if (run("chown ftp:ftp " + quote(pub)).exitCode != 0)
            return "the ftp user of the vsftpd package is missing";
        const std::string conf = dir_ / "vsftpd.conf";
        // Anonymous sessions with TLS forced on logon and data: the same rules
        // as force_local_*, without a system account for the test.
        testsupport::writeFile(
            conf, vsftpdAnonymousConfig(port_, root, empty) +
                      "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
                      "force_local_logins_ssl=YES\nforce_local_data_ssl=YES\nrequire_ssl_reuse=YES\n"
                      "ssl_sslv2=NO\nssl_sslv3=NO\nssl_tlsv1=YES\nssl_ciphers=HIGH\n"
                      "rsa_cert_file=" +
                      linuxSide(certificate_.certFile) + "\nrsa_private_key_file=" + linuxSide(certificate_.keyFile) +
                      "\n" + (mode_ == Implicit ? "implicit_ssl=YES\n" : ""));
        // vsftpd takes everything, the TLS settings included, from this one file, so it must be
        // written completely before the launch.
        argv = {kVsftpd, conf};
    } else {
        // The script gets its settings by position, so the order here has to match what it reads.
        // The last argument names the mode in words.
        argv = {kPython,
                std::string(TEST_SOURCE_DIR) + "/tls_ftp_server.py",
                "127.0.0.1",
                std::to_string(port_),
                root,
                certificate_.certFile,
                certificate_.keyFile,
                mode_ == Implicit   ? "implicit"
                : mode_ == Explicit ? "explicit"
                                    : "explicit-without-prot"};
    }
    // The log is read only after the failed launch, when it may hold the server's own words on the
    // cause.
    if (!process_.start(argv, dir_ / "server.log", port_))
        return argv[0] + " did not start: " + log();
    return std::string();
}

// Follows the same steps as TlsFtpServer::start(), but needs no folders to serve.
std::string TlsDropServer::start()
{
    const std::string why = pythonWithTls();
    if (!why.empty())
        return why;
    const std::string made = makeCertificate(dir_.str(), "localhost", "DNS:localhost,IP:127.0.0.1", certificate_);
    if (!made.empty())
        return made;
    // The server takes a port of its own choosing, which start() finds.
    port_ = 0;
    // The mode is passed on unchecked, so the text given to the constructor must be one that the
    // script knows.
    const std::vector<std::string> argv = {kPython,
                                           std::string(TEST_SOURCE_DIR) + "/tls_drop_server.py",
                                           std::to_string(port_),
                                           certificate_.certFile,
                                           certificate_.keyFile,
                                           mode_};
    if (!process_.start(argv, dir_ / "server.log", port_))
        return "tls_drop_server.py did not start: " + testsupport::readFile(dir_ / "server.log");
    return std::string();
}

std::string TlsRenegotiatingServer::start()
{
    const std::string why = pythonWithTls();
    if (!why.empty())
        return why;
    // makeCertificate uses the same two file names each time, so each certificate needs a folder
    // of its own; in a shared one the second would overwrite the first while first_ still pointed
    // to it.
    const std::string firstFolder = dir_ / "first", secondFolder = dir_ / "second";
    std::filesystem::create_directory(firstFolder);
    std::filesystem::create_directory(secondFolder);
    // The pairs carry pointers so that the paths and fingerprints are written to the members
    // first_ and second_; the elements of the list itself are const.
    for (const auto& [folder, certificate] : {std::pair<std::string, TestCertificate*>{firstFolder, &first_},
                                              std::pair<std::string, TestCertificate*>{secondFolder, &second_}}) {
        const std::string made = makeCertificate(folder, "localhost", "DNS:localhost,IP:127.0.0.1", *certificate);
        if (!made.empty())
            return made;
    }
    // The port is settled before the launch here, so the script is told a definite number instead
    // of 0.
    port_ = freeLoopbackPort();
    // The order of the two pairs decides their roles: first_ is for the opening handshake, second_
    // for the renegotiation, as certificate() and otherCertificate() report them.
    const std::vector<std::string> argv = {kPython,
                                           std::string(TEST_SOURCE_DIR) + "/tls_renegotiating_server.py",
                                           std::to_string(port_),
                                           first_.certFile,
                                           first_.keyFile,
                                           second_.certFile,
                                           second_.keyFile};
    if (!process_.start(argv, dir_ / "server.log", port_))
        return "tls_renegotiating_server.py did not start: " + log();
    return std::string();
}

} // namespace ftptest
