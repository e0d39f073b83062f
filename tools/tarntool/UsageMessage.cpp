// tarntool: messages for command lines the parser did not accept.
#include "UsageMessage.h"

#include <algorithm>
#include <cstddef>

namespace tarntool {
namespace {

// Builds the one message shown when the parser refuses a command line. usageMessage first searches
// the commands that were used for a word left over, which unknownWord sorts into option, argument
// or command; if there is none, it takes the parser's own text. closeWords finds the likely
// intended names by edit distance, and other commands can call it for their own words. A message
// without a suggestion ends by pointing to the --help of the command concerned.
const char* const kProgram = "tarntool";
const char* const kLongPrefix = "--";
const char* const kEndOfOptions = "--";

// Edit distance where swapping two neighbouring letters counts as one edit,
// as it is one slip of the fingers ("lenght").
std::size_t editDistance(const std::string& a, const std::string& b)
{
    const std::size_t n = a.size(), m = b.size();
    // d[i][j] is the number of edits between the first i letters of a and the first j of b; row
    // and column 0 stand for an empty word.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // For "lenght" and "length" the last two letters match crosswise, so the result is
            // d[4][4] + 1 = 1; without this step it would be 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

// Up to three letters may be one edit away, longer words two.
std::size_t allowedEdits(const std::string& word)
{
    // With two edits allowed, any two-letter word would be close to every other one.
    return word.size() <= 3 ? 1 : 2;
}

// 'a', 'a' or 'b', 'a', 'b' or 'c'.
std::string alternatives(const std::vector<std::string>& words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += i + 1 == words.size() ? " or " : ", ";
        text += "'" + words[i] + "'";
    }
    return text;
}

// The command as the user types it: "tarntool path normalize" gives "path normalize".
std::string commandPath(const CLI::App& command)
{
    std::string path;
    // Walks up from the command and puts each name in front. The program itself has no parent and
    // is left out, so its path is empty.
    for (const CLI::App* c = &command; c != nullptr && c->get_parent() != nullptr; c = c->get_parent())
        path = c->get_name() + (path.empty() ? "" : " ") + path;
    return path;
}

std::string helpHint(const CLI::App& command)
{
    const std::string path = commandPath(command);
    return std::string(" (see ") + kProgram + (path.empty() ? "" : " ") + path + " --help)";
}

std::vector<std::string> subcommandNames(const CLI::App& command)
{
    std::vector<std::string> names;
    // With a filter the parser returns all commands defined here, not just those used on the
    // command line as the call without arguments does. Groups without a name are left out, as
    // nobody can type them.
    for (const CLI::App* sub : command.get_subcommands([](const CLI::App* s) { return !s->get_name().empty(); }))
        names.push_back(sub->get_name());
    return names;
}

std::vector<std::string> longOptionNames(const CLI::App& command)
{
    std::vector<std::string> names;
    // The parser gives long names without their dashes, which is why unknownWord strips them
    // before comparing and puts them back afterwards.
    for (const CLI::Option* option : command.get_options())
        for (const std::string& name : option->get_lnames())
            names.push_back(name);
    return names;
}

// The message for the word that command did not take.
std::string unknownWord(const CLI::App& command, const std::string& word)
{
    const std::string prefix = commandPath(command).empty() ? "" : commandPath(command) + " ";
    if (word.size() > 2 && word.compare(0, 2, kLongPrefix) == 0) {
        // Leaves out a value given with '=': "--unti=m" gives "unti". Without a '=' the length is
        // huge and substr stops at the end of the word.
        const std::string name = word.substr(2, word.find('=') - 2);
        std::vector<std::string> close = closeWords(name, longOptionNames(command));
        for (std::string& c : close)
            c = kLongPrefix + c;
        const std::string what = "unknown option '" + std::string(kLongPrefix) + name + "'";
        return close.empty() ? what + helpHint(command) : what + "; did you mean " + alternatives(close) + "?";
    }
    // Short options get no suggestion. A single "-" is not taken for an option and goes on as an
    // ordinary word.
    if (word.size() > 1 && word[0] == '-')
        return "unknown option '" + word + "'" + helpHint(command);
    const std::vector<std::string> commands = subcommandNames(command);
    // A command without commands under it can only have been given one argument too many.
    if (commands.empty())
        return "unexpected argument '" + word + "'" + helpHint(command);
    std::vector<std::string> close = closeWords(word, commands);
    for (std::string& c : close)
        c = prefix + c;
    const std::string what = "unknown command '" + prefix + word + "'";
    return close.empty() ? what + helpHint(command) : what + "; did you mean " + alternatives(close) + "?";
}

// The first word that the command or one of the commands under it left over.
bool firstLeftOver(const CLI::App& command, std::string& message)
{
    const std::vector<std::string> left = command.remaining();
    if (left.size() > 1 && left.front() == kEndOfOptions) {
        // Every word after -- is an argument, whatever it looks like.
        message = "unexpected argument '" + left[1] + "' after " + kEndOfOptions + helpHint(command);
        return true;
    }
    if (!left.empty()) {
        message = unknownWord(command, left.front());
        return true;
    }
    // Goes only into the commands used on the command line, each command's own words before those
    // of the ones below. The message is set only when true is returned.
    for (const CLI::App* sub : command.get_subcommands())
        if (firstLeftOver(*sub, message))
            return true;
    return false;
}

} // namespace

std::vector<std::string> closeWords(const std::string& word, const std::vector<std::string>& candidates)
{
    std::vector<std::string> closest;
    const std::size_t allowed = allowedEdits(word);
    std::size_t best = allowed;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(word, candidate);
        // An identical candidate is skipped, as it is no correction. best only shrinks: with
        // distances 2, 1 and 1, the first word is collected, then dropped for the second, and the
        // third joins it, in the order of the candidates.
        if (distance == 0 || distance > allowed || distance > best)
            continue;
        if (distance < best)
            closest.clear();
        best = distance;
        closest.push_back(candidate);
    }
    return closest;
}

std::string usageMessage(const CLI::App& app, const CLI::Error& error)
{
    std::string message;
    if (firstLeftOver(app, message))
        return message;
    const CLI::App* reached = &app;
    // Follows the used commands down to the deepest, so that after "tarntool length" without its
    // arguments the hint names "tarntool length --help" and not the program's general help.
    while (!reached->get_subcommands().empty())
        reached = reached->get_subcommands().front();
    return error.what() + helpHint(*reached);
}

} // namespace tarntool
