// Platform layer, Windows: no crash dumps (SetUnhandledExceptionFilter,
// SetErrorMode, WerSetFlags).
#include "platform/CrashDumps.h"

#include "platform/WindowsApi.h"

// kernel32's, declared here: mingw-w64's werapi.h does not compile on its own
// (it uses types it never declares) and lacks the flag below.
extern "C" __declspec(dllimport) HRESULT WINAPI WerSetFlags(DWORD dwFlags);

namespace tarntools::platform {
namespace {

// WER_FAULT_REPORTING_FLAG_NOHEAP.
constexpr DWORD kReportsWithoutHeap = 1;

// Runs before the crash debugger and Windows Error Reporting would.
LONG WINAPI endAtOnce(EXCEPTION_POINTERS* exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

bool keepMemoryOutOfDumps()
{
    SetUnhandledExceptionFilter(endAtOnce);
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
    return SUCCEEDED(WerSetFlags(kReportsWithoutHeap));
}

} // namespace tarntools::platform
