// Platform layer, for the tool: the console it runs in (terminals, Ctrl-C,
// the standard streams' modes) and its own process.
#pragma once

#include <string>
#include <vector>

namespace tarntools::platform {

enum class StandardStream { input, output, error };

// Whether the stream is an interactive terminal (a console window on Windows),
// not a file, a pipe or a null device.
bool isTerminal(StandardStream stream);

// From now on the stream carries bytes unchanged, for data rather than the
// tool's text: Windows puts the C runtime's stream (stdin, stdout or stderr)
// into binary mode, after writing what it holds, so that LF no longer becomes
// CR LF on output, and neither CR LF becomes LF nor Ctrl-Z ends the input.
// POSIX: nothing to do, the streams never change bytes.
void useBinaryMode(StandardStream stream);

// From now on the first Ctrl-C only sets the flag interruptRequested reports;
// a second one ends the program as Ctrl-C normally does.
void catchInterrupt();
// Whether a Ctrl-C came since catchInterrupt. Safe from any thread.
bool interruptRequested();

// Writes the prompt on standard error and reads one line from standard input
// without echoing it (a terminal's echo comes back afterwards); the line end is
// not kept. False when nothing could be read.
bool readHiddenLine(const std::string& prompt, std::string& line);

// Whether users other than the file's owner may read it (a netrc that holds
// passwords must not be readable so); false where files have no such
// permission bits, and for a file that is not there.
bool othersMayRead(const std::string& path);

// The value of an environment variable as UTF-8 (on Windows read from the
// wide environment, so that a folder name outside the ANSI code page
// survives); false when the variable is not set.
bool environmentVariable(const std::string& name, std::string& value);

// The names the user's netrc file has in the home folder, in the order they
// are looked for: ".netrc" on POSIX, as ftp(1) reads it; ".netrc", then
// "_netrc" on Windows, as curl looks for them there.
const std::vector<std::string>& netrcNames();

// The program's arguments (the program's name first) as UTF-8. POSIX: argv
// unchanged, the bytes the shell handed over. Windows: the wide command line
// (GetCommandLineW, CommandLineToArgvW) converted to UTF-8, so that characters
// outside the ANSI code page survive; argv's ANSI words when it cannot be read.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Makes the console show the tool's text as UTF-8 and names the narrow code
// page the tool's text is in from now on. Windows: "UTF-8", and a console on
// standard output or error gets the UTF-8 output code page
// (SetConsoleOutputCP(CP_UTF8)); files and pipes get the same bytes. POSIX:
// nullptr, the locale's character set holds, as the terminal is set up.
const char* useUtf8Console();

// The process's own id, as the system shows it.
unsigned long processId();

} // namespace tarntools::platform
