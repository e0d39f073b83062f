// tarntool's manual page and bash completion against what `tarntool --help`
// lists: every command and subcommand, and every option of each.
#include "support/TestSupport.h"

#include <tarntools/Version.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::quote;
using Words = std::set<std::string>;

// Defined before the two paths built from it: objects in one source file are initialised from top
// to bottom.
const std::string kSources = std::string(TEST_SOURCE_DIR) + "/../../tools/tarntool/";
const std::string kManualSource = kSources + "tarntool.1.in";
const std::string kCompletion = kSources + "tarntool.bash-completion";

// The lines of one section of a --help text ("Options:", "Subcommands:").
std::vector<std::string> section(const std::string& help, const std::string& title)
{
    std::vector<std::string> lines;
    std::istringstream in(help);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // An unindented line opens or closes the section, and must equal the title exactly, colon
        // included. Blank lines do not close it; they are passed on and match none of the patterns
        // used on the result.
        if (!line.empty() && line[0] != ' ')
            inside = line == title;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

// What --help lists: for each command path ("" for the tool itself, "ftp",
// "ftp get"), its options and its subcommands.
struct Command {
    // Long names with their dashes, such as "--unit"; a short form is not kept.
    Words options;
    Words subcommands;
};

// Walks the commands with a work list instead of recursion: each path taken off it is asked for
// its help, and the subcommands found there go back on it as longer paths. It starts with the
// empty path, which stands for the tool itself.
std::map<std::string, Command> helpTree()
{
    std::map<std::string, Command> tree;
    std::vector<std::string> pending = {""};
    // Takes "--help" from "  -h,--help" and "--unit" from "  --unit ...". Exactly two blanks must
    // come first, so a description wrapped onto a deeper-indented line is not taken for an entry.
    const std::regex option("^  (?:-[a-zA-Z],)?(--[a-z][a-z-]*)");
    const std::regex subcommand("^  ([a-z][a-z-]*)( |$)");
    while (!pending.empty()) {
        const std::string path = pending.back();
        pending.pop_back();
        const auto r = testsupport::tarntool(path + " --help");
        EXPECT_EQ(r.exitCode, 0) << path;
        // Creates the entry even when the help lists nothing, so a command without options is
        // still in the tree.
        Command& command = tree[path];
        std::smatch m;
        for (const std::string& line : section(r.out, "Options:"))
            if (std::regex_search(line, m, option))
                command.options.insert(m[1]);
        for (const std::string& line : section(r.out, "Subcommands:")) {
            if (std::regex_search(line, m, subcommand)) {
                command.subcommands.insert(m[1]);
                // "get" found under "ftp" is queued as "ftp get"; at the top level the name stands
                // alone, without a leading blank.
                pending.push_back(path.empty() ? m[1].str() : path + " " + m[1].str());
            }
        }
    }
    return tree;
}

// The manual's text with roff's "\-" as '-'.
std::string plainManual()
{
    std::string text = testsupport::readFile(kManualSource);
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the backslash is skipped, so "\-\-unit" becomes "--unit". Other escapes stay as
        // they are, and the bound keeps a backslash at the very end from reading past the text.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-')
            ++i;
        plain += text[i];
    }
    return plain;
}

// The manual's command sections, by the command path of their heading.
std::map<std::string, std::string> manualSections(const std::string& manual)
{
    std::map<std::string, std::string> sections;
    // The quotes are optional: a heading of one word and a quoted one such as "ftp get" both give
    // the bare command path as the key.
    const std::regex heading("^\\.(SS|SH) \"?([^\"\\n]*)\"?$");
    std::istringstream in(manual);
    std::string line, current;
    bool inCommand = false;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, heading)) {
            // Only SS headings name commands; an SH heading ends the command before it, and the
            // text that follows is dropped until the next SS.
            inCommand = m[1] == "SS";
            current = m[2];
            // Makes the entry at once, so a heading with no text below it still counts as a
            // section.
            if (inCommand)
                sections[current];
        } else if (inCommand) {
            sections[current] += line + "\n";
        }
    }
    return sections;
}

