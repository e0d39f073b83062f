// tarntool: reading netrc files.
#include "Netrc.h"

#include "platform/ToolFiles.h"
#include "platform/ToolProcess.h"

#include <cctype>
#include <filesystem>

namespace tarntool {
namespace {

// Turns the text of a netrc file into a list of entries and answers which entry serves a host and
// user. The constructor pulls words one at a time from a small tokenizer and attaches each login
// or password to the entry opened last, so the order of words in the file decides where a value
// lands. Lookup then scans the finished list in file order. Separately, the candidate file paths
// are built from the home folder found in the environment.
const char* const kMachine = "machine";
const char* const kDefault = "default";
const char* const kLogin = "login";
const char* const kPassword = "password";
const char* const kMacdef = "macdef";

// Splits the text into words: blanks separate them, "..." quotes one (a
// backslash escapes the next character), # starts a comment to the end of the line and a
// macdef's body (up to an empty line) is skipped.
class Words
{
public:
    // Keeps a reference, not a copy, so the text must outlive this object.
    explicit Words(const std::string& text) : text_(text) {}

    bool next(std::string& word)
    {
        word.clear();
        for (;;) {
            while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
            if (pos_ >= text_.size())
                return false;
            // A # counts only where a word would start: in ab#c it stays part of the word.
            if (text_[pos_] != '#')
                break;
            while (pos_ < text_.size() && text_[pos_] != '\n')
                ++pos_;
        }
        if (text_[pos_] == '"') {
            for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
                // A backslash that is the very last character has nothing to escape and is kept as
                // itself.
                if (text_[pos_] == '\\' && pos_ + 1 < text_.size())
                    ++pos_;
                word += text_[pos_];
            }
            // Steps over the closing quote. Without one, pos_ ends one past the size, which the >=
            // test in the next call still takes as the end.
            ++pos_;
            return true;
        }
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])))
            word += text_[pos_++];
        return true;
    }

    // Skips the rest of the line and every line up to the next empty one.
    void skipMacro()
    {
        const std::size_t end = text_.find("\n\n", pos_);
        pos_ = end == std::string::npos ? text_.size() : end + 2;
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

const char* const kHomeVariables[] = {"HOME", "USERPROFILE"};
const char* const kHomeDriveVariable = "HOMEDRIVE";
const char* const kHomePathVariable = "HOMEPATH";

std::string homeFolder()
{
    namespace platform = tarntools::platform;
    std::string value;
    for (const char* name : kHomeVariables)
        if (platform::environmentVariable(name, value) && !value.empty())
            return value;
    std::string drive, path;
    if (platform::environmentVariable(kHomeDriveVariable, drive) &&
        platform::environmentVariable(kHomePathVariable, path) && !path.empty())
        return drive + path;
    return std::string();
}

bool sameHost(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter because std::tolower is undefined for negative char values.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

Netrc::Netrc(const std::string& text)
{
    Words words(text);
    std::string word;
    Entry* current = nullptr;
    while (words.next(word)) {
        if (word == kMachine || word == kDefault) {
            entries_.emplace_back();
            // Growing the vector may move the entries, so the pointer is taken afresh after each
            // emplace_back.
            current = &entries_.back();
            current->isDefault = word == kDefault;
            if (!current->isDefault && !words.next(current->machine))
                break;
        } else if (word == kMacdef) {
            // Reads the macro's name first, so that the skip starts behind it.
            words.next(word);
            words.skipMacro();
        } else {
            // An unknown keyword also consumes the word after it, which keeps that value from
            // being read as a keyword.
            std::string value;
            if (!words.next(value))
                break;
            // A pair before the first machine or default belongs to no entry and is dropped.
            if (current == nullptr)
                continue;
            if (word == kLogin) {
                current->login = value;
                current->hasLogin = true;
            } else if (word == kPassword) {
                current->password = value;
                current->hasPassword = true;
            }
        }
    }
}

std::vector<std::string> Netrc::userFiles()
{
    const std::string home = homeFolder();
    std::vector<std::string> files;
    if (home.empty())
        return files;
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    for (const std::string& name : tarntools::platform::netrcNames())
        files.push_back(home + separator + name);
    return files;
}

const Netrc::Entry* Netrc::find(const std::string& host, const std::string& user) const
{
    const auto fits = [&user](const Entry& e) { return user.empty() || !e.hasLogin || e.login == user; };
    for (const Entry& e : entries_)
        if (!e.isDefault && sameHost(e.machine, host) && fits(e))
            return &e;
    // A second pass, so a default entry yields to a fitting machine entry even when it stands
    // earlier in the file.
    for (const Entry& e : entries_)
        if (e.isDefault && fits(e))
            return &e;
    return nullptr;
}

} // namespace tarntool
