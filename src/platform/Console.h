// Platform layer, for the tool: the console it runs in (terminals, Ctrl-C)
// and its own process.
#pragma once

namespace tarntools::platform {

enum class StandardStream { input, output, error };

// Whether the stream is an interactive terminal (a console window on Windows),
// not a file, a pipe or a null device.
bool isTerminal(StandardStream stream);

// From now on the first Ctrl-C only sets the flag interruptRequested reports;
// a second one ends the program as Ctrl-C normally does.
void catchInterrupt();
// Gives Ctrl-C its normal effect again; the flag keeps its value.
void releaseInterrupt();
// Whether a Ctrl-C came since catchInterrupt. Safe from any thread.
bool interruptRequested();

// The process's own id, as the system shows it.
unsigned long processId();

} // namespace tarntools::platform
