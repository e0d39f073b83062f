// tarntool: the address of an FTP server and a path on it.
#pragma once

#include <string>

namespace tarntool {

struct FtpUrl {
    std::string user;        // percent-decoded; empty when none is given
    std::string host;        // an IPv6 literal without its brackets
    unsigned short port = 0; // 0: none given
    std::string path;        // percent-decoded, from the "/" after the authority on; empty when none
    // The path's last element as a glob (see nsFTP::CGlob) when the address
    // writes a '*', '?' or '[' there itself; empty otherwise. A character
    // written as its %-escape (%2A, %3F, %5B) stands for itself, so that a
    // file of such a name can still be named.
    std::string pattern;
};

// ftp://[user@]host[:port][/path], the scheme in any case or left out;
// [::1] for an IPv6 host. Throws UsageError for another scheme, a password in
// the address, a bad port or escape, and for a user or path that would hold a
// line break or NUL once decoded.
FtpUrl parseUrl(const std::string& text);

// Whether the text begins with ftp:// or ftps:// (in any case): an address,
// where a command takes either an address or a local name.
bool hasFtpScheme(const std::string& text);

} // namespace tarntool
