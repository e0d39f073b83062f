// tarntool ftp: FTP over TLS. ftps:// addresses mean implicit TLS (port 990
// unless one is given); --tls requires explicit TLS (AUTH TLS) on ftp://.
// The server's certificate is checked against the system's trusted
// certificates, or against --tls-ca FILE; --tls-insecure turns the check off
// and says so on stderr.
#pragma once

#include <CLI/CLI.hpp>

#include <tarntools/ftp/LogonInfo.h>

#include <string>

namespace tarntool {

struct TlsOptions {
    bool explicitTls = false; // --tls
    std::string caFile;       // --tls-ca
    bool insecure = false;    // --tls-insecure
    bool implicitTls = false; // the address was ftps://
};

// --tls, --tls-ca FILE, --tls-insecure.
void addTlsOptions(CLI::App* cmd, TlsOptions& options);

// An ftps:// address becomes the ftp:// address of the same server, with
// implicit TLS noted in options; any other address is left as it is.
std::string takeTlsScheme(const std::string& url, TlsOptions& options);

// The port to use when the address names none.
unsigned short defaultPort(const TlsOptions& options);

// Puts the TLS mode and the certificate check into the logon information.
void applyTls(const TlsOptions& options, nsFTP::CLogonInfo& info);

} // namespace tarntool
