// tarntool ftp: the TLS options and how they reach the library's logon.
#include "FtpTls.h"

#include "Commands.h"

#include <iostream>

namespace tarntool {
namespace {

// Turns the TLS options and the address scheme into the logon's TLS mode, certificate check and
// default port. takeTlsScheme() has to run first, because it records implicit TLS in the options
// that defaultPort() and applyTls() read later.
const char* const kImplicitScheme = "ftps://";
const char* const kPlainScheme = "ftp://";
const unsigned short kPlainPort = 21;
const char* const kInsecureWarning = "tarntool: warning: --tls-insecure: the server's certificate is not checked\n";

// Only text is lowered, so prefix must be given in lower case.
bool startsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

void addTlsOptions(CLI::App* cmd, TlsOptions& options)
{
    cmd->add_flag("--tls", options.explicitTls,
                  "Require TLS on ftp:// (AUTH TLS, then protected data connections); ftps:// is implicit TLS");
    cmd->add_option("--tls-ca", options.caFile, "Trust the certificates of this PEM file instead of the system's")
        ->check(CLI::ExistingFile);
    cmd->add_flag("--tls-insecure", options.insecure, "Do not check the server's certificate at all");
}

std::string takeTlsScheme(const std::string& url, TlsOptions& options)
{
    if (!startsWithIgnoringCase(url, kImplicitScheme))
        return url;
    options.implicitTls = true;
    return kPlainScheme + url.substr(std::string(kImplicitScheme).size());
}

unsigned short defaultPort(const TlsOptions& options)
{
    return options.implicitTls ? nsFTP::CLogonInfo::ImplicitTlsPort : kPlainPort;
}

void applyTls(const TlsOptions& options, nsFTP::CLogonInfo& info)
{
    // Without TLS the certificate options would have no effect, so they are refused instead of
    // being silently ignored; info is then left without a TLS setting.
    if (!options.implicitTls && !options.explicitTls) {
        if (!options.caFile.empty() || options.insecure)
            throw UsageError("--tls-ca and --tls-insecure need --tls or an ftps:// address");
        return;
    }
    nsSocket::CTlsVerification verification;
    verification.SetCaFile(options.caFile);
    if (options.insecure) {
        verification.SetVerifyPeer(false);
        std::cerr << kInsecureWarning;
    }
    info.SetTls(options.implicitTls ? nsFTP::CLogonInfo::tlsImplicit : nsFTP::CLogonInfo::tlsExplicit, verification);
}

} // namespace tarntool
