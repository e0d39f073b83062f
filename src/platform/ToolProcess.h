// Platform layer, for the tool: its own process: its arguments, its
// environment and its id.
#pragma once

#include <string>
#include <vector>

namespace tarntools::platform {

// The value of an environment variable as UTF-8 (on Windows read from the
// wide environment, so that a folder name outside the ANSI code page
// survives); false when the variable is not set.
bool environmentVariable(const std::string& name, std::string& value);

// The program's arguments (the program's name first) as UTF-8. POSIX: argv
// unchanged, the bytes the shell handed over. Windows: the wide command line
// (GetCommandLineW, CommandLineToArgvW) converted to UTF-8, so that characters
// outside the ANSI code page survive; argv's ANSI words when it cannot be read.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// The process's own id, as the system shows it.
unsigned long processId();

} // namespace tarntools::platform
