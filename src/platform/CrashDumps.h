// Platform layer, for the tool: keeping the process's memory, and so the
// passwords it holds, out of core dumps and crash reports.
#pragma once

namespace tarntools::platform {

// From now on until the process ends, a crash writes none of its memory to a
// file and hands it to no other program. POSIX: the core file size limit
// becomes 0, the hard one too, so that nothing raises it again
// (setrlimit(RLIMIT_CORE)), and the process is no longer dumpable
// (prctl(PR_SET_DUMPABLE, 0)), which also keeps other processes of the user
// from attaching to it or reading its memory. Windows has no core files; a
// crash goes to the debugger registered for crashes or to Windows Error
// Reporting, which may keep a dump of the whole memory: an unhandled
// exception ends the process at once (SetUnhandledExceptionFilter), so that
// neither sees it, the fault dialog is off (SetErrorMode), and a report that
// bypasses the filter (a fail-fast exit) leaves out the heap, where the
// passwords live (WerSetFlags(WER_FAULT_REPORTING_FLAG_NOHEAP)). False when
// the system refused a step; the others are taken all the same.
bool keepMemoryOutOfDumps();

} // namespace tarntools::platform
