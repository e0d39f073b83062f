// The one process-wide lock of every undo container (a module-level object,
// defined with the others in src/ModuleObjects.cpp).
#pragma once

#include <mutex>

namespace tarntools {

// Non-recursive, as the container's rules require: a callback that records or
// undoes on any container while the lock is held deadlocks. std::mutex has a
// constant-initialising constructor, so the lock exists before any code of the
// library runs at load and is never torn down before its users.
extern std::mutex undoMutex;

using UndoLock = std::unique_lock<std::mutex>;

} // namespace tarntools
