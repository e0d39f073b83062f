// tarntool: a helper program run beside the tool (the demo's local FTP server),
// read line by line and stopped by its own process id.
#pragma once

#include <string>
#include <vector>

namespace tarntool {

class ChildProcess
{
public:
    // Starts program with its arguments; its standard output comes back through
    // readLine, its standard error goes to errorFile (created or truncated).
    ChildProcess(const std::vector<std::string>& command, const std::string& errorFile);
    // Stops the program if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of the program's output, without its line end; false when none
    // came within the time-out or the program ended first.
    bool readLine(std::string& line, int timeoutMilliseconds);

    // Asks the program to end (SIGTERM), waits at most timeoutMilliseconds, then
    // ends it for good. Afterwards the program is gone.
    void stop(int timeoutMilliseconds = 3000);

private:
    int pid_ = -1;
    int output_ = -1;
    std::string pending_;
};

} // namespace tarntool
