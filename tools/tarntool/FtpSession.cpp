// tarntool ftp: shared options, the logged-on session, and the causes of
// failures as messages and exit codes.
#include "FtpSession.h"

#include "ServerText.h"

#include "platform/Console.h"
#include "platform/ToolProcess.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <iostream>
#include <vector>

namespace tarntool {
namespace {

using nsFTP::CFirewallType;
using nsFTP::FailureCause;
using ClientFailure = nsFTP::Failure;

// Sets up one FTP client from the parsed options, logs it on, and turns what went wrong into a
// message and an exit code. The constructor resolves the address and TLS settings first, then
// gives the client its deadline, cancel check, rate limit and watch; logonInfo gathers the
// firewall and credentials, and logon sends them. A failure is read from the client's LastFailure,
// looked up by cause in kCauseRules, and described by the function that the rule names. A
// requested interrupt takes precedence over the recorded cause.
constexpr double kMaxTimeLimit = 1e6;

const char* const kInterruptedText = "interrupted by Ctrl-C";
const char* const kClosed = "connection closed by the server";
const char* const kNoReply = "no usable reply from the server";
const char* const kServerAnswered = "the server answered: ";
const char* const kServerRefused = "the server refused ";
// The units of --limit-rate, by their letter either case.
struct RateUnit {
    // Lower case, because parseRate lowers the letter it reads before comparing.
    char letter;
    double bytes;
};
const RateUnit kRateUnits[] = {{'k', 1024.0}, {'m', 1024.0 * 1024.0}, {'g', 1024.0 * 1024.0 * 1024.0}};
const char* const kRateHelp = "Bytes per second for the whole command, all its sessions together; K, M, G are "
                              "1024, 1024^2, 1024^3 (500K, 2M, 1.5M)";
// Far below the largest std::int64_t (about 9.2e18), so the final cast in parseRate cannot
// overflow.
constexpr double kMostRate = 1e15;

// A reply's further lines, each on a line of its own.
const char* const kReplyLineBreak = "\n  ";

// Socket failures by Winsock number, as a user reads them.
struct SystemCause {
    int code;
    const char* text;
};
const SystemCause kSystemCauses[] = {
    {10061, "connection refused"},    {10054, "connection reset by the server"},
    {10053, "connection aborted"},    {10057, "connection closed by the server"},
    {10051, "network unreachable"},   {10065, "host unreachable"},
    {10049, "address not available"}, {10047, "address family not supported"},
    {11001, "host not found"},        {11002, "host not found (try again later)"},
    {11003, "name look-up failed"},
};

// %g drops trailing zeros and keeps six significant digits: 2.0 gives "2", 0.5 gives "0.5" and 1e6
// gives "1e+06".
std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Every line of the reply, made printable.
std::string quotedReply(const ClientFailure& failure)
{
    std::string text;
    for (const std::string& line : failure.reply)
        text += (text.empty() ? "" : kReplyLineBreak) + printable(line);
    return text;
}

// What a limit says about the failure.
struct Limits {
    unsigned timeoutSeconds;
    double maxTime;
    bool verbose;
    bool deadlinePassed;
};

// Names the limit that ended the wait. With --timeout 10 and --max-time 30, an expired deadline
// gives "timed out after 30 s (--max-time)"; otherwise the text is "timed out after 10 s".
std::string timedOut(const ClientFailure&, const Limits& limits)
{
    if (limits.deadlinePassed && limits.maxTime > 0)
        return "timed out after " + secondsText(limits.maxTime) + " s (--max-time)";
    return limits.timeoutSeconds ? "timed out after " + std::to_string(limits.timeoutSeconds) + " s"
                                 : std::string("timed out");
}

// A socket failure by its Winsock number, else the library's text.
std::string systemFailure(const ClientFailure& failure, const Limits& limits, const char* fallback)
{
    for (const SystemCause& c : kSystemCauses) {
        if (c.code != failure.systemError)
            continue;
        std::string text = c.text;
        if (limits.verbose)
            text += " (Winsock error " + std::to_string(failure.systemError) + ")";
        return text;
    }
    // fallback covers a failure that carries neither a known number nor a text, so the message
    // after "failed: " is not left blank.
    return failure.text.empty() ? std::string(fallback) : printable(failure.text);
}

std::string connectionFailed(const ClientFailure& failure, const Limits& limits)
{
    return systemFailure(failure, limits, kClosed);
}

std::string libraryText(const ClientFailure& failure, const Limits&)
{
    return failure.text.empty() ? std::string(kNoReply) : printable(failure.text);
}

std::string serverAnswered(const ClientFailure& failure, const Limits& limits)
{
    return failure.reply.empty() ? libraryText(failure, limits) : kServerAnswered + quotedReply(failure);
}

std::string tlsFailed(const ClientFailure& failure, const Limits& limits)
{
    // A refused AUTH TLS, PBSZ or PROT names the command and its reply; a
    // failed handshake is the library's text.
    if (!failure.command.empty() && !failure.reply.empty())
        return kServerRefused + printable(failure.command) + ": " + quotedReply(failure);
    return systemFailure(failure, limits, kClosed);
}

// Ignores the failure it is given: effectiveCause may pick Cancelled while LastFailure still holds
// the error that the interrupt set off.
std::string interrupted(const ClientFailure&, const Limits&)
{
    return kInterruptedText;
}

// A refusal (the failure names its command) quotes the reply, anything else
// is the library's text.
std::string refusalOrText(const ClientFailure& failure, const Limits& limits)
{
    return failure.command.empty() ? libraryText(failure, limits) : serverAnswered(failure, limits);
}

// Each cause: its exit code and its message.
struct CauseRule {
    FailureCause cause;
    ExitCode code;
    std::string (*describe)(const ClientFailure&, const Limits&);
};
// Looked up by cause, so order matters for the first row alone: ruleFor returns it for a cause
// that has no row, which gives kFailed and the library's text.
const CauseRule kCauseRules[] = {
    {FailureCause::None, kFailed, libraryText},
    {FailureCause::ConnectionRefused, kConnectionFailed, connectionFailed},
    {FailureCause::TimedOut, kTimedOut, timedOut},
    {FailureCause::ConnectionClosed, kConnectionFailed, connectionFailed},
    {FailureCause::LogonRefused, kLogonRefused, serverAnswered},
    {FailureCause::TlsRefused, kTlsFailed, tlsFailed},
    {FailureCause::TlsVerificationFailed, kTlsFailed, libraryText},
    {FailureCause::RemoteFileRefused, kRemoteRefused, serverAnswered},
    {FailureCause::LocalFileError, kLocalFileError, libraryText},
    {FailureCause::SizeMismatch, kMismatch, libraryText},
    {FailureCause::Cancelled, kInterrupted, interrupted},
    {FailureCause::ProtocolError, kFailed, refusalOrText},
};

const CauseRule& ruleFor(FailureCause cause)
{
    for (const CauseRule& rule : kCauseRules)
        if (rule.cause == cause)
            return rule;
    return kCauseRules[0];
}

// Ctrl-C wins over whatever it made fail.
FailureCause effectiveCause(const nsFTP::CFTPClient& client)
{
    return tarntools::platform::interruptRequested() ? FailureCause::Cancelled : client.LastFailure().cause;
}

// The match is exact, including case. The names gathered on the way are complete when the loop
// ends without a match, and the error then lists them as the choices.
CFirewallType firewallNamed(const std::string& name)
{
    std::vector<CFirewallType> all;
    CFirewallType::GetAllTypes(all);
    std::string names;
    for (const CFirewallType& type : all) {
        if (type.AsStorageString() == name)
            return type;
        names += (names.empty() ? "" : ", ") + type.AsStorageString();
    }
    throw UsageError("unknown firewall type " + name + " (one of " + names + ")");
}

// The causes after which the bytes that came are the start of the file.
const FailureCause kCutShortCauses[] = {FailureCause::TimedOut, FailureCause::ConnectionClosed,
                                        FailureCause::Cancelled};

} // namespace

const char* const kFirewallPasswordVariable = "TARN_FTP_FW_PASSWORD";

std::string failureText(const nsFTP::CFTPClient& client, unsigned timeoutSeconds, double maxTime, bool verbose)
{
    // The deadline is sampled here so that timedOut can tell --max-time from a single wait that
    // ran out.
    const Limits limits{timeoutSeconds, maxTime, verbose, client.Deadline().HasExpired()};
    return ruleFor(effectiveCause(client)).describe(client.LastFailure(), limits);
}

ExitCode failureCode(const nsFTP::CFTPClient& client)
{
    return ruleFor(effectiveCause(client)).code;
}

// Takes the cause as given: unlike failureCode it does not look for an interrupt.
ExitCode causeCode(nsFTP::FailureCause cause)
{
    return ruleFor(cause).code;
}

// CLI11 keeps references to the fields and writes them while parsing, so options must still exist
// then.
void addConnectionOptions(CLI::App* cmd, ConnectionOptions& options)
{
    cmd->add_option("--timeout", options.timeout,
                    "Seconds to wait for the server at any one time, the connection attempt included")
        ->check(CLI::Range(1, 3600));
    // Left out, maxTime stays 0 and no limit is set; the lower bound of 0.001 is one millisecond,
    // the unit the constructor converts to.
    cmd->add_option("--max-time", options.maxTime, "Seconds the whole command may take at most")
        ->check(CLI::Range(0.001, kMaxTimeLimit));
    auto* active = cmd->add_flag("--active", options.active, "Active mode: the server connects to the client");
    auto* passive = cmd->add_flag("--passive", options.passive, "Passive mode (the default)");
    active->excludes(passive);
    cmd->add_option("--port", options.port, "Port of the server (overrides the address's)")
        ->check(CLI::Range(1, 65535));
    cmd->add_option("--firewall", options.firewall.type,
                    "Firewall type by its storage name, e.g. USER_AFTER_LOGON; its password comes from " +
                        std::string(kFirewallPasswordVariable));
    cmd->add_option("--fw-host", options.firewall.host, "Host of the firewall or proxy");
    cmd->add_option("--fw-port", options.firewall.port, "Port of the firewall or proxy")->check(CLI::Range(1, 65535));
    cmd->add_option("--fw-user", options.firewall.user, "User name at the firewall");
    cmd->add_option("--netrc-file", options.netrcFile, "Read logons from this file instead of ~/.netrc");
    auto* quiet = cmd->add_flag("-q,--quiet", options.quiet, "Print nothing but errors");
    auto* verbose = cmd->add_flag("-v,--verbose", options.verbose,
                                  "Show the control dialogue on stderr (passwords masked)");
    quiet->excludes(verbose);
    addTlsOptions(cmd, options.tls);
}

// Reads digits with at most one point, then at most one unit letter, and gives 0 for anything
// else. "1.5M": end is 3, the digits give 1.5, and times 1048576 that is 1572864.
std::int64_t parseRate(const std::string& text)
{
    std::size_t end = 0;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
        ++end;
    // "500KB" fails on the last test (5 characters, end 3), "1.2.3" on the count of points, "K" on
    // end being 0.
    if (end == 0 || std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '.') > 1 ||
        text.size() > end + 1)
        return 0;
    // Digits and a point only: the C locale's reading, whatever the user's.
    double value = 0, scale = 1;
    bool fraction = false;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '.') {
            fraction = true;
            continue;
        }
        const double digit = text[i] - '0';
        // scale shrinks before it is used, so the digits after the point weigh 0.1, then 0.01 and
        // so on.
        if (fraction)
            value += digit * (scale /= 10);
        else
            value = value * 10 + digit;
    }
    if (end < text.size()) {
        const RateUnit* unit = nullptr;
        for (const RateUnit& known : kRateUnits)
            if (known.letter == std::tolower(static_cast<unsigned char>(text[end])))
                unit = &known;
        if (unit == nullptr)
            return 0;
        value *= unit->bytes;
    }
    // Tested after the unit is applied: "0.5K" is 512 and passes, "0.5" is below one byte and
    // fails. A very long run of digits ends above kMostRate, even as infinity.
    if (value < 1 || value > kMostRate)
        return 0;
    return static_cast<std::int64_t>(value);
}

