// tarntool ftp rm / mv / mkdir / rmdir: remote files and folders through the
// library's client (DELE, RNFR and RNTO, MKD, RMD). Commands of several
// addresses log on once per server and go on past a failure; the summary and
// the exit code are the batch's.
#include "Commands.h"
#include "FtpBatch.h"
#include "FtpSession.h"
#include "FtpTls.h"
#include "FtpUrl.h"
#include "ServerText.h"

#include <tarntools/ftp/FTPClient.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarntool {
namespace {

// Turns the rm, rmdir, mkdir and mv subcommands into calls on logged-on sessions. Parsing fills a
// ManageSettings held by a shared pointer, and the command's callback hands it to onEach or move.
// Both check the addresses first, so a bad one surfaces before a logon, then take a session from
// an FtpBatch and run the remote call. A Failure from that step is recorded in the batch against
// its path.
const char* const kJsonHelp = "One JSON object per address (\"done\" or \"failed\" with the exit code and message), "
                              "then a \"summary\"";

// What a command does to one remote path; throws Failure when it fails.
using RemoteAction = std::function<void(FtpSession&, const std::string& path)>;

std::string pathOf(const std::string& address, const ConnectionOptions& options)
{
    // takeTlsScheme receives this by reference, so it works on a copy and one address cannot
    // change the settings for the next.
    TlsOptions tls = options.tls;
    return parseUrl(takeTlsScheme(address, tls)).path;
}

// A folder's path without the '/' that may end it (the top stays "/").
std::string folderPath(std::string path)
{
    // "/pub/old//" becomes "/pub/old"; the size test keeps "/" whole and leaves an empty path
    // alone.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

struct ManageSettings {
    ConnectionOptions connection;
    std::vector<std::string> addresses;
    bool json = false;
    bool parents = false; // mkdir -p
};

// The action on every address, each in the session of its server.
void onEach(const ManageSettings& settings, const std::string& noun, bool folders, const RemoteAction& action)
{
    // The first pass checks and stores the paths of the whole list, so a usage error in the third
    // address leaves the first two untouched on the server.
    std::vector<std::string> paths;
    for (const std::string& address : settings.addresses) {
        std::string path = pathOf(address, settings.connection);
        if (!folders && (path.empty() || path.back() == '/'))
            throw UsageError("the address names no file: " + address);
        // "/", "//" and an empty path come down to at most one character and are refused, so rmdir
        // and mkdir do not aim at the top.
        if (folders && folderPath(path).size() <= 1)
            throw UsageError("the address names no folder below the top: " + address);
        paths.push_back(folders ? folderPath(path) : path);
    }
    FtpBatch batch(settings.connection, noun, settings.json);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // After a stop the loop runs on, so that each remaining path is still reported, as not
        // started.
        if (batch.stopped()) {
            batch.notStarted(paths[i]);
            continue;
        }
        // sessionFor is inside the try as well: a logon that throws Failure counts against this
        // path, and the loop moves on to the next.
        try {
            action(batch.sessionFor(settings.addresses[i]), paths[i]);
            batch.done(paths[i]);
        } catch (const Failure& failure) {
            batch.failed(paths[i], failure);
        }
    }
    batch.finish();
}

// Delete reports success as 0. fail does not return: it throws with the client's last failure, so
// it must come before another call on that client.
void removeFile(FtpSession& session, const std::string& path)
{
    if (session.client().Delete(path) != 0)
        session.fail("removal of " + printable(path));
}

void removeFolder(FtpSession& session, const std::string& path)
{
    if (session.client().RemoveDirectoryA(path) != 0)
        session.fail("removal of the folder " + printable(path));
}

// Without parents the exit code follows the cause of the failed call. With parents
// makeRemoteFolders hands back a text instead, so the Failure is built here, with kRemoteRefused
// as its code.
void makeFolder(FtpSession& session, const std::string& path, bool parents)
{
    if (!parents) {
        if (session.client().MakeDirectory(path) != 0)
            session.fail("making the folder " + printable(path));
        return;
    }
    std::string cause;
    if (!makeRemoteFolders(session, path, cause))
        throw Failure("making the folder " + printable(path) + " failed: " + cause, kRemoteRefused);
}

// The new name of mv: an address on the same server, a path from the top,
// or a name or path in the folder of the old one.
std::string newPath(const std::string& oldPath, const std::string& to, const ConnectionOptions& options)
{
    // The two addresses must agree in host, port and user as parsed: --port and a netrc login play
    // no part, and leaving out a user that the old address names makes it another server.
    if (hasFtpScheme(to)) {
        TlsOptions fromTls = options.tls, toTls = options.tls;
        const FtpUrl from = parseUrl(takeTlsScheme(options.url, fromTls));
        const FtpUrl target = parseUrl(takeTlsScheme(to, toTls));
        if (target.host != from.host || target.port != from.port || target.user != from.user)
            throw UsageError("mv renames on one server: " + to + " is on another");
        return target.path;
    }
    if (!to.empty() && to.front() == '/')
        return to;
    // For "/pub/a.txt" and "b.txt", rfind gives 4, the prefix is "/pub/" and the result
    // "/pub/b.txt". Without a '/' npos + 1 wraps to 0, so the prefix is empty and the name stands
    // alone.
    return oldPath.substr(0, oldPath.rfind('/') + 1) + to;
}

void move(const ManageSettings& settings, const std::string& to)
{
    const std::string from = pathOf(settings.connection.url, settings.connection);
    if (folderPath(from).size() <= 1)
        throw UsageError("the address names nothing to rename: " + settings.connection.url);
    // The trailing '/' has to go before newPath looks for the folder: "/pub/old/" with "new" would
    // otherwise give "/pub/old/new" rather than "/pub/new".
    const std::string oldPath = folderPath(from);
    const std::string target = newPath(oldPath, to, settings.connection);
    // A line break would end the FTP command and start another with the rest of the name. The
    // length 3 is needed because the NUL would otherwise end the set early.
    if (target.empty() || target.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw UsageError("not a new name: " + to);
    FtpBatch batch(settings.connection, "entries", settings.json);
    try {
        FtpSession& session = batch.sessionFor(settings.connection.url);
        if (session.client().Rename(oldPath, target) != 0)
            session.fail("renaming " + printable(oldPath) + " to " + printable(target));
        batch.done(oldPath);
    } catch (const Failure& failure) {
        batch.failed(oldPath, failure);
    }
    batch.finish();
}

// The commands that take one or more addresses and do one thing to each.
struct EachCommand {
    const char* name;
    const char* help;
    const char* noun;
    bool folders;
};
const EachCommand kRemove = {"rm", "Remove remote files (DELE)", "files", false};
const EachCommand kRemoveFolder = {"rmdir", "Remove empty remote folders (RMD)", "folders", true};
const EachCommand kMakeFolder = {"mkdir",
                                 "Make remote folders (MKD); -p also makes the folders above, and takes one "
                                 "that is there",
                                 "folders", true};

// The options write into *settings during parsing, so it must still exist then; callers capture
// the shared pointer in the callback they attach to the returned command, which keeps it alive.
CLI::App* addEach(CLI::App* ftp, const EachCommand& command, const std::shared_ptr<ManageSettings>& settings,
                  const std::string& passwords)
{
    auto* cmd = ftp->add_subcommand(command.name, std::string(command.help) +
                                                      ". Several addresses: one logon per server, a failure does "
                                                      "not stop the others." +
                                                      passwords);
    cmd->add_option("url", settings->addresses, "ftp[s]://[user@]host[:port]/path of each")->required();
    addConnectionOptions(cmd, settings->connection);
    cmd->add_flag("--json", settings->json, kJsonHelp);
    return cmd;
}

} // namespace

void addFtpManageCommands(CLI::App& app)
{
    // addFtpCommands must have run on this app before: CLI11's get_subcommand throws when "ftp" is
    // not registered.
    CLI::App* ftp = app.get_subcommand("ftp");
    const std::string passwords = " The password comes from " + std::string(kPasswordVariable) +
                                  ", ~/.netrc or a prompt on a terminal.";

    auto rm = std::make_shared<ManageSettings>();
    addEach(ftp, kRemove, rm, passwords)->callback([rm] { onEach(*rm, kRemove.noun, false, removeFile); });

    auto rmdir = std::make_shared<ManageSettings>();
    addEach(ftp, kRemoveFolder, rmdir, passwords)->callback([rmdir] {
        onEach(*rmdir, kRemoveFolder.noun, true, removeFolder);
    });

    auto mkdir = std::make_shared<ManageSettings>();
    CLI::App* mkdirCommand = addEach(ftp, kMakeFolder, mkdir, passwords);
    mkdirCommand->add_flag("-p,--parents", mkdir->parents,
                           "Make the folders above as well; one that is there is no error");
    mkdirCommand->callback([mkdir] {
        // Read when the callback runs, after parsing; at registration the flag would still be
        // false.
        const bool parents = mkdir->parents;
        onEach(*mkdir, kMakeFolder.noun, true,
               [parents](FtpSession& session, const std::string& path) { makeFolder(session, path, parents); });
    });

    auto mv = std::make_shared<ManageSettings>();
    auto to = std::make_shared<std::string>();
    auto* mvCommand = ftp->add_subcommand(
        "mv", "Rename or move a remote file or folder (RNFR, RNTO). NEW is a name in the same folder, a path from "
              "the top (/...), a path relative to the folder, or an address on the same server." +
                  passwords);
    mvCommand->add_option("url", mv->connection.url, "ftp[s]://[user@]host[:port]/path to rename")->required();
    mvCommand->add_option("new", *to, "The new name or path")->required();
    addConnectionOptions(mvCommand, mv->connection);
    mvCommand->add_flag("--json", mv->json, kJsonHelp);
    mvCommand->callback([mv, to] { move(*mv, *to); });
}

} // namespace tarntool
