// tarntool ftp: finding the password for a logon.
#include "FtpLogon.h"

#include "Commands.h"
#include "Netrc.h"

#include <tarntools/ftp/FTPOneCall.h>

#include "platform/Console.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tarntool {

const char* const kPasswordVariable = "TARN_FTP_PASSWORD";

namespace {

const char* const kAnonymous = "anonymous";
const char* const kHomeNetrc = "/.netrc";

// The user's home folder: HOME when set (what POSIX shells and MSYS give),
// else USERPROFILE, else HOMEDRIVE and HOMEPATH (what Windows sets); empty
// when none of them names one.
std::string homeFolder()
{
    for (const char* name : {"HOME", "USERPROFILE"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            return value;
    const char* drive = std::getenv("HOMEDRIVE");
    const char* path = std::getenv("HOMEPATH");
    if (drive != nullptr && path != nullptr && *path != '\0')
        return std::string(drive) + path;
    return std::string();
}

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
    if (const char* fromEnvironment = std::getenv(kPasswordVariable)) {
        result.password = fromEnvironment;
        havePassword = true;
    }

    std::string path = netrcFile;
    if (path.empty()) {
        const std::string home = homeFolder();
        if (!home.empty())
            path = home + kHomeNetrc;
    }
    std::string text;
    const bool readable = !path.empty() && readWhole(path, text);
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
