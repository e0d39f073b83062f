// Undo items and the group step.
#include <tarntools/undo/UndoItem.h>

#include "undo/UndoNames.h"

namespace tarntools {

using undonames::kGroupId;
using undonames::kMessageKey;

UndoItem::~UndoItem() = default;

std::wstring UndoItem::getMessage()
{
    return message;
}

void UndoItem::setMessage(const std::wstring& m)
{
    message = m;
}

void UndoItem::afterUndo(UndoActions&) {}

BaseUndoItem::~BaseUndoItem() = default;

UndoItemPtr UndoItemComposite::Create()
{
    return std::make_shared<UndoItemComposite>();
}

UndoItemComposite::~UndoItemComposite() = default;

std::wstring UndoItemComposite::getId()
{
    return kGroupId;
}

void UndoItemComposite::setUndoAttributes(UndoAttributes& attrs)
{
    // A group read without this key ends up with an empty message.
    message = attrs[kMessageKey];
}

void UndoItemComposite::getUndoAttributes(UndoAttributes& attrs)
{
    attrs[kMessageKey] = message;
}

void UndoItemComposite::undoItem()
{
    // Members are undone from the last added to the first, so each one meets the state it left
    // behind; null members are skipped.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (*it)
            (*it)->undoItem();
}

void UndoItemComposite::afterUndo(UndoActions& actions)
{
    // Every member adds to the same list in undo order; UndoContainer::undo then sorts it and
    // drops duplicates.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (*it)
            (*it)->afterUndo(actions);
}

void UndoItemComposite::addUndoItem(UndoItemPtr item)
{
    children.push_back(std::move(item));
}

} // namespace tarntools
