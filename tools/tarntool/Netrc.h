// tarntool: the entries of a netrc file (machine, default, login, password;
// comments, quoted values and macdef blocks as ftp(1) and curl read them).
#pragma once

#include <string>
#include <vector>

namespace tarntool {

class Netrc
{
public:
    struct Entry {
        std::string machine; // empty for the default entry
        bool isDefault = false;
        std::string login;
        bool hasLogin = false;
        std::string password;
        bool hasPassword = false;
    };

    // Parses the text of a netrc file; what it cannot read is skipped.
    explicit Netrc(const std::string& text);

    // The entry for the host and user: the first machine entry of the host
    // (names compared ignoring case) whose login is the user or that names none,
    // else the default entry on the same terms; null when none fits. An empty
    // user takes the first entry of the host whatever its login.
    const Entry* find(const std::string& host, const std::string& user) const;

    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

} // namespace tarntool
