// Platform layer, Windows: console handles and code page, binary streams and
// the console's Ctrl-C handler.
#include "platform/Console.h"

#include "platform/ToolProcess.h"
#include "platform/WindowsApi.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

namespace tarntools::platform {
namespace {

// The handler runs on a thread of its own that the system starts.
std::atomic<bool> g_interrupted{false};

BOOL WINAPI onControl(DWORD event)
{
    if (event != CTRL_C_EVENT)
        return FALSE;
    // The first Ctrl-C is handled here; a second one ends the process with the
    // status Windows' own handler gives it. (Wine's default handler would end
    // it with status 0, which a script would read as success.)
    if (g_interrupted.exchange(true))
        ExitProcess(STATUS_CONTROL_C_EXIT);
    return TRUE;
}

constexpr int kDefaultTerminalColumns = 80;

DWORD handleNumberOf(StandardStream stream)
{
    switch (stream) {
    case StandardStream::input: return STD_INPUT_HANDLE;
    case StandardStream::output: return STD_OUTPUT_HANDLE;
    case StandardStream::error: break;
    }
    return STD_ERROR_HANDLE;
}

std::FILE* streamOf(StandardStream stream)
{
    switch (stream) {
    case StandardStream::input: return stdin;
    case StandardStream::output: return stdout;
    case StandardStream::error: break;
    }
    return stderr;
}

} // namespace

bool useCursorControls(StandardStream stream)
{
    const HANDLE handle = GetStdHandle(handleNumberOf(stream));
    DWORD mode = 0;
    if (!isTerminal(stream) || GetConsoleMode(handle, &mode) == 0)
        return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void useBinaryMode(StandardStream stream)
{
    std::FILE* file = streamOf(stream);
    // What the stream holds was written as text and goes out as such.
    if (stream != StandardStream::input)
        std::fflush(file);
    _setmode(_fileno(file), _O_BINARY);
}

bool isTerminal(StandardStream stream)
{
    // A character device that answers GetConsoleMode is a console; NUL and
    // serial ports are character devices too, but they do not answer.
    const HANDLE handle = GetStdHandle(handleNumberOf(stream));
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode) != 0;
}

int terminalColumns(StandardStream stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(handleNumberOf(stream)), &info) != 0 &&
        info.srWindow.Right >= info.srWindow.Left)
        return info.srWindow.Right - info.srWindow.Left + 1;
    std::string columns;
    if (environmentVariable("COLUMNS", columns)) {
        const long n = std::strtol(columns.c_str(), nullptr, 10);
        if (n > 0 && n < 10000)
            return static_cast<int>(n);
    }
    return kDefaultTerminalColumns;
}

void catchInterrupt()
{
    SetConsoleCtrlHandler(onControl, TRUE);
}

bool interruptRequested()
{
    return g_interrupted.load();
}

bool readHiddenLine(const std::string& prompt, std::string& line)
{
    // Echo goes off before the prompt shows, so nothing typed after it is seen.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    const bool console = GetConsoleMode(input, &saved) != 0;
    if (console)
        SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    line.clear();
    bool got = false;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF) {
        got = true;
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    if (console) {
        SetConsoleMode(input, saved);
        std::fputs("\n", stderr);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return got;
}

const char* useUtf8Console()
{
    if (isTerminal(StandardStream::output) || isTerminal(StandardStream::error))
        SetConsoleOutputCP(CP_UTF8);
    return "UTF-8";
}

} // namespace tarntools::platform