void addRateLimitOption(CLI::App* cmd, ConnectionOptions& options)
{
    cmd->add_option_function<std::string>(
        "--limit-rate",
        [&options](const std::string& text) {
            const std::int64_t rate = parseRate(text);
            if (rate <= 0)
                throw CLI::ValidationError("--limit-rate", "not a rate: " + text + " (e.g. 800, 500K, 2M)");
            // Created during parsing; copies of options share this object through the pointer, and
            // so share one limit.
            options.rateLimit = std::make_shared<nsFTP::CRateLimit>(rate);
        },
        kRateHelp);
}

// options is kept by reference and must outlive the session. The member order counts:
// takeTlsScheme may change tls_ while url_ is being initialised, so tls_ has to be declared before
// url_.
FtpSession::FtpSession(const ConnectionOptions& options, std::ostream* dialogue)
    : options_(options), tls_(options.tls), url_(parseUrl(takeTlsScheme(options.url, tls_)))
{
    if (options.port)
        url_.port = options.port;
    client_ = std::make_unique<nsFTP::CFTPClient>(nsSocket::CreateDefaultBlockingSocketInstance(), options.timeout,
                                                  options.bufferSize);
    // The whole command within --max-time; Ctrl-C cancels every wait, and a
    // running transfer ends with ABOR.
    tarntools::platform::catchInterrupt();
    nsSocket::CDeadline& deadline = client_->Deadline();
    deadline.SetCancelCheck(tarntools::platform::interruptRequested);
    if (options.maxTime > 0)
        deadline.SetLimit(std::chrono::milliseconds(static_cast<long long>(std::ceil(options.maxTime * 1000.0))));
    // As curl and lftp do: FEAT after the logon, then EPSV/EPRT and MLSD where
    // the server offers them, the old commands where it does not.
    client_->SetUseExtensions(true);
    // The client gets a bare pointer, null for no limit; the shared pointer in options keeps the
    // limiter alive.
    client_->SetRateLimit(options.rateLimit.get());
    // A stream passed by the caller wins over --verbose, so the dialogue goes to one place.
    if (dialogue == nullptr && options.verbose)
        dialogue = &std::cerr;
    // Stderr redirected to a file or pipe turns the bar off, as --quiet does.
    const bool bar = !options.quiet && tarntools::platform::isTerminal(tarntools::platform::StandardStream::error);
    watch_ = std::make_unique<TransferWatch>(*client_, bar, dialogue);
}

