// Running tarntool from the tool's tests: with an environment of the test's
// own (no FTP password of the caller's, HOME in a temporary folder), captured,
// or as a child process that the test signals and waits for, bounded.
#pragma once

#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tooltest {

// tarntool ARGUMENTS (already quoted) with HOME=home, no TARN_FTP_* variables
// but those in environment ("NAME=value ..."), stdin from /dev/null.
inline testsupport::CommandResult tool(const std::string& home, const std::string& arguments,
                                       const std::string& environment = "")
{
    return testsupport::run("env -u TARN_FTP_PASSWORD -u TARN_FTP_FW_PASSWORD HOME=" + testsupport::quote(home) + " " +
                            environment + " " + testsupport::quote(TARNTOOL_PATH) + " " + arguments);
}

// True when the lines hold this one.
inline bool holds(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

// n bytes of a repeating pattern, so that a misplaced byte shows.
inline std::string pattern(std::size_t n)
{
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

// Polls the condition every 5 ms for at most the milliseconds; true once it holds.
inline bool eventually(const std::function<bool()>& condition, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// tarntool as a child process with stdout and stderr in files.
class ToolProcess
{
public:
    ToolProcess(const std::vector<std::string>& arguments, const std::string& outFile, const std::string& errFile)
    {
        std::vector<std::string> words{TARNTOOL_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::unsetenv("TARN_FTP_PASSWORD");
            std::vector<char*> argv;
            for (std::string& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~ToolProcess()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    void signal(int number) const { ::kill(pid_, number); }
    // Waits at most the milliseconds; true when it ended (status then holds its wait status).
    bool waitEnd(int milliseconds)
    {
        ended_ = eventually([this] { return ::waitpid(pid_, &status_, WNOHANG) == pid_; }, milliseconds);
        return ended_;
    }
    int status() const { return status_; }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

} // namespace tooltest
