// tarntool ftp probe: a look at an FTP server through the library's client.
#include "Commands.h"
#include "FtpSession.h"
#include "Output.h"
#include "ServerText.h"

#include <tarntools/ftp/FTPClient.h>

#include <iostream>

namespace tarntool {
namespace {

// The line of probe's output that sums up FEAT: the connection's address and
// family, then what the server offers of the extensions the client uses.
std::string featuresText(const nsFTP::CFTPClient& client)
{
    const nsFTP::CFTPFeatures& f = client.Features();
    std::string text = std::string("= ") + (client.ControlPeer().IsIPv6() ? "IPv6 " : "IPv4 ") +
                       client.ControlPeer().NumericHost() + "; features:";
    if (!f.Answered())
        return text + " none (FEAT refused)\n";
    // Each name carries its own leading blank, so offered features can be appended without a
    // separator: EPSV and SIZE alone give "features: EPSV SIZE".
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
        // The test below recognises MLST by its position, index 2, and by comparing pointers
        // rather than text. Anyone who reorders or extends the table must keep that index on the
        // MLST entry.
        text += feature.name;
        // The facts are the server's text.
        if (feature.name == shown[2].name && !f.MlstFacts().empty())
            text += "(" + printable(f.MlstFacts()) + ")";
        any = true;
    }
    // A server that answered FEAT but offers nothing from the table ends in a plain "none",
    // distinct from the refused case above.
    return (any ? text : text + " none") + "\n";
}

void probe(const ConnectionOptions& options)
{
    // -q leaves only errors: neither the dialogue nor the features line.
    FtpSession session(options, options.quiet ? nullptr : &std::cout);
    session.logon();
    nsFTP::CFTPClient& client = session.client();
    if (!options.quiet)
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

    auto options = std::make_shared<ConnectionOptions>();
    auto* cmd = ftp->add_subcommand(
        "probe",
        "Log on, read FEAT, send SYST, PWD and NOOP, print the dialogue (passwords masked), a line \"= ...\" with "
        "the address and the features the server offers, and log out. "
        "The password comes from " +
            std::string(kPasswordVariable) +
            ", ~/.netrc or a prompt on a terminal, "
            "a firewall password from " +
            kFirewallPasswordVariable + "; never from the command line.");
    cmd->add_option("url", options->url, "ftp[s]://[user@]host[:port]; user anonymous when none is given")->required();
    addConnectionOptions(cmd, *options);
    cmd->callback([options] { probe(*options); });
}

} // namespace tarntool
