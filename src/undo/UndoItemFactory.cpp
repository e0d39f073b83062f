// The registry of undo item kinds.
#include <tarntools/undo/UndoItemFactory.h>

namespace tarntools {

UndoItemFactory* UndoItemFactory::getInstance()
{
    static UndoItemFactory instance;
    return &instance;
}

void UndoItemFactory::registerUndoItemCreator(const std::wstring& id, UndoItemCreator f)
{
    // A later registration under the same id replaces the earlier one.
    creators[id] = std::move(f);
}

UndoItemPtr UndoItemFactory::createUndoItem(std::wstring id)
{
    const auto it = creators.find(id);
    // An unknown id and an empty function both give null; the loader then leaves that element out.
    if (it == creators.end() || !it->second)
        return nullptr;
    return it->second();
}

} // namespace tarntools
