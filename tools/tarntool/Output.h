// tarntool: the results a command prints on standard output. A command writes
// through writeOutput and ends with finishOutput, so that a full disk or a
// closed pipe is a failure (exit 1, one message) and not a silent loss.
#pragma once

#include <string>
#include <system_error>

namespace tarntool {

// Appends text to standard output (buffered).
void writeOutput(const std::string& text);

// Flushes standard output; throws Failure naming the cause ("cannot write to
// standard output: no space left on device") when any write so far failed.
void finishOutput();

// The C library's text for an errno value, with a lower-case first letter, as
// the tool's messages use it ("no space left on device").
std::string systemErrorText(int error);
// The same for an error the file system library reported, whose value is the
// system's own code (on Windows not an errno value).
std::string systemErrorText(const std::error_code& error);

} // namespace tarntool
