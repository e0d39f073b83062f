// tarntool: reading the configuration file and putting its settings into the
// command line.
#include "ConfigFile.h"

#include "Commands.h"
#include "Output.h"

#include "platform/ToolFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

namespace tarntool {
namespace {

// Turns a settings file into extra command-line words, so that the usual parse handles them like
// typed ones. The constructor scans the typed words for the file to read and for the command being
// run, then has the file read and each line split into a name and a value. Settings the command
// knows, and that the typed words neither give nor exclude, go in right behind the command's name.
// Where each one came from is remembered, so that a later parser message can be traced to its
// line. All of this must happen before the parse, which then gets the extended words.
constexpr const char* kLongPrefix = "--";
constexpr const char* kEndOfOptions = "--";
constexpr const char* kBlanks = " \t";
constexpr const char* kNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";
constexpr const char* kPasswordWord = "password";
// Options that are no command's settings: those of the tool itself, and help.
const char* const kNoSettings[] = {"help", "version", "config", "no-config"};
// The texts a flag takes for on and off.
const char* const kFlagOn[] = {"true", "yes", "on", "1"};
const char* const kFlagOff[] = {"false", "no", "off", "0"};

// Compares exactly, letter case included: "True" is in neither flag list and ends up refused.
template <std::size_t N> bool isOneOf(const std::string& word, const char* const (&words)[N])
{
    for (const char* w : words)
        if (word == w)
            return true;
    return false;
}

std::string trimmed(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

const CLI::App* subcommandNamed(const CLI::App& command, const std::string& name)
{
    // The filter that accepts everything is needed: without it CLI11 lists only the subcommands
    // already parsed, and nothing has been parsed yet.
    for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; }))
        if (sub->check_name(name))
            return sub;
    return nullptr;
}

// Every long option name of the commands below app (not app's own).
void collectNames(const CLI::App& app, std::set<std::string>& names)
{
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        for (const CLI::Option* option : sub->get_options())
            for (const std::string& name : option->get_lnames())
                names.insert(name);
        collectNames(*sub, names);
    }
}

// Whether the words (the command's own, up to --) give the option.
bool given(const CLI::Option& option, const std::vector<std::string>& words)
{
    for (const std::string& word : words) {
        if (word == kEndOfOptions)
            break;
        // A long name must match whole or up to '=': for "out", both --out and --out=x count,
        // --output does not.
        for (const std::string& name : option.get_lnames()) {
            const std::string full = kLongPrefix + name;
            if (word == full || word.rfind(full + "=", 0) == 0)
                return true;
        }
        for (const std::string& name : option.get_snames())
            if (word.size() >= 2 && word[0] == '-' && word[1] != '-' && word.compare(1, name.size(), name) == 0)
                return true;
    }
    return false;
}

// Whether the words give an option that excludes this one, either way round.
bool excludedBy(const CLI::App& command, const CLI::Option& option, const std::vector<std::string>& words)
{
    for (const CLI::Option* other : option.get_excludes())
        if (given(*other, words))
            return true;
    // The set holds non-const pointers, so the lookup needs the cast; nothing is changed through
    // it.
    for (const CLI::Option* other : command.get_options())
        if (other->get_excludes().count(const_cast<CLI::Option*>(&option)) != 0 && given(*other, words))
            return true;
    return false;
}

} // namespace

void ConfigFile::addOptions(CLI::App& app)
{
    // Registered so that the parser accepts both options and the help lists them: the constructor
    // leaves their words in the arguments.
    app.add_option(kConfigOption, "Read the defaults of the options from FILE (before the command)")
        ->type_name("FILE");
    app.add_flag(kNoConfigOption, "Read no configuration file (before the command)");
}

