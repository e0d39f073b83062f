// tarntool ftp: finding the password for a logon.
#include "FtpLogon.h"

#include "Commands.h"
#include "Netrc.h"

#include <tarntools/ftp/FTPOneCall.h>

#include "platform/Console.h"
#include "platform/CrashDumps.h"
#include "platform/ToolFiles.h"
#include "platform/ToolProcess.h"

namespace tarntool {

const char* const kPasswordVariable = "TARN_FTP_PASSWORD";

namespace {

const char* const kAnonymous = "anonymous";
// A netrc holds a few lines per server; a larger file is not one.
constexpr std::size_t kMaxNetrcBytes = 1u << 20;

using tarntools::platform::PrivateFile;

// The netrc file's text; false when there is no file to read. A file that is
// there but may not be used (not a regular file, another user's, open to
// others, too large) is refused with the reason.
bool readNetrc(const std::string& path, std::string& text)
{
    switch (tarntools::platform::readPrivateFile(path, kMaxNetrcBytes, text)) {
    case PrivateFile::read: return true;
    case PrivateFile::cannotOpen: return false;
    case PrivateFile::notRegular: throw Failure(path + " is not a regular file; refused as a netrc file");
    case PrivateFile::notOwn: throw Failure(path + " belongs to another user; refused as a netrc file");
    case PrivateFile::othersMayAccess:
        throw Failure(path + " holds passwords and others have access to it; refused (chmod 600 " + path +
                      " to use it)");
    case PrivateFile::tooLarge:
        throw Failure(path + " is larger than " + std::to_string(kMaxNetrcBytes >> 20) +
                      " MiB; refused as a netrc file");
    }
    return false;
}

} // namespace

FtpCredentials credentialsFor(const FtpUrl& url, const std::string& netrcFile)
{
    // From here on the process holds a password (the environment's, the
    // netrc's or the prompt's) until it ends: no crash may write it out.
    tarntools::platform::keepMemoryOutOfDumps();
    FtpCredentials result;
    result.user = url.user;
    // As UTF-8 on both systems, as the prompt and the netrc file give it.
    bool havePassword = tarntools::platform::environmentVariable(kPasswordVariable, result.password);

    // The file named must be readable; of the user's own, the first that is
    // there. Either must be private.
    std::string path;
    std::string text;
    if (!netrcFile.empty()) {
        if (!readNetrc(netrcFile, text))
            throw Failure("cannot read the netrc file " + netrcFile);
        path = netrcFile;
    } else {
        for (const std::string& candidate : Netrc::userFiles()) {
            if (readNetrc(candidate, text)) {
                path = candidate;
                break;
            }
        }
    }
    if (!path.empty()) {
        const Netrc netrc(text);
        if (const Netrc::Entry* entry = netrc.find(url.host, url.user)) {
            if (result.user.empty() && entry->hasLogin)
                result.user = entry->login;
            if (!havePassword && entry->hasPassword) {
                result.password = entry->password;
                havePassword = true;
            }
        }
    }
    if (result.user.empty())
        result.user = kAnonymous;
    if (havePassword)
        return result;
    if (result.user == kAnonymous) {
        result.password = nsFTP::AnonymousPassword();
    } else if (tarntools::platform::isTerminal(tarntools::platform::StandardStream::input)) {
        if (!tarntools::platform::readHiddenLine("Password for " + result.user + "@" + url.host + ": ",
                                                 result.password))
            throw Failure("no password was entered");
    } else {
        // An empty password would only be refused by the server, after the
        // connection; the user learns the real cause at once.
        throw Failure("no password for " + result.user + "@" + url.host + ": none in " + kPasswordVariable + " or " +
                      (netrcFile.empty() ? std::string("~/.netrc") : netrcFile) + ", and no terminal to ask on");
    }
    return result;
}

// The empty file name selects the user's own netrc files. All steps of credentialsFor apply, so
// this call can prompt on a terminal and can throw Failure.
std::string ftpPassword(const std::string& host, const std::string& user)
{
    FtpUrl url;
    url.host = host;
    url.user = user;
    return credentialsFor(url, std::string()).password;
}

} // namespace tarntool
