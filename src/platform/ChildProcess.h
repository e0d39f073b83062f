// Platform layer, for the tool: a helper program run beside it (the demo's
// local FTP server), read line by line and stopped by its own process.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarntools::platform {

class ChildProcess
{
public:
    // Starts the program (command[0], a full file name, UTF-8) with the other
    // words as its arguments; its standard output comes back through readLine,
    // its standard error goes to errorFile (created or truncated), its standard
    // input is empty. The tool's own handles are not inherited. Throws
    // std::runtime_error when the program cannot be started;
    // std::invalid_argument for an empty command, and on Windows for a word
    // that is not UTF-8 (POSIX hands the bytes over as they are).
    ChildProcess(const std::vector<std::string>& command, const std::string& errorFile);
    // Stops the program if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of the program's output, without its line end; false when none
    // came within the time-out or the program ended first.
    bool readLine(std::string& line, int timeoutMilliseconds);

    // Asks the program to end (SIGTERM on POSIX; Windows has no such request and
    // ends it at once), waits at most timeoutMilliseconds, then ends it for good.
    // Afterwards the program is gone.
    void stop(int timeoutMilliseconds = 3000);

private:
    // The system's handles of the program and of the read end of its output.
    struct Handles;
    std::unique_ptr<Handles> handles_;
    std::string pending_;
};

} // namespace tarntools::platform
