// tarntool ftp: a look at an FTP server through the library's client.
#include "Commands.h"
#include "FtpLogon.h"

#include <tarntools/ftp/FTPClient.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace tarntool {
namespace {

using nsFTP::CFirewallType;
using nsFTP::CFTPClient;
using nsFTP::CLogonInfo;

const char* const kScheme = "ftp://";
const char* const kAnonymous = "anonymous";
const char* const kPasswordVariable = "TARN_FTP_PASSWORD";
const char* const kFirewallPasswordVariable = "TARN_FTP_FW_PASSWORD";
const char* const kNetrc = "/.netrc";
const unsigned short kDefaultPort = 21;

// Prints the dialogue as the client's observers see it.
class DialoguePrinter : public CFTPClient::CNotification
{
public:
    void OnCommandSent(const std::string& command) override { std::cout << "> " << command << "\n"; }
    void OnReplyReceived(const nsFTP::CReply& reply) override
    {
        std::istringstream lines(reply.Text());
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::cout << "< " << line << "\n";
        }
        lastReply = reply.Text();
    }
    void OnError(const std::string& message, const std::string&, unsigned long) override
    {
        std::cout << "! " << message << "\n";
        lastError = message;
    }

    std::string lastReply;
    std::string lastError;
};

unsigned short portNumber(const std::string& text)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 1 || n > 65535)
        throw UsageError("not a port number: " + text);
    return static_cast<unsigned short>(n);
}

} // namespace

// ftp://[user@]host[:port][/path]; the scheme may be left out.
FtpUrl parseUrl(std::string text)
{
    if (text.compare(0, 6, kScheme) == 0)
        text.erase(0, 6);
    else if (text.find("://") != std::string::npos)
        throw UsageError("only ftp:// addresses are probed: " + text);
    FtpUrl url;
    const std::string authority = text.substr(0, text.find('/'));
    url.path = text.substr(authority.size());
    std::string hostPort = authority;
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        url.user = authority.substr(0, at);
        hostPort = authority.substr(at + 1);
        if (url.user.find(':') != std::string::npos)
            throw UsageError("passwords are not taken from the command line; use ~/.netrc or " +
                             std::string(kPasswordVariable));
    }
    const std::size_t colon = hostPort.find(':');
    url.host = hostPort.substr(0, colon);
    if (colon != std::string::npos)
        url.port = portNumber(hostPort.substr(colon + 1));
    if (url.host.empty())
        throw UsageError("no host in " + text);
    return url;
}

// The password of ~/.netrc for this host and user: the first "machine" entry
// of the host whose login matches (or has none), else the "default" entry.
std::string netrcPassword(const std::string& host, const std::string& user)
{
    const char* home = std::getenv("HOME");
    if (home == nullptr)
        return std::string();
    std::ifstream in(std::string(home) + kNetrc);
    std::vector<std::string> tokens;
    std::string token;
    while (in >> token)
        tokens.push_back(token);

    std::string found, fallback;
    bool haveFound = false, haveFallback = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const bool isDefault = tokens[i] == "default";
        if (!isDefault && !(tokens[i] == "machine" && i + 1 < tokens.size()))
            continue;
        const bool matches = isDefault || tokens[i + 1] == host;
        std::string login, password;
        bool loginGiven = false;
        std::size_t j = isDefault ? i + 1 : i + 2;
        for (; j + 1 < tokens.size() && tokens[j] != "machine" && tokens[j] != "default"; j += 2) {
            if (tokens[j] == "login") {
                login = tokens[j + 1];
                loginGiven = true;
            } else if (tokens[j] == "password") {
                password = tokens[j + 1];
            }
        }
        i = j - 1;
        if (!matches || (loginGiven && login != user))
            continue;
        if (isDefault && !haveFallback) {
            fallback = password;
            haveFallback = true;
        } else if (!isDefault && !haveFound) {
            found = password;
            haveFound = true;
        }
    }
    return haveFound ? found : fallback;
}

std::string ftpPassword(const std::string& host, const std::string& user)
{
    const char* fromEnvironment = std::getenv(kPasswordVariable);
    return fromEnvironment != nullptr ? fromEnvironment : netrcPassword(host, user);
}

namespace {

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

struct ProbeOptions {
    std::string url;
    unsigned short port = 0;
    std::string firewall = CFirewallType::None().AsStorageString();
    std::string fwHost;
    unsigned short fwPort = kDefaultPort;
    std::string fwUser;
    unsigned int timeout = 10;
};

void probe(const ProbeOptions& options)
{
    const FtpUrl url = parseUrl(options.url);
    const std::string user = url.user.empty() ? kAnonymous : url.user;
    const unsigned short port = options.port ? options.port : url.port ? url.port : kDefaultPort;
    const std::string password = ftpPassword(url.host, user);

    CLogonInfo info(url.host, port, user, password, "");
    const CFirewallType type = firewallNamed(options.firewall);
    if (type != CFirewallType::None()) {
        if (options.fwHost.empty())
            throw UsageError("--firewall " + options.firewall + " needs --fw-host");
        const char* fwPassword = std::getenv(kFirewallPasswordVariable);
        info.SetFirewall(options.fwHost, options.fwUser, fwPassword ? fwPassword : "", options.fwPort, type);
    }

    // The printer outlives the client, whose destruction still logs out.
    DialoguePrinter printer;
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), options.timeout);
    client.AttachObserver(&printer);
    if (!client.Login(info)) {
        const std::string why = !printer.lastError.empty() ? printer.lastError
                              : !printer.lastReply.empty() ? "the server answered: " + printer.lastReply
                                                           : std::string("no reply");
        throw Failure("logon to " + url.host + " failed: " + why);
    }
    const bool answered = client.System() != -1 && client.PrintWorkingDirectory() != -1 && client.Noop() != -1;
    const int logout = client.Logout();
    if (!answered || logout == -1)
        throw Failure("the connection to " + url.host + " broke off: " +
                      (printer.lastError.empty() ? std::string("no reply") : printer.lastError));
}

} // namespace

void addFtpCommands(CLI::App& app)
{
    auto* ftp = app.add_subcommand("ftp", "FTP: talk to a server through the library's client");
    ftp->require_subcommand(1);

    auto options = std::make_shared<ProbeOptions>();
    auto* cmd = ftp->add_subcommand("probe",
        "Log on, send SYST, PWD and NOOP, print the dialogue (passwords masked) and log out. "
        "The password comes from " + std::string(kPasswordVariable) + " or ~/.netrc, a firewall password from " +
        kFirewallPasswordVariable + "; never from the command line.");
    cmd->add_option("url", options->url, "ftp://[user@]host[:port]; user anonymous when none is given")->required();
    cmd->add_option("--port", options->port, "Port of the server (overrides the address's)")->check(CLI::Range(1, 65535));
    cmd->add_option("--firewall", options->firewall, "Firewall type by its storage name, e.g. USER_AFTER_LOGON");
    cmd->add_option("--fw-host", options->fwHost, "Host of the firewall or proxy");
    cmd->add_option("--fw-port", options->fwPort, "Port of the firewall or proxy")->check(CLI::Range(1, 65535));
    cmd->add_option("--fw-user", options->fwUser, "User name at the firewall");
    cmd->add_option("--timeout", options->timeout, "Seconds to wait for the server")->check(CLI::Range(1, 3600));
    cmd->callback([options] { probe(*options); });
}

} // namespace tarntool