ConfigFile::Setting ConfigFile::parseLine(const std::string& text, const std::string& where)
{
    Setting setting;
    std::size_t at = text.rfind(kLongPrefix, 0) == 0 ? 2 : 0;
    const std::size_t nameEnd = std::min(text.find_first_not_of(kNameCharacters, at), text.size());
    setting.name = text.substr(at, nameEnd - at);
    if (setting.name.empty() || setting.name[0] == '-')
        throw UsageError(where + ": not a setting: " + text);
    at = nameEnd;
    // For "timeout = 10" the name ends at 7, the '=' is at 8 and the value starts behind it. For
    // "tls-ca /x" the blank alone separates. In "foo_bar" the '_' directly follows the name
    // without being a separator, so the line is refused.
    const std::size_t separator = text.find_first_not_of(kBlanks, at);
    if (separator != std::string::npos && (text[separator] == '=' || text[separator] == ':'))
        at = separator + 1;
    else if (separator != std::string::npos && separator == at)
        throw UsageError(where + ": not a setting: " + text);
    const std::string rest = trimmed(text.substr(std::min(at, text.size())));
    if (rest.empty())
        return setting;
    // Set before the quotes are looked at, so "" counts as a value, an empty one, unlike a name
    // standing alone.
    setting.hasValue = true;
    if (rest[0] != '"') {
        setting.value = rest;
        return setting;
    }
    std::size_t i = 1;
    // A backslash escapes only a quote or another backslash; before any other character it stays
    // in the value, so "C:\dir" keeps its one.
    for (; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size() && (rest[i + 1] == '"' || rest[i + 1] == '\\'))
            ++i;
        setting.value += rest[i];
    }
    // i must now stand on the closing quote, and that must be the last character. Without a
    // closing quote i equals the size, and with text behind the quote it stops short; both fail
    // here.
    if (i + 1 != rest.size())
        throw UsageError(where + ": a quoted value must end the line: " + text);
    return setting;
}

std::vector<ConfigFile::Setting> ConfigFile::read(const std::string& path, bool named)
{
    const std::string what = "the configuration file " + path;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(localPath(path), error);
    if (!std::filesystem::exists(status)) {
        // The user's own file is optional, but one asked for by name must exist.
        if (!named)
            return {};
        throw Failure("cannot read " + what + ": no such file");
    }
    if (!std::filesystem::is_regular_file(status))
        throw Failure("cannot read " + what + ": not a regular file");
    // Cleared so that a failed open does not report an older error; if the open sets none, EIO
    // stands in.
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(tarntools::platform::openRegularFile(path),
                                                               std::fclose);
    if (!file)
        throw Failure("cannot read " + what + ": " + systemErrorText(errno != 0 ? errno : EIO));
    // One byte more than the limit is asked for: a file of exactly 65536 bytes passes, while a
    // larger one fills the extra byte and is refused below without being read to its end.
    std::string text(kMostBytes + 1, '\0');
    text.resize(std::fread(&text[0], 1, text.size(), file.get()));
    if (std::ferror(file.get()))
        throw Failure("cannot read " + what + ": " + systemErrorText(EIO));
    if (text.size() > kMostBytes)
        throw Failure("cannot read " + what + ": larger than " + std::to_string(kMostBytes >> 10) + " KiB");

    std::vector<Setting> settings;
    std::size_t lineNumber = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        // A last line without a line feed ends at the text's size; begin then passes the size and
        // the loop stops.
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        ++lineNumber;
        // The carriage return of a CRLF file goes first, since trimming takes only blanks and tabs
        // and would stop at it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = trimmed(line);
        // Only a '#' at the start makes a comment; later in a line it belongs to the value.
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = path + " line " + std::to_string(lineNumber);
        Setting setting = parseLine(line, where);
        setting.line = lineNumber;
        // Any name containing the word is refused, whatever command it is for. The message gives
        // the place but not the line's text, which may hold the password.
        if (setting.name.find(kPasswordWord) != std::string::npos)
            throw UsageError(where + ": passwords are not taken from a configuration file; use TARN_FTP_PASSWORD, "
                                     "~/.netrc or the prompt");
        settings.push_back(setting);
    }
    return settings;
}

