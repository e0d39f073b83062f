// tarntool ftp: a command over several files or folders (get and put of
// several files, rm, mkdir, rmdir): one logged-on session per server, shared
// by all of its files, and the record of how each went, which ends the run
// with a summary of the failures and the exit code.
#pragma once

#include "Commands.h"
#include "FtpSession.h"

#include <tarntools/ftp/LogonInfo.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarntool {

class FtpBatch
{
public:
    // base: the options of every session (each takes its server's address).
    // noun: what the run handles, plural ("files"), for the summary. json:
    // a JSON object per entry and one for the summary on standard output.
    FtpBatch(const ConnectionOptions& base, const std::string& noun, bool json);
    FtpBatch(const FtpBatch&) = delete;
    FtpBatch& operator=(const FtpBatch&) = delete;

    // The logged-on session for the address's server (scheme, user, host and
    // port), logged on at its first use and again after a lost connection.
    // Throws Failure when the logon fails, and again, without another try,
    // for every later entry of that server.
    FtpSession& sessionFor(const std::string& address);

    // Whether Ctrl-C or --max-time has ended the run: no further entry starts.
    bool stopped() const;

    // The entry (as the user or the server named it) is done, or failed.
    void done(const std::string& name);
    void failed(const std::string& name, const Failure& failure);
    // An entry that did not start because the run had stopped.
    void notStarted(const std::string& name);

    // Logs out of every session and ends the run: nothing when every entry
    // was done; otherwise Failure with the summary ("2 of 5 files failed:"
    // and a line for each; one entry's own message when there was only one)
    // and the exit code: 130 after Ctrl-C, 10 (partly
    // done) when some entries were done or the failures differ in cause, else
    // the one cause's code.
    void finish();

private:
    struct Server {
        std::unique_ptr<ConnectionOptions> options;
        std::unique_ptr<FtpSession> session;
        // What the first logon sent (a typed password is asked once), for
        // every logon again after a lost connection.
        std::unique_ptr<nsFTP::CLogonInfo> logon;
        std::unique_ptr<Failure> logonFailure;
    };
    struct Outcome {
        std::string name;
        std::string message;
        ExitCode code;
    };

    void entry(const std::string& name, const Failure* failure);

    const ConnectionOptions& base_;
    const std::string noun_;
    const bool json_;
    std::map<std::string, Server> servers_;
    std::size_t done_ = 0;
    std::vector<Outcome> failures_;
};

// Makes every folder of the remote path that is not there (MKD of each
// element from the top, as mkdir -p does). True when the whole path is a
// folder afterwards; otherwise false and why the last MKD failed in cause.
bool makeRemoteFolders(FtpSession& session, const std::string& path, std::string& cause);

// Makes the local folders that the file's name needs (--create-dirs of get).
// Throws Failure when one cannot be made.
void makeFolderOf(const std::string& local);

} // namespace tarntool
