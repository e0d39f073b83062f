// tarntool ftp get / put of several files. Every name a server's listing
// gives is checked before it becomes a local name, and the files go through
// the same part files as a download of one file.
#include "FtpSeveralFiles.h"

#include "Commands.h"
#include "FtpBatch.h"
#include "FtpTransferCommands.h"
#include "FtpUrl.h"
#include "LocalTarget.h"
#include "Output.h"
#include "ServerText.h"

#include <tarntools/files/RemoteName.h>
#include <tarntools/ftp/Glob.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace tarntool {
namespace {

namespace fs = std::filesystem;
using tarnsdll::NameFault;
using tarnsdll::RemoteName;

const char* const kStandardStream = "-";

// The path of the address, the scheme's TLS taken into account as a session
// takes it.
FtpUrl urlOf(const std::string& address, const ConnectionOptions& options)
{
    TlsOptions tls = options.tls;
    return parseUrl(takeTlsScheme(address, tls));
}

std::string lastElement(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// The local names taken so far, so that two files of one name (from two
// folders) do not land on each other: on Windows regardless of case.
class TakenNames
{
public:
    // False when the name was taken already.
    bool take(const std::string& name)
    {
        std::string key = name;
        if (RemoteName::WindowsRules(tarnsdll::NameRules::Native))
            std::transform(key.begin(), key.end(), key.begin(),
                           [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        return names_.insert(key).second;
    }

private:
    std::set<std::string> names_;
};

// One download into the folder; its outcome goes into the batch.
void fetchInto(FtpBatch& batch, const std::string& address, const std::string& remote, const std::string& name,
               const fs::path& folder, TakenNames& taken)
{
    if (batch.stopped()) {
        batch.notStarted(remote);
        return;
    }
    try {
        const NameFault fault = RemoteName::CheckName(name);
        if (fault != NameFault::None)
            throw Failure("refused " + printable(remote) + ": " + RemoteName::Describe(fault), kRemoteRefused);
        if (!taken.take(name))
            throw Failure("refused " + printable(remote) + ": a file of that name came from another address",
                          kLocalFileError);
        FtpSession& session = batch.sessionFor(address);
        download(session, remote, localTarget(utf8Name(folder / localPath(name))), false);
        batch.done(remote);
    } catch (const Failure& failure) {
        batch.failed(remote, failure);
    }
}

// The files of the folder whose names match the glob, as the server lists
// them (MLSD where offered, else LIST); folders are left out.
std::vector<std::string> matchingFiles(FtpSession& session, const std::string& folder, const nsFTP::CGlob& glob)
{
    std::vector<std::string> names;
    const nsFTP::TRecordSink take = [&](const nsFTP::CFTPFileStatus& record) {
        const std::string& name = record.Name();
        if (name != "." && name != ".." && record.IsRetrPossible() && glob.Matches(name))
            names.push_back(name);
        return true;
    };
    const std::string listed = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    if (!session.client().ListMachineReadable(listed, take, session.passive()))
        session.fail("listing of " + printable(listed));
    return names;
}

// The local folder of a download of several files: made with --create-dirs,
// refused when it is missing or not a folder.
fs::path downloadFolder(const std::string& folder, bool create)
{
    fs::path path = localPath(folder.empty() ? std::string(".") : folder);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status))
        return path;
    if (fs::exists(status))
        throw Failure("cannot write into " + folder + ": it is not a folder (several files go into a folder)",
                      kLocalFileError);
    if (!create)
        throw Failure("cannot write into " + folder + ": the folder does not exist (--create-dirs makes it)",
                      kLocalFileError);
    fs::create_directories(path, error);
    if (error)
        throw Failure("cannot create " + folder + ": " + systemErrorText(error), kLocalFileError);
    return path;
}

} // namespace

void getSeveral(const ConnectionOptions& options, const std::vector<std::string>& addresses, const std::string& folder,
                bool json)
{
    if (folder == kStandardStream)
        throw UsageError("several files cannot go to standard output: name a folder");
    std::vector<FtpUrl> urls;
    for (const std::string& address : addresses) {
        urls.push_back(urlOf(address, options));
        if (urls.back().path.empty() || urls.back().path.back() == '/')
            throw UsageError("the address names no file: " + address);
    }
    const fs::path top = downloadFolder(folder, options.createDirs);

    FtpBatch batch(options, "files", json);
    TakenNames taken;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::string& path = urls[i].path;
        if (urls[i].pattern.empty()) {
            fetchInto(batch, addresses[i], path, lastElement(path), top, taken);
            continue;
        }
        if (batch.stopped()) {
            batch.notStarted(path);
            continue;
        }
        const std::string remoteFolder = path.substr(0, path.rfind('/') + 1);
        std::vector<std::string> names;
        try {
            names = matchingFiles(batch.sessionFor(addresses[i]), remoteFolder, nsFTP::CGlob(urls[i].pattern));
            if (names.empty())
                throw Failure("no file in " + printable(remoteFolder) + " matches " + printable(urls[i].pattern),
                              kRemoteRefused);
        } catch (const Failure& failure) {
            batch.failed(path, failure);
            continue;
        }
        for (const std::string& name : names)
            fetchInto(batch, addresses[i], remoteFolder + name, name, top, taken);
    }
    batch.finish();
}

void putSeveral(const ConnectionOptions& options, const std::vector<std::string>& files, const std::string& address,
                bool json)
{
    const std::string folder = urlOf(address, options).path;
    if (folder.empty() || folder.back() != '/')
        throw UsageError("several files go into a remote folder: end the address with /: " + address);
    for (const std::string& file : files)
        if (file == kStandardStream)
            throw UsageError("- (standard input) is one file: it cannot be one of several");

    FtpBatch batch(options, "files", json);
    TakenNames taken;
    bool folderMade = !options.createDirs;
    for (const std::string& file : files) {
        const std::string name = utf8Name(localPath(file).filename());
        const std::string remote = folder + name;
        if (batch.stopped()) {
            batch.notStarted(file);
            continue;
        }
        try {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(localPath(file), error);
            if (error || !fs::is_regular_file(localPath(file), error))
                throw Failure("cannot read " + file + ": not a regular file", kLocalFileError);
            if (!taken.take(name))
                throw Failure("upload of " + file + " refused: another file of the name " + name + " went to " +
                                  printable(folder),
                              kLocalFileError);
            FtpSession& session = batch.sessionFor(address);
            std::string cause;
            if (!folderMade && !makeRemoteFolders(session, folder, cause))
                throw Failure("cannot make the folder " + printable(folder) + ": " + cause, kRemoteRefused);
            folderMade = true;
            upload(session, file, static_cast<long long>(size), remote, false);
            batch.done(file);
        } catch (const Failure& failure) {
            batch.failed(file, failure);
        }
    }
    batch.finish();
}

} // namespace tarntool