// Finds option names anywhere in the text, running prose included, and each name once however
// often it appears.
Words optionsIn(const std::string& text)
{
    Words options;
    const std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

// A command's options are in its own section or in the one of its group
// ("ftp"), which holds the options all of the group's commands share.
TEST(Manual, HasASectionForEveryCommandWithEachOfItsOptions)
{
    const auto tree = helpTree();
    // Guards against an empty result: if the help's layout changed and the patterns found nothing,
    // the loops below would have nothing to compare and would pass.
    ASSERT_GT(tree.size(), 10u);
    const auto sections = manualSections(plainManual());
    Words leaves, documented;
    // Leaves are the commands without subcommands. A group such as "ftp" may have a section, but
    // is not required to.
    for (const auto& [path, command] : tree)
        if (!path.empty() && command.subcommands.empty())
            leaves.insert(path);
    for (const auto& [heading, text] : sections) {
        EXPECT_EQ(tree.count(heading), 1u) << "a section for '" << heading << "', which is no command";
        if (leaves.count(heading) != 0)
            documented.insert(heading);
    }
    EXPECT_EQ(documented, leaves) << "a section for each command";
    for (const std::string& path : leaves) {
        // "ftp get" belongs to the group "ftp". A path without a blank gives itself, which is why
        // grouped also asks that the two differ.
        const std::string group = path.substr(0, path.find(' '));
        const bool grouped = group != path && sections.count(group) != 0;
        const Words own = sections.count(path) != 0 ? optionsIn(sections.at(path)) : Words();
        const Words shared = grouped ? optionsIn(sections.at(group)) : Words();
        Words expected = tree.at(path).options;
        // Every command has --help, and the manual describes it once for all, as checked at the
        // end. A command's own section must therefore not name it, or the loop over own fails.
        expected.erase("--help");
        // The sum must be exactly 1: 0 means the option is undocumented, 2 that both the command's
        // and the group's section name it.
        for (const std::string& option : expected)
            EXPECT_EQ(own.count(option) + shared.count(option), 1u) << path << " " << option;
        // Because optionsIn also reads prose, a command's section that mentions an option of some
        // other command fails here.
        for (const std::string& option : own)
            EXPECT_EQ(expected.count(option), 1u)
                << path << ": the manual names " << option << ", which the command does not have";
    }
    const std::string manual = plainManual();
    // The leading line break ties each request to the start of a line; the dashes are plain
    // because plainManual has removed the backslashes.
    for (const char* option : {"\n.BR -h \", \" --help\n", "\n.B --version\n"})
        EXPECT_NE(manual.find(option), std::string::npos) << option;
}

// Checks the compressed page that lies beside the built program, while the other manual test reads
// the source template.
TEST(Manual, IsInstalledGzippedAndRendersWithoutWarnings)
{
    const std::string gz = (std::filesystem::path(TARNTOOL_PATH).parent_path() / "tarntool.1.gz").string();
    ASSERT_TRUE(std::filesystem::exists(gz)) << gz;
    // groff runs with all warnings on and its formatted output suppressed, so any complaint shows
    // up on stderr, which must stay empty.
    const auto r = testsupport::run("{ zcat " + quote(gz) + " | groff -man -Tutf8 -ww -z; }");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The title line must carry the library's version, which shows that the template was filled
    // in.
    const auto head = testsupport::run("{ zcat " + quote(gz) + " | grep '^\\.TH'; }");
    EXPECT_EQ(head.out,
              std::string(".TH TARNTOOL 1 \"\" \"tarntools ") + TARNTOOLS_VERSION_STRING + "\" \"User Commands\"\n");
}

// Runs the completion in a bash of its own for each word list (the last word
// is the one being completed) and returns the sorted candidates of each.
std::vector<Words> complete(const std::vector<std::vector<std::string>>& queries, std::string* registration)
{
    testsupport::TempDir dir;
    // The registration is printed first, so the output is one line for it and then one line for
    // each query.
    std::string script = "source " + quote(kCompletion) + " || exit 3\ncomplete -p tarntool\n";
    for (const auto& words : queries) {
        script += "COMP_WORDS=(";
        for (const std::string& w : words)
            script += quote(w) + " ";
        // COMP_CWORD is the index of the last word: 2 for tarntool, ftp, g. Quoting keeps an empty
        // last word as an element of the array. The "=" marks a result line even when there are no
        // candidates.
        script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
                  "\nCOMPREPLY=()\n_tarntool\necho \"=${COMPREPLY[*]}\"\n";
    }
    testsupport::writeFile(dir / "run.sh", script);
    // Run inside the temporary folder, so files in the caller's folder cannot turn up as
    // candidates.
    const auto r = testsupport::run("cd " + quote(dir.str()) + " && bash run.sh");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<Words> results;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, *registration);
    while (std::getline(lines, line)) {
        Words words;
        // Drops the "=" and splits at blanks, so a candidate containing a blank would come back as
        // several words.
        std::istringstream in(line.substr(1));
        std::string w;
        while (in >> w)
            words.insert(w);
        results.push_back(words);
    }
    return results;
}

