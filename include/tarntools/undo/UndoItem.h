// Undo items: the abstract item, its plain base for application kinds, and the
// group that makes several items one undo step.
#pragma once

#include <tarntools/Export.h>

#include <list>
#include <map>
#include <memory>
#include <string>

namespace tarntools {

class UndoItem;

// Items are always held by shared pointers; a group and a container may hold
// the same item.
using UndoItemPtr = std::shared_ptr<UndoItem>;

// An item's state as named texts: narrow names (ASCII in practice) in ascending
// byte order, wide (UTF-16) values. This is what the undo file stores.
using UndoAttributes = std::map<std::string, std::wstring>;

// Codes that items report after an undo; the container hands them to the caller.
using UndoActions = std::list<int>;

// One reversible change of the application. The application derives its kinds
// from this class (or BaseUndoItem) and registers a creator for each kind with
// UndoItemFactory, under the identifier getId() returns.
class TARNTOOLS_API UndoItem
{
public:
    UndoItem() = default;
    UndoItem(const UndoItem&) = default;
    UndoItem& operator=(const UndoItem&) = default;
    virtual ~UndoItem();

    // The identifier of the item's kind: its key with the factory and the value
    // of "name" in the undo file. Groups return "UndoGroup".
    virtual std::wstring getId() = 0;
    virtual std::wstring getMessage();
    virtual void setMessage(const std::wstring& m);
    // Restores the item's state from attrs (when an undo file is loaded).
    virtual void setUndoAttributes(UndoAttributes& attrs) = 0;
    // Adds the item's state to attrs (when an undo file is stored); must not clear it.
    virtual void getUndoAttributes(UndoAttributes& attrs) = 0;
    // Reverses the change. Runs while the undo lock is held (see UndoContainer).
    virtual void undoItem() = 0;
    // Called after undoItem() of the same step; may append codes to actions.
    // The default appends nothing.
    virtual void afterUndo(UndoActions& actions);

protected:
    std::wstring message; // empty after construction
};

// A convenient base for application kinds; adds nothing and stays abstract.
class TARNTOOLS_API BaseUndoItem : public UndoItem
{
public:
    BaseUndoItem() = default;
    BaseUndoItem(const BaseUndoItem&) = default;
    BaseUndoItem& operator=(const BaseUndoItem&) = default;
    ~BaseUndoItem() override;
};

struct UndoGroupAccess;

// One undo step made of several items, kept in the order they were added.
// Copies share the children. Undoing reverses the children from the last added
// to the first; null children are skipped.
class TARNTOOLS_API UndoItemComposite : public UndoItem
{
public:
    // A new group with an empty message and no children.
    static UndoItemPtr Create();

    UndoItemComposite() = default;
    UndoItemComposite(const UndoItemComposite&) = default;
    UndoItemComposite& operator=(const UndoItemComposite&) = default;
    ~UndoItemComposite() override;

    // "UndoGroup".
    std::wstring getId() override;
    // message = attrs["message"]; an absent key gives an empty message and is
    // added to attrs with an empty value.
    void setUndoAttributes(UndoAttributes& attrs) override;
    // attrs["message"] = message, replacing an earlier value; no other key.
    void getUndoAttributes(UndoAttributes& attrs) override;
    void undoItem() override;
    void afterUndo(UndoActions& actions) override;
    virtual void addUndoItem(UndoItemPtr item);

protected:
    std::list<UndoItemPtr> children;

private:
    friend struct UndoGroupAccess; // the container and its file read the members
};

} // namespace tarntools
