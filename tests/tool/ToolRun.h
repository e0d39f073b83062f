// Running tarntool from the tool's tests: with an environment of the test's
// own (no FTP password of the caller's, the home folder in a temporary folder),
// captured, or as a child process that the test interrupts with Ctrl-C and
// waits for, bounded.
//
// The Windows build runs tarntool.exe through the Linux shell (TestSupport.h),
// so the environment is the Linux side's, as Wine hands it over: Wine gives a
// Windows program the Linux side's WINEHOME as HOME (HOME itself names the
// Linux home, and Wine sets USERPROFILE, HOMEDRIVE and HOMEPATH from its own
// profile), and turns SIGINT to the Wine process of a console program into
// the console's Ctrl-C event.
#pragma once

#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#  include <fcntl.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace tooltest {

// The shell words that give tarntool the folder as its home folder (HOME).
inline std::string homeIs(const std::string& folder)
{
#ifdef _WIN32
    return "WINEHOME=" + testsupport::quote(folder);
#else
    return "HOME=" + testsupport::quote(folder);
#endif
}

// tarntool ARGUMENTS (already quoted) with home as its home folder, no
// TARN_FTP_* variables but those in environment ("NAME=value ..."), stdin
// from /dev/null.
inline testsupport::CommandResult tool(const std::string& home, const std::string& arguments,
                                       const std::string& environment = "")
{
    return testsupport::run("env -u TARN_FTP_PASSWORD -u TARN_FTP_FW_PASSWORD " + homeIs(home) + " " + environment +
                            " " + std::string(TARNTOOL_PATH) + " " + arguments);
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

// The longest a command whose time-out or --max-time is the seconds may take:
// the limit, half of it again for a loaded machine, and a second to start and
// stop (Wine included), so that the bound follows the limit a test sets.
inline double boundFor(double limitSeconds)
{
    return limitSeconds * 1.5 + 1.0;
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

// What a terminal shows of tarntool's output as script(1) records it. Wine's
// console draws a Windows program's text on the terminal character by
// character, hiding the cursor around each (ESC[?25l, ESC[?25h) and drawing
// a blank as an erase and a cursor move (ESC[K, ESC[nC); this gives back the
// characters drawn. (A carriage return moves the cursor on the console, and
// the redrawn line does not show it.) On POSIX the bytes are the tool's own.
inline std::string terminalText(const std::string& recorded)
{
#ifdef _WIN32
    std::string shown;
    for (std::size_t i = 0; i < recorded.size();) {
        const std::size_t end = recorded.find_first_not_of("0123456789", i + 2);
        if (recorded.compare(i, 5, "\x1b[?25") == 0 && i + 5 < recorded.size()) {
            i += 6;
        } else if (recorded.compare(i, 3, "\x1b[K") == 0) {
            i += 3;
        } else if (recorded.compare(i, 2, "\x1b[") == 0 && end != std::string::npos && end > i + 2 &&
                   recorded[end] == 'C') {
            shown.append(static_cast<std::size_t>(std::atoi(recorded.substr(i + 2, end - i - 2).c_str())), ' ');
            i = end + 1;
        } else {
            shown += recorded[i++];
        }
    }
    return shown;
#else
    return recorded;
#endif
}

// Runs the shell command on a terminal that script(1) gives it and types the
// line there once, when the terminal shows the prompt and its echo is off; the
// result's out is what script recorded of the terminal. The typing waits (at
// most 20 s) until the prompt is in script's record and the terminal's echo is
// off. (Wine's console turns the terminal's echo off only when the program
// reads, a moment after the prompt shows; a line typed before would be echoed
// by the terminal and lost.) The line ends as the Enter key ends it, with CR.
// script, stty and sed run on the Linux side and take Linux names; scratch
// holds script's record. The command should run tarntool as
// "timeout --foreground SECONDS ...": that keeps the tool in the terminal's
// foreground process group, where a group of its own would be stopped by
// SIGTTOU at its change of the echo, as job control stops any background job
// that touches its terminal. Whether the shell that script starts runs
// timeout as itself (bash) or as a child (dash) then decides, so the shell is
// named too.
inline testsupport::CommandResult typedOnTerminal(const std::string& command, const std::string& prompt,
                                                  const std::string& line, const std::filesystem::path& scratch)
{
    using testsupport::quote;
#ifdef _WIN32
    const std::string record = testsupport::linuxName((scratch / "typescript").string());
    const std::string terminal = testsupport::linuxName((scratch / "terminal").string());
#else
    const std::string record = (scratch / "typescript").string();
    const std::string terminal = (scratch / "terminal").string();
#endif
    // (Wine's console draws each character between cursor controls, which
    // sed takes out; see terminalText.)
    const std::string prompted = "sed 's/\\x1b\\[?25[lh]//g' " + quote(record) + " 2>/dev/null | grep -qF " +
                                 quote(prompt) + " && stty -a -F \"$(cat " + quote(terminal) +
                                 ")\" | grep -qw -- -echo";
    const std::string typist = "i=0; until " + prompted +
                               " || [ $i -ge 200 ]; do sleep 0.1; i=$((i+1)); done; printf " + quote(line + "\r");
    return testsupport::run("sh -c " +
                            quote("(" + typist + ") | SHELL=/bin/sh /usr/bin/script -qfec " +
                                  quote("tty >" + quote(terminal) + " && " + command) + " " + quote(record)));
}

// The start of a line that the tool redraws (its carriage return), as
// terminalText gives it.
#ifdef _WIN32
inline constexpr const char* kRedrawnLine = "";
#else
inline constexpr const char* kRedrawnLine = "\r";
#endif

// tarntool as a child process with stdout and stderr in files, without the
// caller's FTP password, stdin from /dev/null.
class ToolProcess
{
public:
    ToolProcess(const std::vector<std::string>& arguments, const std::string& outFile, const std::string& errFile);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Ctrl-C, as the user types it.
    void interrupt();
    // Waits at most the milliseconds; true when it ended.
    bool waitEnd(int milliseconds);
    // What it wrote to the file (its standard output or error) as text, lines
    // ending in LF.
    static std::string text(const std::string& file);
    // Once it ended: its exit code (on POSIX -1 when a signal ended it).
    int exitCode() const;
    // Once it ended: whether Ctrl-C ended it, as it ends a program that does
    // not catch it (POSIX: SIGINT; Windows: the exit status
    // STATUS_CONTROL_C_EXIT).
    bool endedByCtrlC() const;

#ifndef _WIN32
    pid_t id() const
    {
        return pid_;
    }
#endif

private:
#ifdef _WIN32
    // The Wine process of tarntool.exe as the Linux side numbers it.
    std::string pid();

    testsupport::TempDir scratch_;
    std::string pid_;
    int exitCode_ = -1;
#else
    pid_t pid_ = -1;
    int status_ = 0;
#endif
    bool ended_ = false;
};

#ifdef _WIN32
// The Linux shell starts tarntool.exe (scripts/wine-run, which ends in exec)
// after writing its own process number, so that the Wine process keeps it, and
// writes the exit status once it ended (TestSupport.h's run() does the same).
inline ToolProcess::ToolProcess(const std::vector<std::string>& arguments, const std::string& outFile,
                                const std::string& errFile)
{
    using testsupport::linuxName;
    using testsupport::quote;
    std::string command = "exec env -u TARN_FTP_PASSWORD " + std::string(TARNTOOL_PATH);
    for (const std::string& a : arguments)
        command += " " + quote(a);
    const std::string pidFile = linuxName(scratch_ / "pid");
    testsupport::writeFile(scratch_ / "tool.sh", "echo $$ >" + quote(pidFile + ".part") + " && mv " +
                                                     quote(pidFile + ".part") + " " + quote(pidFile) + " && " +
                                                     command + " >" + quote(linuxName(outFile)) + " 2>" +
                                                     quote(linuxName(errFile)) + " </dev/null\n");
    const std::string statusFile = linuxName(scratch_ / "status");
    testsupport::writeFile(scratch_ / "run.sh", "sh " + quote(linuxName(scratch_ / "tool.sh")) + "\necho $? >" +
                                                    quote(statusFile + ".part") + " && mv " +
                                                    quote(statusFile + ".part") + " " + quote(statusFile) + "\n");
    const std::string runScript = linuxName(scratch_ / "run.sh");
    testsupport::startLinuxShell(runScript);
}

inline ToolProcess::~ToolProcess()
{
    if (!ended_ && !pid().empty()) {
        testsupport::run("kill -KILL " + pid_);
        waitEnd(10000);
    }
}

inline std::string ToolProcess::pid()
{
    if (pid_.empty() && eventually([this] { return std::filesystem::exists(scratch_ / "pid"); }, 10000))
        pid_ = std::to_string(std::atoi(testsupport::readFile(scratch_ / "pid").c_str()));
    return pid_;
}

inline void ToolProcess::interrupt()
{
    if (!pid().empty())
        testsupport::run("kill -INT " + pid_);
}

inline bool ToolProcess::waitEnd(int milliseconds)
{
    ended_ = eventually([this] { return std::filesystem::exists(scratch_ / "status"); }, milliseconds);
    if (ended_)
        exitCode_ = std::atoi(testsupport::readFile(scratch_ / "status").c_str());
    return ended_;
}

inline std::string ToolProcess::text(const std::string& file)
{
    return testsupport::withLfLineEnds(testsupport::readFile(file));
}

inline int ToolProcess::exitCode() const
{
    return exitCode_;
}

inline bool ToolProcess::endedByCtrlC() const
{
    // Wine ends the process with the status, whose low byte the Linux side sees.
    constexpr unsigned long kControlCExit = 0xC000013A; // STATUS_CONTROL_C_EXIT
    return exitCode_ == static_cast<int>(kControlCExit & 0xFF);
}
#else
inline ToolProcess::ToolProcess(const std::vector<std::string>& arguments, const std::string& outFile,
                                const std::string& errFile)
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

inline ToolProcess::~ToolProcess()
{
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

inline void ToolProcess::interrupt()
{
    ::kill(pid_, SIGINT);
}

inline bool ToolProcess::waitEnd(int milliseconds)
{
    ended_ = eventually([this] { return ::waitpid(pid_, &status_, WNOHANG) == pid_; }, milliseconds);
    return ended_;
}

inline std::string ToolProcess::text(const std::string& file)
{
    return testsupport::readFile(file);
}

inline int ToolProcess::exitCode() const
{
    return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

inline bool ToolProcess::endedByCtrlC() const
{
    return ended_ && WIFSIGNALED(status_) && WTERMSIG(status_) == SIGINT;
}
#endif

} // namespace tooltest