// The firewall options are checked before credentialsFor runs, because that call may prompt: a
// wrong option should fail before the user types a password.
nsFTP::CLogonInfo FtpSession::logonInfo() const
{
    nsFTP::CLogonInfo info;
    const FirewallOptions& firewall = options_.firewall;
    const CFirewallType type = firewallNamed(firewall.type);
    if (type != CFirewallType::None()) {
        if (firewall.host.empty())
            throw UsageError("--firewall " + firewall.type + " needs --fw-host");
        std::string fwPassword;
        // The result is ignored: a firewall without a password in the environment is no error at
        // this point.
        tarntools::platform::environmentVariable(kFirewallPasswordVariable, fwPassword);
        info.SetFirewall(firewall.host, firewall.user, fwPassword, firewall.port, type);
    }
    const FtpCredentials credentials = credentialsFor(url_, options_.netrcFile);
    // A port of 0 means neither --port nor the address gave one; the default then depends on tls_,
    // where the constructor has already applied the address's scheme.
    const unsigned short port = url_.port ? url_.port : defaultPort(tls_);
    info.SetHost(url_.host, port, credentials.user, credentials.password, "");
    applyTls(tls_, info);
    return info;
}

void FtpSession::logon(const nsFTP::CLogonInfo& info)
{
    if (!client_->Login(info))
        throw Failure("logon to " + url_.host + " failed: " + cause(), failureCode(*client_));
}

// Describes the failure the client holds at the moment of the call, so ask before the next
// operation on it.
std::string FtpSession::cause() const
{
    return failureText(*client_, options_.timeout, options_.maxTime, options_.verbose);
}

void FtpSession::fail(const std::string& what) const
{
    throw Failure(what + " failed: " + cause(), failureCode(*client_));
}

bool FtpSession::stopped() const
{
    return tarntools::platform::interruptRequested() || client_->Deadline().HasExpired();
}

bool FtpSession::cutShort() const
{
    // An interrupt or expired deadline counts even when the last recorded cause is a refusal or
    // None.
    if (stopped())
        return true;
    const FailureCause cause = client_->LastFailure().cause;
    return std::find(std::begin(kCutShortCauses), std::end(kCutShortCauses), cause) != std::end(kCutShortCauses);
}

} // namespace tarntool
