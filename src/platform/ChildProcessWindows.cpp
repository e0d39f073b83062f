// Platform layer, Windows: starting, reading and stopping a helper program with
// CreateProcessW and an anonymous pipe.
#include "platform/ChildProcess.h"

#include "platform/Utf8Windows.h"

#include <stdexcept>
#include <vector>

namespace tarntools::platform {
namespace {

// Runs a helper program with its standard output on an anonymous pipe and its standard error in a
// file. The constructor gathers the three handles the program gets, quotes the words into one
// command line and moves the process handle and the read end into handles_. readLine polls the
// pipe at this interval and collects bytes in pending_ until a line is complete; stop, also run by
// the destructor, terminates the process and closes both handles. Until the constructor's last
// steps OwnedHandle holds the pipe and file handles, so that an exception closes them.
constexpr DWORD kPollMilliseconds = 10;

// A name or argument as the program is given it; text that is not UTF-8 is
// refused rather than handed over changed.
std::wstring fromUtf8(const std::string& text)
{
    std::wstring wide;
    if (!utf8ToUtf16(text, wide))
        throw std::invalid_argument("a name or argument for the program is not UTF-8");
    return wide;
}

// Turns a GetLastError code into text that fits inside a longer message, hence without its closing
// full stop and line end. When the system has no text for the code, n is 0 and the number itself
// is reported.
std::string systemMessage(DWORD error)
{
    char text[512];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                   sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : message;
}

// One argument quoted so that the program's C runtime (CommandLineToArgvW
// rules) reads it back unchanged: backslashes count only before a quote.
void appendQuoted(std::wstring& line, const std::wstring& word)
{
    // An empty word needs quotes too, or it would vanish from the argument list.
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the run is doubled and one more backslash escapes the quote: a\"b has
        // one, so three are written. Before other characters the run stays as it is.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Sole owner of one handle, with null for none. CreateFileW reports failure as
// INVALID_HANDLE_VALUE, which is stored as null so that a single test serves and nothing invalid
// is closed.
class OwnedHandle
{
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return h_; }
    // Lets a system call store a handle here; an earlier one would be overwritten unclosed, so use
    // it on an empty object only.
    HANDLE* out() { return &h_; }
    HANDLE release()
    {
        const HANDLE h = h_;
        h_ = nullptr;
        return h;
    }
    void reset()
    {
        if (h_ != nullptr)
            CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

} // namespace

struct ChildProcess::Handles {
    HANDLE process = nullptr;
    HANDLE output = nullptr;
};

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::string& errorFile)
    : handles_(std::make_unique<Handles>())
{
    if (command.empty())
        throw std::invalid_argument("no program to start");
    // The three ends the program gets are inheritable, and the handle list below
    // hands it those alone, not every inheritable handle of the tool.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    OwnedHandle readEnd, writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0))
        throw std::runtime_error("cannot create a pipe: " + systemMessage(GetLastError()));
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    OwnedHandle errorOut(CreateFileW(fromUtf8(errorFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (errorOut.get() == nullptr)
        throw std::runtime_error("cannot create " + errorFile + ": " + systemMessage(GetLastError()));
    OwnedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (input.get() == nullptr)
        throw std::runtime_error("cannot open NUL: " + systemMessage(GetLastError()));

    // The attribute list keeps a pointer to this array, which must therefore live until
    // CreateProcessW has run.
    HANDLE inherited[] = {input.get(), writeEnd.get(), errorOut.get()};
    SIZE_T listSize = 0;
    // This first call is meant to fail: it only reports the size needed in listSize.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<unsigned char> listStorage(listSize);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listStorage.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize))
        throw std::runtime_error("cannot start " + command[0] + ": " + systemMessage(GetLastError()));
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr,
                                   nullptr)) {
        const DWORD error = GetLastError();
        DeleteProcThreadAttributeList(list);
        throw std::runtime_error("cannot start " + command[0] + ": " + systemMessage(error));
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = writeEnd.get();
    startup.StartupInfo.hStdError = errorOut.get();
    startup.lpAttributeList = list;

    const std::wstring program = fromUtf8(command[0]);
    std::wstring line;
    for (const std::string& word : command) {
        if (!line.empty())
            line += L' ';
        appendQuoted(line, fromUtf8(word));
    }
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, hence the modifiable buffer. The inherit
    // flag must be TRUE for the handle list to work.
    const BOOL created = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                                        nullptr, nullptr, &startup.StartupInfo, &started);
    // Saved first, since deleting the list could change the last error.
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(list);
    if (!created)
        throw std::runtime_error("cannot start " + command[0] + ": " + systemMessage(error));
    CloseHandle(started.hThread);
    handles_->process = started.hProcess;
    // The write end closes with its OwnedHandle on return, leaving the program's copy; once that
    // is gone too and the pipe is empty, PeekNamedPipe fails and readLine returns false.
    handles_->output = readEnd.release();
}

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::readLine(std::string& line, int timeoutMilliseconds)
{
    // An anonymous pipe has no overlapped reads: look at what is there and
    // read only that, so that no read ever blocks past the deadline.
    const ULONGLONG deadline = GetTickCount64() +
                               static_cast<ULONGLONG>(timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds);
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pending_.erase(0, end + 1);
            return true;
        }
        if (handles_->output == nullptr)
            return false;
        DWORD available = 0;
        if (!PeekNamedPipe(handles_->output, nullptr, 0, nullptr, &available, nullptr))
            return false;
        if (available == 0) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return false;
            // Sleeps 10 ms, or less near the end: with 4 ms left it sleeps 4. The test above keeps
            // the unsigned difference from wrapping.
            Sleep(static_cast<DWORD>(deadline - now < kPollMilliseconds ? deadline - now : kPollMilliseconds));
            continue;
        }
        char buffer[512];
        DWORD got = 0;
        if (!ReadFile(handles_->output, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr) ||
            got == 0)
            return false;
        pending_.append(buffer, got);
    }
}

void ChildProcess::stop(int timeoutMilliseconds)
{
    if (handles_->process != nullptr) {
        if (WaitForSingleObject(handles_->process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(handles_->process, 1);
            // TerminateProcess can return before the process is gone, so its end is awaited here.
            WaitForSingleObject(handles_->process,
                                static_cast<DWORD>(timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds));
        }
        CloseHandle(handles_->process);
        // Null marks it as closed, so the destructor's call after an explicit stop does nothing.
        handles_->process = nullptr;
    }
    if (handles_->output != nullptr) {
        CloseHandle(handles_->output);
        handles_->output = nullptr;
    }
}

} // namespace tarntools::platform
