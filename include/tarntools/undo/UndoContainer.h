// The undo stack: steps, transactions, the step limit, the lock against
// recording, the change callback and the undo file.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/undo/UndoItem.h>

#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <string>

namespace tarntools {

// Recording, undo, reset and store of every container serialise on one
// process-wide, non-recursive lock. The callback (for ACT_ADD, ACT_UNDO and
// ACT_STORE) and the items' undoItem(), afterUndo() and getUndoAttributes() run
// while that lock is held, on the caller's thread: code running there must not
// call reset(), undo() or storeUndoItems() of any container, nor addUndoItem()
// or openTransaction() of a container that is not locked. During undo() the
// container is locked, so recording on it from the undone code is ignored -
// and so is recording on it from any other thread until the undo ends.
//
// Several threads may record, undo, reset and store on one container at once.
// The rest is not synchronised with them: a transaction belongs to one thread,
// and setMaxUndo, installCallback, getUndoItem, getActions, copying and
// loadUndoItems must not run while another thread changes the container.
// canUndo, hasOpenTransaction and the lock flag may be read at any time.
class TARNTOOLS_API UndoContainer
{
public:
    // What the callback is told; its result is ignored.
    enum act_t {
        ACT_ADD = 1,   // a step was recorded (or an item went into the open transaction)
        ACT_UNDO = 2,  // a step was undone
        ACT_RESET = 3, // all steps were dropped
        ACT_LOAD = 4,  // an undo file was loaded (or the attempt ended)
        ACT_STORE = 5, // an undo file was stored (or the attempt ended)
    };
    using Callback = bool (*)(act_t);

    // Empty, a limit of 20 steps, no callback, no transaction, not locked.
    UndoContainer();
    // Copies share the items and the open group with the source.
    UndoContainer(const UndoContainer& other);
    UndoContainer& operator=(const UndoContainer& other);
    // Resets (the callback hears ACT_RESET), then frees everything.
    virtual ~UndoContainer();

    // The largest number of steps kept; a negative value means no limit. Drops
    // the oldest steps beyond a non-negative limit at once; no callback.
    void setMaxUndo(int n);

    // Records item as a new step, or into the open transaction (where the limit
    // does not apply). Beyond the limit the oldest step is dropped. Sends ACT_ADD.
    // Ignored while the container is locked. A null item is recorded like any other.
    void addUndoItem(UndoItemPtr item);

    // Starts collecting items into one group step with this message.
    // Transactions do not nest: while one is open, this does nothing.
    // Ignored while locked.
    void openTransaction(const std::wstring& message);
    // Ends the transaction; a group that received items becomes one step
    // (with the limit and ACT_ADD), an empty one is dropped silently.
    // Ignored while locked (the transaction stays open).
    void closeTransaction();
    bool hasOpenTransaction();

    // Suspends and resumes recording (addUndoItem and the transaction calls).
    void lockUndo();
    void unlockUndo();

    // Installs the callback that hears about every change; null removes it.
    void installCallback(Callback cb);

    bool canUndo();
    // The step undo() would reverse, or null; the step stays on the stack.
    UndoItemPtr getUndoItem();

    // Reverses the newest step and drops it: the step's undoItem(), then its
    // afterUndo() fill getActions(), sorted and without duplicates. False,
    // with no callback, when there is no step. Leaves the container unlocked
    // and sends ACT_UNDO (also when the step was null).
    bool undo();
    // The action codes of the last undo of a non-null step, ascending, unique.
    std::list<int>& getActions();

    // Drops all steps and the open transaction and unlocks the container;
    // the actions, the limit and the callback stay. Sends ACT_RESET.
    void reset();

    // Writes the steps, oldest first, into an XML file (lines end with CR LF)
    // at the UTF-16 path. Sends ACT_STORE. False when the file could not be
    // created or fully written; false too, with the file not touched, when an
    // item's attributes could not be loaded back as they are: a key that is
    // empty or not an XML name of ASCII letters, digits, '_', '-', '.' and ':'
    // (not starting with a digit, '-' or '.'), a value holding a NUL, more
    // than 256 attributes (the "name" included) or groups
    // nested deeper than the loader reads (1,000 levels of elements, the root
    // "UndoList" included). Whenever it gives true,
    // loadUndoItems of that file gives back the same steps, kinds, attributes
    // and values (an empty group is never stored).
    bool storeUndoItems(const std::wstring& path);
    // Replaces the steps by those of the undo file at the UTF-16 path, in file
    // order and under the step limit; an item whose kind is not registered with
    // UndoItemFactory is skipped. Resets first (ACT_RESET), sends ACT_ADD per
    // step and ACT_LOAD at the end. False when the file is missing, not a
    // regular file, unreadable, malformed or has no "UndoList" element (the
    // container then stays empty); true for a well-formed undo file, also when
    // some of its steps were skipped.
    bool loadUndoItems(const std::wstring& path);

private:
    void dropOldestBeyondLimit();

    std::list<UndoItemPtr> items; // oldest first
    int maxUndo;
    Callback callback;
    // Atomic because recording reads them before it takes the lock.
    std::atomic<bool> transactionOpen;
    std::atomic<bool> locked;
    std::list<int> actions;
    std::shared_ptr<UndoItemComposite> transaction;
    // The size of items, readable without the lock by canUndo() and undo().
    std::atomic<std::size_t> stepCount;
};

// The container of the process, constructed when the library is loaded and
// destroyed when it is unloaded: after the program's own globals, so its
// destruction, which resets it, would still call an installed callback and
// destroy the remaining steps. A program removes its callback
// (installCallback(nullptr)) and drops its steps (reset()) before main returns.
extern TARNTOOLS_API UndoContainer undoContainer;

} // namespace tarntools
