// Platform layer, Windows: console handles, the console's Ctrl-C handler and
// the process id.
#include "platform/Console.h"

#include "platform/WindowsApi.h"

#include <atomic>

namespace tarntools::platform {
namespace {

// The handler runs on a thread of its own that the system starts.
std::atomic<bool> g_interrupted{false};

BOOL WINAPI onControl(DWORD event)
{
    if (event != CTRL_C_EVENT)
        return FALSE;
    // The first Ctrl-C is handled here; a second one goes on to the default
    // handler, which ends the process.
    return g_interrupted.exchange(true) ? FALSE : TRUE;
}

DWORD handleNumberOf(StandardStream stream)
{
    switch (stream) {
    case StandardStream::input: return STD_INPUT_HANDLE;
    case StandardStream::output: return STD_OUTPUT_HANDLE;
    case StandardStream::error: break;
    }
    return STD_ERROR_HANDLE;
}

} // namespace

bool isTerminal(StandardStream stream)
{
    // A character device that answers GetConsoleMode is a console; NUL and
    // serial ports are character devices too, but they do not answer.
    const HANDLE handle = GetStdHandle(handleNumberOf(stream));
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode) != 0;
}

void catchInterrupt()
{
    SetConsoleCtrlHandler(onControl, TRUE);
}

bool interruptRequested()
{
    return g_interrupted.load();
}

unsigned long processId()
{
    return GetCurrentProcessId();
}

} // namespace tarntools::platform
