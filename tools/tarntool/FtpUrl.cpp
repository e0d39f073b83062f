// tarntool: parsing ftp:// addresses.
#include "FtpUrl.h"

#include "Commands.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace tarntool {
namespace {

const char* const kScheme = "ftp";
const char* const kAddressSchemes[] = {"ftp://", "ftps://"};
const char* const kSchemeSeparator = "://";
const char* const kPasswordRefused =
    "passwords are not taken from the command line; use TARN_FTP_PASSWORD, ~/.netrc or the prompt";
const char* const kHiddenPassword = "****";
// What makes the last element of a path a glob, and what the glob's syntax
// gives a meaning of its own, which an escaped character must not take.
const char* const kGlobMarks = "*?[";
const char* const kGlobSyntax = "*?[]\\";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text with its %-escapes decoded; a decoded character of protect gets a
// backslash in front (a glob's escape).
std::string percentDecoded(const std::string& text, const std::string& address, const char* protect = "")
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            throw UsageError("bad %-escape in " + address);
        const char c = static_cast<char>(high * 16 + low);
        if (c != '\0' && std::strchr(protect, c) != nullptr)
            out += '\\';
        out += c;
        i += 2;
    }
    if (out.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw UsageError("a line break or NUL in " + address);
    return out;
}

unsigned short portNumber(const std::string& text, const std::string& address)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // strtol would accept leading blanks and a sign, so the first character must be a digit. Port
    // 0 is refused, which leaves 0 free to mean that no port was given.
    if (text.empty() || *end != '\0' || n < 1 || n > 65535 || !std::isdigit(static_cast<unsigned char>(text[0])))
        throw UsageError("not a port number: " + text + " in " + address);
    return static_cast<unsigned short>(n);
}

// The address as messages show it: a password in it (user:password@) reads
// ****, so that an error does not put it on the screen or into a log.
std::string shown(const std::string& text)
{
    const std::size_t separator = text.find(kSchemeSeparator);
    const std::size_t start = separator == std::string::npos ? 0 : separator + 3;
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::size_t at = text.rfind('@', end);
    if (at == std::string::npos || at < start || at >= end)
        return text;
    const std::size_t colon = text.find(':', start);
    if (colon >= at)
        return text;
    return text.substr(0, colon + 1) + kHiddenPassword + text.substr(at);
}

bool startsWithScheme(const std::string& text, const std::string& address, std::size_t& rest)
{
    const std::size_t separator = text.find(kSchemeSeparator);
    if (separator == std::string::npos)
        return false;
    const std::string scheme = text.substr(0, separator);
    std::string lower;
    for (const char c : scheme)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != kScheme)
        throw UsageError("not an ftp:// address: " + address);
    rest = separator + 3;
    return true;
}

} // namespace

FtpUrl parseUrl(const std::string& text)
{
    const std::string address = shown(text);
    std::size_t start = 0;
    startsWithScheme(text, address, start);
    const std::string rest = text.substr(start);
    const std::size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    FtpUrl url;
    if (slash != std::string::npos) {
        url.path = percentDecoded(rest.substr(slash), address);
        const std::string last = rest.substr(rest.rfind('/') + 1);
        if (last.find_first_of(kGlobMarks) != std::string::npos)
            url.pattern = percentDecoded(last, address, kGlobSyntax);
    }

    std::string hostPort = authority;
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string user = authority.substr(0, at);
        if (user.find(':') != std::string::npos)
            throw UsageError(kPasswordRefused);
        url.user = percentDecoded(user, address);
        hostPort = authority.substr(at + 1);
    }
    std::string portText;
    bool portGiven = false;
    if (!hostPort.empty() && hostPort[0] == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos)
            throw UsageError("no closing ] in " + address);
        url.host = hostPort.substr(1, close - 1);
        const std::string after = hostPort.substr(close + 1);
        if (!after.empty() && after[0] != ':')
            throw UsageError("unexpected text after ] in " + address);
        portGiven = !after.empty();
        portText = portGiven ? after.substr(1) : std::string();
    } else {
        const std::size_t colon = hostPort.find(':');
        url.host = hostPort.substr(0, colon);
        portGiven = colon != std::string::npos;
        portText = portGiven ? hostPort.substr(colon + 1) : std::string();
    }
    if (portGiven)
        url.port = portNumber(portText, address);
    if (url.host.empty())
        throw UsageError("no host in " + address);
    return url;
}

bool hasFtpScheme(const std::string& text)
{
    for (const char* scheme : kAddressSchemes) {
        const std::size_t n = std::strlen(scheme);
        if (text.size() >= n && std::equal(scheme, scheme + n, text.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            }))
            return true;
    }
    return false;
}

} // namespace tarntool
