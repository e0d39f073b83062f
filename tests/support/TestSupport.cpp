// The helpers of TestSupport.h that need the system's own headers: on Windows,
// starting the Linux shell from a program that runs under Wine.
#include "support/TestSupport.h"

#ifdef _WIN32
#  include "platform/WindowsApi.h"

namespace testsupport {

// Wine runs a Linux program without a Windows process or thread for it, yet
// CreateProcessW reports success and hands back two values as the process's
// and the thread's handles that are none of the new program's (0xA in the
// failing runs, which Windows takes for handle 8; the value changed with the
// build). The C runtime's _spawnl, used here before, closed them, and so
// closed a handle of this program that had that number: its standard input
// first, and once the number had been given out again, a test server's
// listening socket, whose connections were then queued and never accepted
// ("logon timed out"). The values are therefore never used.
bool startLinuxShell(const std::string& script)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nul == INVALID_HANDLE_VALUE)
        return false;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    std::wstring line = L"/bin/sh \"" + std::filesystem::u8path(script).wstring() + L"\"";
    PROCESS_INFORMATION notHandles{};
    const BOOL started = CreateProcessW(L"/bin/sh", &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                        &notHandles);
    CloseHandle(nul);
    return started != FALSE;
}

} // namespace testsupport
#endif
