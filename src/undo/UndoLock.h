// The one process-wide lock of every undo container (a module-level object,
// defined with the others in core/ModuleObjects.cpp).
#pragma once

#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

namespace tarntools {

extern boost::mutex undoMutex;

using UndoLock = boost::unique_lock<boost::mutex>;

} // namespace tarntools
