// tarntool: the one-line message for a command line the parser did not accept,
// naming what it did not understand and, where a valid word is close to it,
// suggesting that word.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace tarntool {

// The words of candidates closest to word, when they are close enough to be a
// likely typing mistake (a few letters changed, added, left out or swapped);
// empty when none is.
std::vector<std::string> closeWords(const std::string& word, const std::vector<std::string>& candidates);

// The message for an error of the parse of app's command line, without the
// program's name: the first word no command took ("unknown command 'lenght';
// did you mean 'length'?", "unknown option '--unti'; did you mean '--unit'?"),
// else the parser's own message. Call it after parse has thrown.
std::string usageMessage(const CLI::App& app, const CLI::Error& error);

} // namespace tarntool
