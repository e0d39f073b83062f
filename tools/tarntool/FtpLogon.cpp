// tarntool ftp: finding the password for a logon.
#include "FtpLogon.h"

#include "Commands.h"
#include "Netrc.h"

#include <tarntools/ftp/FTPOneCall.h>

#include "platform/Console.h"
#include "platform/ToolFiles.h"
#include "platform/ToolProcess.h"

#include <fstream>
#include <sstream>

namespace tarntool {

const char* const kPasswordVariable = "TARN_FTP_PASSWORD";

namespace {

const char* const kAnonymous = "anonymous";

bool readWhole(const std::string& path, std::string& text)
{
    std::ifstream in(localPath(path), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

} // namespace

FtpCredentials credentialsFor(const FtpUrl& url, const std::string& netrcFile)
{
    FtpCredentials result;
    result.user = url.user;
    // As UTF-8 on both systems, as the prompt and the netrc file give it.
    bool havePassword = tarntools::platform::environmentVariable(kPasswordVariable, result.password);

    // The file named must be readable; of the user's own, the first that is.
    std::string path;
    std::string text;
    if (!netrcFile.empty()) {
        if (!readWhole(netrcFile, text))
            throw Failure("cannot read the netrc file " + netrcFile);
        path = netrcFile;
    } else {
        for (const std::string& candidate : Netrc::userFiles()) {
            if (readWhole(candidate, text)) {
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
                if (tarntools::platform::othersMayRead(path))
                    throw Failure(path + " holds a password and others can read it; refused (chmod 600 " + path +
                                  " to use it)");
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

std::string ftpPassword(const std::string& host, const std::string& user)
{
    FtpUrl url;
    url.host = host;
    url.user = user;
    return credentialsFor(url, std::string()).password;
}

} // namespace tarntool
