// Platform layer, POSIX: terminals (isatty) and their size (TIOCGWINSZ), the
// streams' modes, SIGINT, a prompt without echo (termios).
#include "platform/Console.h"

#include "platform/ToolProcess.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tarntools::platform {
namespace {

// Lock-free, so both the signal handler and any thread may touch it.
std::atomic<bool> g_interrupted{false};
static_assert(ATOMIC_BOOL_LOCK_FREE == 2, "the interrupt flag must be lock-free");

extern "C" void onInterrupt(int)
{
    g_interrupted.store(true);
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

int descriptorOf(StandardStream stream)
{
    switch (stream) {
    case StandardStream::input: return STDIN_FILENO;
    case StandardStream::output: return STDOUT_FILENO;
    case StandardStream::error: break;
    }
    return STDERR_FILENO;
}

constexpr int kDefaultTerminalColumns = 80;

} // namespace

bool isTerminal(StandardStream stream)
{
    return ::isatty(descriptorOf(stream)) == 1;
}

int terminalColumns(StandardStream stream)
{
    winsize size{};
    if (::ioctl(descriptorOf(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    std::string columns;
    if (environmentVariable("COLUMNS", columns)) {
        const long n = std::strtol(columns.c_str(), nullptr, 10);
        if (n > 0 && n < 10000)
            return static_cast<int>(n);
    }
    return kDefaultTerminalColumns;
}

bool useCursorControls(StandardStream stream)
{
    std::string term;
    return isTerminal(stream) && environmentVariable("TERM", term) && !term.empty() && term != "dumb";
}

void useBinaryMode(StandardStream) {}

void catchInterrupt()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool interruptRequested()
{
    return g_interrupted.load();
}

bool readHiddenLine(const std::string& prompt, std::string& line)
{
    // Echo goes off before the prompt shows: whatever is typed once the prompt
    // is up is never echoed, and the flush discards only what was typed blind
    // before it.
    termios saved{};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    line.clear();
    bool got = false;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        got = true;
        if (c == '\n')
            break;
        line += c;
    }
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return got;
}

const char* useUtf8Console()
{
    return nullptr;
}

} // namespace tarntools::platform