TEST(Completion, IsValidBash)
{
    // With -n bash parses the script without running it, so this finds syntax errors only.
    const auto r = testsupport::run("bash -n " + quote(kCompletion));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(Completion, CompletesEveryCommandSubcommandAndOption)
{
    const auto tree = helpTree();
    // Three lists kept in step: query i, the candidates it must give, and the text that names it
    // in a failure.
    std::vector<std::vector<std::string>> queries;
    std::vector<Words> expected;
    std::vector<std::string> what;
    for (const auto& [path, command] : tree) {
        std::vector<std::string> words = {"tarntool"};
        std::istringstream in(path);
        for (std::string w; in >> w;)
            words.push_back(w);
        if (!command.subcommands.empty()) {
            auto q = words;
            // An empty last word asks for everything possible at that place, which must be exactly
            // the subcommands. Commands without any are not asked.
            q.push_back("");
            queries.push_back(q);
            expected.push_back(command.subcommands);
            what.push_back("commands of '" + path + "'");
        }
        // Asked for every path, the tool itself included; unlike in the manual's test, --help is
        // expected here.
        auto q = words;
        q.push_back("--");
        queries.push_back(q);
        expected.push_back(command.options);
        what.push_back("options of '" + path + "'");
    }
    // Prefixes, and the words already typed after the command.
    queries.push_back({"tarntool", "le"});
    expected.push_back({"length"});
    what.push_back("prefix le");
    queries.push_back({"tarntool", "ftp", "g"});
    expected.push_back({"get"});
    what.push_back("prefix ftp g");
    // The typed number and the finished --unit option must not keep the completion from finding
    // the command's options.
    queries.push_back({"tarntool", "length", "1", "--unit", "Meter", "--p"});
    expected.push_back({"--precision"});
    what.push_back("an option after arguments");
    // Here the word before the empty one is an option that takes a value, so its values are
    // expected and no option names.
    queries.push_back({"tarntool", "temp", "20", "--unit", ""});
    expected.push_back({"C", "F"});
    what.push_back("temp's units");

    std::string registration;
    const std::vector<Words> results = complete(queries, &registration);
    EXPECT_EQ(registration, "complete -o filenames -F _tarntool tarntool");
    // Stops the test before the loop, which uses one index for all the lists; a missing or extra
    // output line would pair results with the wrong queries.
    ASSERT_EQ(results.size(), queries.size());
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], expected[i]) << what[i];
}

} // namespace
