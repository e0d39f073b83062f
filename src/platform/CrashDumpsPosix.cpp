// Platform layer, POSIX: no core dumps (setrlimit(RLIMIT_CORE), prctl(PR_SET_DUMPABLE)).
#include "platform/CrashDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace tarntools::platform {

bool keepMemoryOutOfDumps()
{
    const struct rlimit none {
        0, 0
    };
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

} // namespace tarntools::platform
