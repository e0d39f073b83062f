// tarntool ftp probe: a look at an FTP server through the library's client.
#include "Commands.h"
#include "FtpSession.h"
#include "Output.h"
#include "ServerText.h"

#include <tarntools/ftp/FTPClient.h>

#include "platform/ToolProcess.h"

#include <iostream>
#include <vector>

namespace tarntool {
namespace {

using nsFTP::CFirewallType;

const char* const kFirewallPasswordVariable = "TARN_FTP_FW_PASSWORD";
const unsigned short kDefaultPort = 21;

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

// The line of probe's output that sums up FEAT: the connection's address and
// family, then what the server offers of the extensions the client uses.
std::string featuresText(const nsFTP::CFTPClient& client)
{
    const nsFTP::CFTPFeatures& f = client.Features();
    std::string text = std::string("= ") + (client.ControlPeer().IsIPv6() ? "IPv6 " : "IPv4 ") +
                       client.ControlPeer().NumericHost() + "; features:";
    if (!f.Answered())
        return text + " none (FEAT refused)\n";
    const struct {
        bool offered;
        const char* name;
    } shown[] = {{f.Epsv(), " EPSV"}, {f.Eprt(), " EPRT"}, {f.Mlst(), " MLST"},
                 {f.Size(), " SIZE"}, {f.Mdtm(), " MDTM"}, {f.RestStream(), " REST-STREAM"},
                 {f.Utf8(), " UTF8"}};
    bool any = false;
    for (const auto& feature : shown) {
        if (!feature.offered)
            continue;
        text += feature.name;
        // The facts are the server's text.
        if (feature.name == shown[2].name && !f.MlstFacts().empty())
            text += "(" + printable(f.MlstFacts()) + ")";
        any = true;
    }
    return (any ? text : text + " none") + "\n";
}

struct ProbeOptions {
    ConnectionOptions connection;
    unsigned short port = 0;
    std::string firewall = CFirewallType::None().AsStorageString();
    std::string fwHost;
    unsigned short fwPort = kDefaultPort;
    std::string fwUser;
};

void probe(const ProbeOptions& options)
{
    const CFirewallType type = firewallNamed(options.firewall);
    // -q leaves only errors: neither the dialogue nor the features line.
    const bool quiet = options.connection.quiet;
    FtpSession session(options.connection, quiet ? nullptr : &std::cout);
    if (options.port)
        session.setPort(options.port);
    nsFTP::CLogonInfo info;
    if (type != CFirewallType::None()) {
        if (options.fwHost.empty())
            throw UsageError("--firewall " + options.firewall + " needs --fw-host");
        std::string fwPassword;
        tarntools::platform::environmentVariable(kFirewallPasswordVariable, fwPassword);
        info.SetFirewall(options.fwHost, options.fwUser, fwPassword, options.fwPort, type);
    }
    session.logon(info);
    nsFTP::CFTPClient& client = session.client();
    if (!quiet)
        writeOutput(featuresText(client));
    if (client.System() == -1 || client.PrintWorkingDirectory() == -1 || client.Noop() == -1 || client.Logout() == -1)
        session.fail("the conversation with " + session.url().host);
    finishOutput();
}

} // namespace

void addFtpCommands(CLI::App& app)
{
    auto* ftp = app.add_subcommand("ftp", "FTP: talk to a server through the library's client");
    ftp->require_subcommand(1);

    auto options = std::make_shared<ProbeOptions>();
    auto* cmd = ftp->add_subcommand(
        "probe",
        "Log on, read FEAT, send SYST, PWD and NOOP, print the dialogue (passwords masked), a line \"= ...\" with "
        "the address and the features the server offers, and log out. "
        "The password comes from " +
            std::string(kPasswordVariable) +
            ", ~/.netrc or a prompt on a terminal, "
            "a firewall password from " +
            kFirewallPasswordVariable + "; never from the command line.");
    cmd->add_option("url", options->connection.url, "ftp[s]://[user@]host[:port]; user anonymous when none is given")
        ->required();
    cmd->add_option("--port", options->port, "Port of the server (overrides the address's)")
        ->check(CLI::Range(1, 65535));
    cmd->add_option("--firewall", options->firewall, "Firewall type by its storage name, e.g. USER_AFTER_LOGON");
    cmd->add_option("--fw-host", options->fwHost, "Host of the firewall or proxy");
    cmd->add_option("--fw-port", options->fwPort, "Port of the firewall or proxy")->check(CLI::Range(1, 65535));
    cmd->add_option("--fw-user", options->fwUser, "User name at the firewall");
    addConnectionOptions(cmd, options->connection);
    cmd->callback([options] { probe(*options); });
}

} // namespace tarntool
