// Platform layer, Windows: no crash dumps (SetUnhandledExceptionFilter,
// SetErrorMode, WerSetFlags).
#include "platform/CrashDumps.h"

#include "platform/WindowsApi.h"

#include <werapi.h>

namespace tarntools::platform {
namespace {

// WER_FAULT_REPORTING_FLAG_NOHEAP, which mingw-w64's werapi.h does not define.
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
