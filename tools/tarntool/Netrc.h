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

    // The netrc files that count when no file is named, in the order they are
    // looked for; the first that can be read is the user's. They lie in the
    // home folder: HOME when set (what POSIX shells and MSYS give), else
    // USERPROFILE, else HOMEDRIVE and HOMEPATH (what Windows sets); an empty
    // variable names no folder. Their names are the system's (".netrc"; on
    // Windows then "_netrc", as curl looks for them), joined to the folder with
    // the system's separator. Empty when no variable names a home folder.
    static std::vector<std::string> userFiles();

private:
    std::vector<Entry> entries_;
};

} // namespace tarntool