ConfigFile::ConfigFile(const CLI::App& app, const std::vector<std::string>& commandLine) : arguments_(commandLine)
{
    // The tool's own options and the command's name: the settings go in
    // right after the name, where the command's options begin.
    std::string path = tarntools::platform::userConfigFile();
    bool named = false;
    bool none = false;
    const CLI::App* command = &app;
    std::size_t insertAt = 0;
    for (std::size_t i = 1; i < commandLine.size(); ++i) {
        const std::string& word = commandLine[i];
        if (word == kEndOfOptions)
            break;
        // Counts only before the command's name. As the last word, with no file behind it, it
        // falls through to the parser.
        if (command == &app && word == kConfigOption && i + 1 < commandLine.size()) {
            path = commandLine[++i];
            named = true;
        } else if (command == &app && word.rfind(std::string(kConfigOption) + "=", 0) == 0) {
            path = word.substr(std::string(kConfigOption).size() + 1);
            named = true;
        } else if (command == &app && word == kNoConfigOption) {
            none = true;
        } else if (!word.empty() && word[0] == '-') {
            continue;
        } else if (const CLI::App* sub = subcommandNamed(*command, word)) {
            // Commands nest: for "tarntool ftp get URL" insertAt becomes 2 at ftp and 3 at get. A
            // command without subcommands ends the scan, as the words behind it are its own.
            command = sub;
            insertAt = i + 1;
            if (command->get_subcommands([](const CLI::App*) { return true; }).empty())
                break;
        } else {
            break;
        }
    }
    // --no-config wins over --config wherever the two stand; an empty path also means no file.
    if (none || path.empty())
        return;

    const std::vector<Setting> settings = read(path, named);
    std::set<std::string> names;
    collectNames(app, names);
    // With no command found insertAt is 0; the maximum with 1 still leaves out the program's name.
    const std::vector<std::string> own(
        commandLine.begin() + static_cast<std::ptrdiff_t>(std::max<std::size_t>(insertAt, 1)), commandLine.end());
    std::vector<std::string> defaults;
    for (const Setting& setting : settings) {
        const std::string where = path + " line " + std::to_string(setting.line);
        if (isOneOf(setting.name, kNoSettings))
            throw UsageError(where + ": " + kLongPrefix + setting.name + " is no setting of a command");
        // Checked against the names of all commands and before the current one is looked at, so a
        // misspelt name is reported whichever command runs.
        if (names.count(setting.name) == 0)
            throw UsageError(where + ": no command has the option " + kLongPrefix + setting.name);
        const CLI::Option* option = command == &app ? nullptr : command->get_option_no_throw(kLongPrefix + setting.name);
        if (option == nullptr || given(*option, own) || excludedBy(*command, *option, own))
            continue;
        const std::string word = kLongPrefix + setting.name;
        // CLI11 expects no value for a flag, so a maximum of 0 tells flags from options with a
        // value.
        if (option->get_expected_max() != 0) {
            if (!setting.hasValue)
                throw UsageError(where + ": " + word + " needs a value");
            // Joined with '=' into one word, so that a value starting with '-' or holding blanks
            // stays with its option.
            defaults.push_back(word + "=" + setting.value);
        } else if (!setting.hasValue || isOneOf(setting.value, kFlagOn)) {
            defaults.push_back(word);
        } else if (!isOneOf(setting.value, kFlagOff)) {
            throw UsageError(where + ": " + word + " is a flag: true or false, not " + setting.value);
        } else {
            // A flag turned off adds no word and no origin, because leaving it out already means
            // off.
            continue;
        }
        origins_.push_back({word, where});
    }
    // If no command was found, every setting was skipped and defaults is empty, so nothing lands
    // before the program's name.
    arguments_.insert(arguments_.begin() + static_cast<std::ptrdiff_t>(insertAt), defaults.begin(), defaults.end());
}

std::string ConfigFile::withOrigin(const std::string& message) const
{
    // The character behind the name must be ':' or a blank, so a message about --tls-ca is not put
    // down to a setting of --tls.
    for (const Origin& origin : origins_) {
        const std::size_t end = origin.option.size();
        if (message.compare(0, end, origin.option) == 0 && end < message.size() &&
            (message[end] == ':' || message[end] == ' '))
            return message + " (set in " + origin.where + ")";
    }
    return message;
}

} // namespace tarntool
