// tarntool: the configuration file, defaults for any long option of the
// commands, as curl reads its .curlrc. One setting a line:
//
//     # a comment
//     timeout = 10
//     tls
//     --tls-ca "/etc/ssl/site ca.pem"
//
// the option's long name (the leading -- may be left out), then its value
// after blanks, '=' or ':' (in double quotes, with \" and \\, when it holds
// blanks at its ends); a flag stands alone or takes true or false. A setting
// counts for the command being run when it has that option and the command
// line does not give it (nor an option it excludes). A name that no command
// has, and any password, are refused.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace tarntool {

class ConfigFile
{
public:
    // Options of the tool itself, read before the command line is parsed.
    static constexpr const char* kConfigOption = "--config";
    static constexpr const char* kNoConfigOption = "--no-config";
    // A configuration file is at most this large.
    static constexpr std::size_t kMostBytes = 64u << 10;

    // Adds --config FILE and --no-config to the application (the words are
    // taken before the parse, by the constructor).
    static void addOptions(CLI::App& app);

    // The command line (program name first) with the settings of the file
    // that --config names, else of the user's configuration file when it
    // exists, put in after the command's name. Throws Failure for a file that
    // cannot be read, is no regular file or is too large, UsageError for a
    // line that is no setting, a name no command has and a password.
    ConfigFile(const CLI::App& app, const std::vector<std::string>& commandLine);

    const std::vector<std::string>& arguments() const { return arguments_; }

    // The parser's message, naming the file and line as well when it is about
    // an option that a setting gave ("--precision: Value 99 not in range 0 to
    // 17 (set in FILE line 3)").
    std::string withOrigin(const std::string& message) const;

private:
    struct Setting {
        std::string name; // without the leading --
        bool hasValue = false;
        std::string value;
        std::size_t line = 0;
    };

    struct Origin {
        std::string option; // --name
        std::string where;  // FILE line N
    };

    static std::vector<Setting> read(const std::string& path, bool named);
    static Setting parseLine(const std::string& text, const std::string& where);

    std::vector<std::string> arguments_;
    std::vector<Origin> origins_;
};

} // namespace tarntool
