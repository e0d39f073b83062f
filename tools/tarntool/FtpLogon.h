// tarntool ftp: the server address and credentials shared by the ftp commands.
#pragma once

#include <string>

namespace tarntool {

struct FtpUrl {
    std::string user;
    std::string host;
    unsigned short port = 0;   // 0: none given
    std::string path;          // from the "/" after the authority on; empty when none
};

// ftp://[user@]host[:port][/path]; the scheme may be left out. A password in
// the address is refused (UsageError).
FtpUrl parseUrl(std::string text);

// The password of ~/.netrc for this host and user: the first "machine" entry
// of the host whose login matches (or has none), else the "default" entry.
std::string netrcPassword(const std::string& host, const std::string& user);

// The password of this user on this host: TARN_FTP_PASSWORD when it is set,
// else the one of ~/.netrc.
std::string ftpPassword(const std::string& host, const std::string& user);

} // namespace tarntool
