// tarntool ftp: the options every ftp command shares, one logged-on client
// with its deadline and its watch, and the message and exit code of each
// cause of a failure.
#pragma once

#include "Commands.h"
#include "FtpLogon.h"
#include "FtpTls.h"
#include "TransferWatch.h"

#include <CLI/CLI.hpp>

#include <tarntools/ftp/FTPClient.h>
#include <tarntools/ftp/LogonInfo.h>
#include <tarntools/ftp/RateLimit.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace tarntool {

extern const char* const kFirewallPasswordVariable; // TARN_FTP_FW_PASSWORD

// The firewall or proxy a logon goes through (probe, get, put, ls alike).
struct FirewallOptions {
    std::string type = nsFTP::CFirewallType::None().AsStorageString();
    std::string host;
    unsigned short port = 21;
    std::string user;
};

struct ConnectionOptions {
    std::string url;
    unsigned short port = 0; // 0: the address's
    std::string netrcFile;
    unsigned int timeout = 10;
    double maxTime = 0; // 0: no limit
    bool active = false;
    bool passive = false; // the default; accepted for clarity
    bool resume = false;
    bool createDirs = false; // --create-dirs: make the folders a transfer's target lacks
    bool quiet = false;
    bool verbose = false;
    unsigned int bufferSize = 1u << 20;
    TlsOptions tls;
    FirewallOptions firewall;
    // --limit-rate: one limit that every session made from these options
    // shares; null for none.
    std::shared_ptr<nsFTP::CRateLimit> rateLimit;
};

// --timeout, --max-time, --active/--passive, --netrc-file, -q/--quiet, -v/--verbose,
// --port, --firewall, --fw-host, --fw-port, --fw-user, --tls, --tls-ca, --tls-insecure.
void addConnectionOptions(CLI::App* cmd, ConnectionOptions& options);
// --limit-rate RATE: bytes per second with a K, M or G of 1024, 1024^2 or
// 1024^3 (500K, 2M, 1.5M), for the commands that move files.
void addRateLimitOption(CLI::App* cmd, ConnectionOptions& options);
// The bytes per second of a --limit-rate text; 0 when it is none.
std::int64_t parseRate(const std::string& text);

// Why the client's last call failed, as a user can act on it, from its
// LastFailure (never from the observers' texts): "connection refused",
// "timed out after 2 s", "the server answered: 550 ...", "interrupted by
// Ctrl-C". timeoutSeconds and maxTime name the limits in the text; with
// verbose the Winsock number of a socket failure follows. Server text is made
// printable; a reply of several lines is quoted whole.
std::string failureText(const nsFTP::CFTPClient& client, unsigned timeoutSeconds, double maxTime, bool verbose);
// The exit code of the client's last failure.
ExitCode failureCode(const nsFTP::CFTPClient& client);
// The exit code of a cause of failure.
ExitCode causeCode(nsFTP::FailureCause cause);

class FtpSession
{
public:
    // Parses the address and sets up the client; dialogue, when given, shows
    // the control dialogue there (else on stderr with --verbose).
    explicit FtpSession(const ConnectionOptions& options, std::ostream* dialogue = nullptr);
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Logs on with the address's credentials, through the firewall the options
    // name (its password from TARN_FTP_FW_PASSWORD); throws Failure "logon to
    // HOST failed: <cause>", UsageError for an unknown firewall type.
    void logon() { logon(logonInfo()); }
    // The same in two steps: what the logon sends (the password asked for
    // here when it is asked for), and the logon with it.
    nsFTP::CLogonInfo logonInfo() const;
    void logon(const nsFTP::CLogonInfo& info);

    // Why the last operation failed.
    std::string cause() const;
    // Throws Failure "<what> failed: <cause>" with the cause's exit code.
    [[noreturn]] void fail(const std::string& what) const;
    // Whether Ctrl-C or --max-time has ended the run: no further step starts.
    bool stopped() const;
    // Whether the run was cut short (Ctrl-C, --max-time, a time-out, a dropped
    // or reset connection) rather than refused: what came so far is worth
    // keeping for --resume.
    bool cutShort() const;

    const FtpUrl& url() const { return url_; }
    bool passive() const { return !options_.active; }
    nsFTP::CFTPClient& client() { return *client_; }
    TransferWatch& watch() { return *watch_; }
    const ConnectionOptions& options() const { return options_; }

private:
    const ConnectionOptions& options_;
    // The TLS options with the address's ftps:// taken into account.
    TlsOptions tls_;
    FtpUrl url_;
    // The client outlives the watch; the watch detaches itself when it goes.
    std::unique_ptr<nsFTP::CFTPClient> client_;
    std::unique_ptr<TransferWatch> watch_;
};

} // namespace tarntool
