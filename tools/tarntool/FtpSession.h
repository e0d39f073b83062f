// tarntool ftp: the options every ftp command shares, and one logged-on client
// with its bounded socket and its watch.
#pragma once

#include "BoundedSocket.h"
#include "FtpLogon.h"
#include "FtpTls.h"
#include "TransferWatch.h"

#include <CLI/CLI.hpp>

#include <tarntools/ftp/FTPClient.h>
#include <tarntools/ftp/LogonInfo.h>

#include <memory>
#include <ostream>
#include <string>

namespace tarntool {

struct ConnectionOptions {
    std::string url;
    std::string netrcFile;
    unsigned int timeout = 10;
    double maxTime = 0; // 0: no limit
    bool active = false;
    bool passive = false; // the default; accepted for clarity
    bool resume = false;
    bool quiet = false;
    bool verbose = false;
    unsigned int bufferSize = 1u << 20;
    TlsOptions tls;
};

// --timeout, --max-time, --active/--passive, --netrc-file, -q/--quiet, -v/--verbose,
// --tls, --tls-ca, --tls-insecure.
void addConnectionOptions(CLI::App* cmd, ConnectionOptions& options);

// The library's client with its data-channel pump open to the tool, which
// downloads into its own sink.
class ToolClient : public nsFTP::CFTPClient
{
public:
    using nsFTP::CFTPClient::CFTPClient;
    using nsFTP::CFTPClient::ExecuteDatachannelCommand64;
};

class FtpSession
{
public:
    // Parses the address and sets up the client; dialogue, when given, shows
    // the control dialogue there (else on stderr with --verbose).
    explicit FtpSession(const ConnectionOptions& options, std::ostream* dialogue = nullptr);
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Logs on with the address's credentials (and the given firewall settings
    // in info); throws Failure "logon to HOST failed: <cause>".
    void logon(nsFTP::CLogonInfo info);
    void logon();

    // Why the last operation failed (deadline, interrupt, socket or server).
    std::string cause() const;
    // Throws Failure "<what> failed: <cause>".
    [[noreturn]] void fail(const std::string& what) const;

    // Connects to this port instead of the address's.
    void setPort(unsigned short port) { url_.port = port; }

    const FtpUrl& url() const { return url_; }
    bool passive() const { return !options_.active; }
    ToolClient& client() { return *client_; }
    TransferWatch& watch() { return *watch_; }
    const SocketLimits& limits() const { return *limits_; }
    const ConnectionOptions& options() const { return options_; }

private:
    const ConnectionOptions& options_;
    // The TLS options with the address's ftps:// taken into account.
    TlsOptions tls_;
    FtpUrl url_;
    std::shared_ptr<SocketLimits> limits_;
    // The client outlives the watch; the watch detaches itself when it goes.
    std::unique_ptr<ToolClient> client_;
    std::unique_ptr<TransferWatch> watch_;
};

} // namespace tarntool
