// Platform layer, POSIX: terminals, SIGINT and the process id.
#include "platform/Console.h"

#include <atomic>
#include <csignal>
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

} // namespace

bool isTerminal(StandardStream stream)
{
    return ::isatty(descriptorOf(stream)) == 1;
}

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

unsigned long processId()
{
    return static_cast<unsigned long>(::getpid());
}

} // namespace tarntools::platform
