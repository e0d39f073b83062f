// tarntool ftp: the sessions and outcomes of a command over several entries.
#include "FtpBatch.h"

#include "Output.h"
#include "ServerText.h"

#include "platform/Console.h"

#include <filesystem>

namespace tarntool {
namespace {

// Runs a command's entries over one session per server and turns their results into one outcome.
// The caller asks sessionFor for a session before an entry's transfer, then reports the entry
// through done, failed or notStarted, and calls finish last, since that logs out and throws the
// combined Failure. Sessions and logon failures sit in a map keyed by the address without its
// path. The two folder helpers keep no state of their own.
const char* const kSchemeSeparator = "://";
const char* const kInterruptedText = "interrupted by Ctrl-C";
const char* const kMaxTimeText = "--max-time ran out";

// The address up to its path: the scheme, user, host and port that one
// session serves.
std::string serverOf(const std::string& address)
{
    const std::size_t separator = address.find(kSchemeSeparator);
    const std::size_t start = separator == std::string::npos ? 0 : separator + 3;
    return address.substr(0, address.find('/', start));
}

} // namespace

// Only a reference to base is kept, so the caller's options must outlive the batch.
FtpBatch::FtpBatch(const ConnectionOptions& base, const std::string& noun, bool json)
    : base_(base), noun_(noun), json_(json)
{}

FtpSession& FtpBatch::sessionFor(const std::string& address)
{
    Server& server = servers_[serverOf(address)];
    if (server.logonFailure)
        throw *server.logonFailure;
    if (!server.session) {
        server.options = std::make_unique<ConnectionOptions>(base_);
        server.options->url = address;
        server.session = std::make_unique<FtpSession>(*server.options);
        if (json_)
            server.session->watch().useJsonEvents(false);
    }
    if (!server.session->client().IsConnected()) {
        try {
            // The logon info is kept before it is used, so a reconnect sends the same one. A
            // failure here, at a reconnect too, is final for this server.
            if (!server.logon)
                server.logon = std::make_unique<nsFTP::CLogonInfo>(server.session->logonInfo());
            server.session->logon(*server.logon);
        } catch (const Failure& failure) {
            server.logonFailure = std::make_unique<Failure>(failure);
            throw;
        }
    }
    return *server.session;
}

bool FtpBatch::stopped() const
{
    if (tarntools::platform::interruptRequested())
        return true;
    // One stopped session ends the run for all servers.
    for (const auto& entry : servers_)
        if (entry.second.session && entry.second.session->stopped())
            return true;
    return false;
}

void FtpBatch::entry(const std::string& name, const Failure* failure)
{
    if (failure == nullptr)
        ++done_;
    else
        failures_.push_back(Outcome{name, failure->what(), failure->code});
    if (!json_)
        return;
    std::string line = "{\"event\": \"" + std::string(failure ? "failed" : "done") +
                       "\", \"name\": " + jsonString(name);
    if (failure != nullptr)
        line += ", \"exit\": " + std::to_string(failure->code) + ", \"message\": " + jsonString(failure->what());
    writeOutput(line + "}\n");
}

void FtpBatch::done(const std::string& name)
{
    entry(name, nullptr);
}

void FtpBatch::failed(const std::string& name, const Failure& failure)
{
    entry(name, &failure);
}

void FtpBatch::notStarted(const std::string& name)
{
    const bool interrupted = tarntools::platform::interruptRequested();
    // Going through failed counts the entry in the total and the exit code.
    failed(name, Failure(printable(name) + " not started: " + (interrupted ? kInterruptedText : kMaxTimeText),
                         interrupted ? kInterrupted : kTimedOut));
}

void FtpBatch::finish()
{
    for (auto& entry : servers_)
        if (entry.second.session && entry.second.session->client().IsConnected())
            entry.second.session->client().Logout();
    const std::size_t all = done_ + failures_.size();
    if (json_)
        writeOutput("{\"event\": \"summary\", \"entries\": " + std::to_string(all) + ", \"done\": " +
                    std::to_string(done_) + ", \"failed\": " + std::to_string(failures_.size()) + "}\n");
    finishOutput();
    if (failures_.empty())
        return;
    if (all == 1)
        throw Failure(failures_.front().message, failures_.front().code);
    std::string summary = std::to_string(failures_.size()) + " of " + std::to_string(all) + " " + noun_ + " failed:";
    // Three failures with one code and nothing done keep that code; with two entries done as well
    // they give kPartlyDone. An interrupt overrides both.
    ExitCode code = failures_.front().code;
    for (const Outcome& outcome : failures_) {
        summary += "\n  " + outcome.message;
        if (outcome.code != code)
            code = kPartlyDone;
    }
    if (tarntools::platform::interruptRequested())
        code = kInterrupted;
    else if (done_ > 0)
        code = kPartlyDone;
    throw Failure(summary, code);
}

bool makeRemoteFolders(FtpSession& session, const std::string& path, std::string& cause)
{
    nsFTP::CFTPClient& client = session.client();
    std::string prefix = path.compare(0, 1, "/") == 0 ? "/" : "";
    // Holds the result of the latest MKD only, as a refused parent may simply exist. For /a//b the
    // calls are /a and /a/b, the empty element being skipped.
    int last = 0;
    for (std::size_t from = 0; from < path.size();) {
        std::size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > from) {
            prefix += path.substr(from, slash - from);
            last = client.MakeDirectory(prefix);
            if (last != 0)
                cause = session.cause();
            prefix += '/';
        }
        from = slash + 1;
    }
    // A refused MKD of a folder that is there already is what mkdir -p takes.
    if (last == 0)
        return true;
    std::string folder = prefix.size() > 1 ? prefix.substr(0, prefix.size() - 1) : prefix;
    // Success also moves the session's working directory to this folder.
    return client.ChangeWorkingDirectory(folder) == 0;
}

void makeFolderOf(const std::string& local)
{
    const std::filesystem::path folder = localPath(local).parent_path();
    std::error_code error;
    // A bare file name has no parent path and needs no folder.
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw Failure("cannot create " + utf8Name(folder) + ": " + systemErrorText(error), kLocalFileError);
}

} // namespace tarntool
