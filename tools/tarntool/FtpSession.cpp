// tarntool ftp: shared options and the logged-on session.
#include "FtpSession.h"

#include "Commands.h"

#include "platform/Console.h"

#include <cmath>
#include <iostream>

namespace tarntool {
namespace {

// Builds one client from the command's options, logs it on and turns a failure into a message that
// names its cause. The constructor parses the address and ties socket, client and watch together
// through shared limits. logon() then looks up the credentials, picks the port and adds the TLS
// settings before it contacts the server. After a failed operation, fail() throws with the text of
// cause().
constexpr double kMaxTimeLimit = 1e6;

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

} // namespace

void addConnectionOptions(CLI::App* cmd, ConnectionOptions& options)
{
    cmd->add_option("--timeout", options.timeout,
                    "Seconds to wait for the server at any one time, the connection attempt included")
        ->check(CLI::Range(1, 3600));
    // The range is checked only for a value that is typed, so the default 0 still means no limit
    // although 0 itself is refused.
    cmd->add_option("--max-time", options.maxTime, "Seconds the whole command may take at most")
        ->check(CLI::Range(0.001, kMaxTimeLimit));
    auto* active = cmd->add_flag("--active", options.active, "Active mode: the server connects to the client");
    auto* passive = cmd->add_flag("--passive", options.passive, "Passive mode (the default)");
    active->excludes(passive);
    cmd->add_option("--netrc-file", options.netrcFile, "Read logons from this file instead of ~/.netrc");
    auto* quiet = cmd->add_flag("-q,--quiet", options.quiet, "Print nothing but errors");
    auto* verbose = cmd->add_flag("-v,--verbose", options.verbose,
                                  "Show the control dialogue on stderr (passwords masked)");
    quiet->excludes(verbose);
    addTlsOptions(cmd, options.tls);
}

// options is kept by reference and must outlive the session. Members are initialized in the order
// of their declaration: takeTlsScheme() changes tls_ while url_ is being built, so tls_ has to
// come before url_.
FtpSession::FtpSession(const ConnectionOptions& options, std::ostream* dialogue)
    : options_(options),
      tls_(options.tls),
      url_(parseUrl(takeTlsScheme(options.url, tls_))),
      limits_(std::make_shared<SocketLimits>())
{
    limits_->connectMilliseconds = static_cast<int>(options.timeout * 1000u);
    // The deadline counts from construction, so the credential lookup in logon() uses it up too.
    if (options.maxTime > 0) {
        limits_->hasDeadline = true;
        limits_->deadline = SocketLimits::Clock::now() + std::chrono::duration_cast<SocketLimits::Clock::duration>(
                                                             std::chrono::duration<double>(options.maxTime));
    }
    client_ = std::make_unique<ToolClient>(new BoundedSocket(limits_, false), options.timeout, options.bufferSize);
    // The socket takes the limits before the client exists, so the client's address is filled in
    // afterwards.
    limits_->client = client_.get();
    // As curl and lftp do: FEAT after the logon, then EPSV/EPRT and MLSD where
    // the server offers them, the old commands where it does not.
    client_->SetUseExtensions(true);
    if (dialogue == nullptr && options.verbose)
        dialogue = &std::cerr;
    const bool bar = !options.quiet && tarntools::platform::isTerminal(tarntools::platform::StandardStream::error);
    watch_ = std::make_unique<TransferWatch>(*client_, bar, dialogue);
    tarntools::platform::catchInterrupt();
}

void FtpSession::logon()
{
    logon(nsFTP::CLogonInfo());
}

void FtpSession::logon(nsFTP::CLogonInfo info)
{
    const FtpCredentials credentials = credentialsFor(url_, options_.netrcFile);
    // Port 0 means that neither the address nor setPort() named one.
    const unsigned short port = url_.port ? url_.port : defaultPort(tls_);
    info.SetHost(url_.host, port, credentials.user, credentials.password, "");
    applyTls(tls_, info);
    if (!client_->Login(info))
        throw Failure("logon to " + url_.host + " failed: " + cause());
}

std::string FtpSession::cause() const
{
    // An interrupt is named first, even if the deadline has passed as well; the watch explains
    // what neither of them accounts for.
    if (tarntools::platform::interruptRequested())
        return watch_->why();
    if (limits_->deadlinePassed)
        return "timed out after " + secondsText(options_.maxTime) + " s (--max-time)";
    return watch_->why(options_.timeout, options_.verbose);
}

void FtpSession::fail(const std::string& what) const
{
    throw Failure(what + " failed: " + cause());
}

} // namespace tarntool
