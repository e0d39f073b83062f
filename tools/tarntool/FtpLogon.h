// tarntool ftp: who logs on, with which password.
#pragma once

#include "FtpUrl.h"

#include <string>

namespace tarntool {

extern const char* const kPasswordVariable; // TARN_FTP_PASSWORD

struct FtpCredentials {
    std::string user;
    std::string password;
};

// The user of the address (else the login of the netrc entry, else
// "anonymous") and the password: TARN_FTP_PASSWORD, then the netrc file
// (netrcFile, or ~/.netrc when empty), then a prompt without echo when standard
// input is a terminal. The anonymous user without a password gets the
// library's anonymous password setting. Throws Failure for a netrc whose
// password others could read, for a named netrc file that cannot be read, and
// for a named user without a password when there is no terminal to ask on.
FtpCredentials credentialsFor(const FtpUrl& url, const std::string& netrcFile);

// The password of this user on this host, found as credentialsFor finds it
// with ~/.netrc.
std::string ftpPassword(const std::string& host, const std::string& user);

// The password of this user on this host: TARN_FTP_PASSWORD when it is set,
// else the one of ~/.netrc.
std::string ftpPassword(const std::string& host, const std::string& user);

} // namespace tarntool
