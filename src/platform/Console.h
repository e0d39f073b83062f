// Platform layer, for the tool: the console it runs in: terminals, Ctrl-C, a
// prompt without echo, the console's code page and the standard streams' modes.
#pragma once

#include <string>

namespace tarntools::platform {

enum class StandardStream { input, output, error };

// Whether the stream is an interactive terminal (a console window on Windows),
// not a file, a pipe or a null device.
bool isTerminal(StandardStream stream);

// The width in columns of the terminal on the stream: the terminal's own size
// (POSIX: ioctl TIOCGWINSZ; Windows: the console window's width from
// GetConsoleScreenBufferInfo), else a positive COLUMNS from the environment,
// else 80.
int terminalColumns(StandardStream stream);

// Whether the terminal on the stream takes the cursor controls of ECMA-48
// (ESC [ A up, ESC [ K erase to the end of the line), turning them on where
// they must be: Windows asks the console for virtual terminal processing
// (SetConsoleMode), false where it does not give it; POSIX: a terminal whose
// TERM is set and not "dumb".
bool useCursorControls(StandardStream stream);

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

// Makes the console show the tool's text as UTF-8 and names the narrow code
// page the tool's text is in from now on. Windows: "UTF-8", and a console on
// standard output or error gets the UTF-8 output code page
// (SetConsoleOutputCP(CP_UTF8)); files and pipes get the same bytes. POSIX:
// nullptr, the locale's character set holds, as the terminal is set up.
const char* useUtf8Console();

} // namespace tarntools::platform
