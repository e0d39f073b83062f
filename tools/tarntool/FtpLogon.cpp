// tarntool ftp: finding the password for a logon.
#include "FtpLogon.h"

#include "Commands.h"
#include "Netrc.h"

#include <tarntools/ftp/FTPOneCall.h>

#include "platform/Console.h"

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
    bool havePassword = false;
    // As UTF-8 on both systems, as the prompt and the netrc file give it.
    if (tarntools::platform::environmentVariable(kPasswordVariable, result.password))
        havePassword = true;

    std::string path = netrcFile;
    std::string text;
    bool readable = !path.empty() && readWhole(path, text);
    if (netrcFile.empty()) {
        for (const std::string& candidate : Netrc::userFiles()) {
            readable = readWhole(candidate, text);
            if (readable) {
                path = candidate;
                break;
            }
        }
    }
    if (!netrcFile.empty() && !readable)
        throw Failure("cannot read the netrc file " + netrcFile);
    if (readable) {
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
