// Platform layer, POSIX: starting, reading and stopping a helper program with
// fork and exec.
#include "platform/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace tarntools::platform {
namespace {

// Starts a program with fork and execv, hands its standard output back a line at a time through a
// pipe, and reaps it when it is stopped. The constructor fills handles_; readLine moves bytes from
// the pipe into pending_ and cuts lines off its front; stop, which the destructor also runs, ends
// the child and closes the pipe. Both waits measure against this monotonic clock, so a change of
// the system time cannot stretch or shorten them.
long long nowMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

// In both fields -1 means none; stop restores it, so that a second call does nothing.
struct ChildProcess::Handles {
    pid_t pid = -1;
    int output = -1;
};

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::string& errorFile)
    : handles_(std::make_unique<Handles>())
{
    if (command.empty())
        throw std::invalid_argument("no program to start");
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    const int errorFd = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (errorFd < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        throw std::runtime_error("cannot create " + errorFile + ": " + std::strerror(errno));
    }
    // Built before the fork: in the child of a multithreaded process, allocating could wait for
    // ever on a heap lock.
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    handles_->pid = fork();
    if (handles_->pid == 0) {
        // Copies made by dup2 lack the close-on-exec flag, so they outlive execv while the
        // originals close.
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(errorFd, STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            dup2(devNull, STDIN_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const int forkError = errno;
    // While the parent held a write end, read could never report the end of the output.
    close(pipeEnds[1]);
    close(errorFd);
    if (handles_->pid < 0) {
        close(pipeEnds[0]);
        throw std::runtime_error(std::string("cannot start ") + command[0] + ": " + std::strerror(forkError));
    }
    handles_->output = pipeEnds[0];
}

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::readLine(std::string& line, int timeoutMilliseconds)
{
    const long long deadline = nowMilliseconds() + timeoutMilliseconds;
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pending_.erase(0, end + 1);
            return true;
        }
        // Recomputed each round, so partial lines cannot extend the time-out: 500 ms less 200
        // spent leaves 300 for poll.
        const long long left = deadline - nowMilliseconds();
        if (handles_->output < 0 || left <= 0)
            return false;
        pollfd p{handles_->output, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[512];
        const ssize_t got = read(handles_->output, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

void ChildProcess::stop(int timeoutMilliseconds)
{
    if (handles_->pid > 0) {
        kill(handles_->pid, SIGTERM);
        const long long deadline = nowMilliseconds() + timeoutMilliseconds;
        bool ended = false;
        while (!ended && nowMilliseconds() < deadline) {
            ended = waitpid(handles_->pid, nullptr, WNOHANG) == handles_->pid;
            if (!ended) {
                timespec pause{0, 20 * 1000000};
                nanosleep(&pause, nullptr);
            }
        }
        // With a time-out of 0 the loop above never runs and SIGKILL follows SIGTERM at once.
        if (!ended) {
            kill(handles_->pid, SIGKILL);
            waitpid(handles_->pid, nullptr, 0);
        }
        handles_->pid = -1;
    }
    if (handles_->output >= 0) {
        close(handles_->output);
        handles_->output = -1;
    }
}

} // namespace tarntools::platform
