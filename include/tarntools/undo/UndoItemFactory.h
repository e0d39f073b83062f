// The process-wide registry that recreates undo items from their kind's identifier.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/undo/UndoItem.h>

#include <functional>
#include <map>
#include <string>

namespace tarntools {

// Makes a new item of one kind; a plain function without arguments will do.
using UndoItemCreator = std::function<UndoItemPtr()>;

// One instance per process, created on the first getInstance() and destroyed
// at the end of the process. It has no lock: register the kinds from one
// thread, before undo files are loaded.
class TARNTOOLS_API UndoItemFactory
{
public:
    static UndoItemFactory* getInstance();

    UndoItemFactory(const UndoItemFactory&) = default;
    UndoItemFactory& operator=(const UndoItemFactory&) = default;

    // Registers f under id; a second registration of id replaces the first.
    void registerUndoItemCreator(const std::wstring& id, UndoItemCreator f);
    // A new item of the kind id (exact, case-sensitive match), or null when
    // no creator is registered under id. "UndoGroup" is not registered: the
    // undo file loader builds groups itself.
    UndoItemPtr createUndoItem(std::wstring id);

private:
    UndoItemFactory() = default;
    ~UndoItemFactory() = default;

    std::map<std::wstring, UndoItemCreator> creators;
};

} // namespace tarntools
