// Platform layer: how much more memory the process can really have.
#pragma once

#include <cstddef>

namespace tarntools::platform {

// Bytes the process can still take and write to without an allocation failing
// on a resource limit and without waking the kernel's out-of-memory killer.
// POSIX (Linux): the smallest of the headroom under RLIMIT_AS and RLIMIT_DATA,
// the headroom under the memory limit of the process's control group and of
// every group above it, and the memory the system reports available.
// Windows (GlobalMemoryStatusEx): the smallest of the commit charge still free
// to the process, its free address space and the available physical memory.
// The shared bounds keep a safety margin back, since other processes draw on
// them too.
std::size_t memoryHeadroom();

} // namespace tarntools::platform
