// The undo stack and its XML file.
#include <tarntools/undo/UndoContainer.h>

#include <tarntools/undo/QuickXML.h>
#include <tarntools/undo/UndoItemFactory.h>

#include <tarntools/core/TarnConvert.h>

#include "undo/UndoLock.h"
#include "undo/UndoNames.h"
#include "undo/XmlLimits.h"

#include <algorithm>
#include <memory>
#include <new>
#include <tinyxml.h>

namespace tarntools {

using namespace undonames;

// Reaches the members of a group: closing a transaction looks whether it
// received any, and the file nests them inside the group's element.
struct UndoGroupAccess {
    static const std::list<UndoItemPtr>* membersOf(UndoItem& item)
    {
        auto* group = dynamic_cast<UndoItemComposite*>(&item);
        return group != nullptr ? &group->children : nullptr;
    }
    static const std::list<UndoItemPtr>& membersOfGroup(const UndoItemComposite& group) { return group.children; }
};

namespace {

constexpr int kDefaultMaxUndo = 20;

// Level of a step's element: inside the root element "UndoList".
constexpr int kStepLevel = 2;

// Whether TinyXML reads the key back as the attribute name it was written as:
// a name of ASCII letters, digits, '_', '-', '.' and ':' that starts with a
// letter or '_'. (XML would allow a leading ':', but TinyXML's reader does not
// take it.) Other names would be written raw and make the whole file
// unreadable, or lose the step.
bool isAttributeName(const std::string& key)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    const auto nameCharacter = [&](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    };
    return !key.empty() && letter(key[0]) && std::all_of(key.begin() + 1, key.end(), nameCharacter);
}

// Whether the value comes back from the file as it is: the file holds text up
// to its first NUL. (Every other unit comes back, a lone surrogate included;
// a unit above 0xFFFF stands for its surrogate pair and comes back as that.)
bool survivesTheFile(const std::wstring& value)
{
    return value.find(L'\0') == std::wstring::npos;
}

// The element of one item at the given level and, for a group, of its
// members; null for a null item and for an empty group (a group is stored
// only with members). A kind that claims the group's identifier without being
// a group has no members. Sets refused, and gives null, where the item or a
// member holds an attribute the file cannot give back, or nests deeper than
// the loader reads.
std::unique_ptr<TiXmlElement> buildElement(const UndoItemPtr& item, int level, bool& refused)
{
    if (!item)
        return nullptr;
    if (level > xmllimits::kMaxNesting) {
        refused = true;
        return nullptr;
    }
    auto element = std::make_unique<TiXmlElement>(kStepElement);
    UndoAttributes attrs;
    item->getUndoAttributes(attrs);
    const std::wstring id = item->getId();
    attrs[kNameKey] = id;
    if (attrs.size() > static_cast<std::size_t>(xmllimits::kMaxAttributes)) {
        refused = true;
        return nullptr;
    }
    for (const auto& [key, value] : attrs) {
        if (!isAttributeName(key) || !survivesTheFile(value)) {
            refused = true;
            return nullptr;
        }
        QuickXML::setAttributeUTF8(element.get(), key.c_str(), value.c_str());
    }
    if (id != kGroupId)
        return element;

    const std::list<UndoItemPtr>* members = UndoGroupAccess::membersOf(*item);
    if (members == nullptr || members->empty())
        return nullptr;
    for (const UndoItemPtr& member : *members) {
        if (auto child = buildElement(member, level + 1, refused))
            element->LinkEndChild(child.release());
        if (refused)
            return nullptr;
    }
    return element;
}

UndoItemPtr makeItem(const TiXmlElement& element)
{
    UndoAttributes attrs;
    for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next())
        if (*a->Name() != '\0')
            tarnsdll::TarnConvert::UTF8_to_UTF16(a->Value(), attrs[a->Name()]);

    const std::wstring id = attrs[kNameKey];
    if (id == kGroupId) {
        UndoItemPtr group = UndoItemComposite::Create();
        group->setUndoAttributes(attrs);
        auto* composite = static_cast<UndoItemComposite*>(group.get());
        for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            if (UndoItemPtr member = makeItem(*child))
                composite->addUndoItem(std::move(member));
        return group;
    }
    UndoItemPtr item = UndoItemFactory::getInstance()->createUndoItem(id);
    if (item)
        item->setUndoAttributes(attrs);
    return item;
}

} // namespace

UndoContainer::UndoContainer()
    : maxUndo(kDefaultMaxUndo), callback(nullptr), transactionOpen(false), locked(false), stepCount(0)
{}

UndoContainer::UndoContainer(const UndoContainer& other)
    : items(other.items),
      maxUndo(other.maxUndo),
      callback(other.callback),
      transactionOpen(other.transactionOpen.load()),
      locked(other.locked.load()),
      actions(other.actions),
      transaction(other.transaction),
      stepCount(other.stepCount.load())
{}

UndoContainer& UndoContainer::operator=(const UndoContainer& other)
{
    if (this != &other) {
        items = other.items;
        maxUndo = other.maxUndo;
        callback = other.callback;
        transactionOpen = other.transactionOpen.load();
        locked = other.locked.load();
        actions = other.actions;
        transaction = other.transaction;
        stepCount = other.stepCount.load();
    }
    return *this;
}

UndoContainer::~UndoContainer()
{
    reset();
}

void UndoContainer::dropOldestBeyondLimit()
{
    while (maxUndo >= 0 && items.size() > static_cast<std::size_t>(maxUndo))
        items.pop_front();
    stepCount = items.size();
}

void UndoContainer::setMaxUndo(int n)
{
    maxUndo = n;
    dropOldestBeyondLimit();
}

void UndoContainer::addUndoItem(UndoItemPtr item)
{
    if (locked)
        return;
    UndoLock lock(undoMutex);
    if (transactionOpen && transaction) {
        transaction->addUndoItem(std::move(item));
    } else {
        items.push_back(std::move(item));
        // One step at most: the limit was kept before this one came.
        if (maxUndo >= 0 && items.size() > static_cast<std::size_t>(maxUndo))
            items.pop_front();
        stepCount = items.size();
    }
    if (callback != nullptr)
        callback(ACT_ADD);
}

void UndoContainer::openTransaction(const std::wstring& message)
{
    if (locked)
        return;
    UndoLock lock(undoMutex);
    if (transactionOpen)
        return;
    transactionOpen = true;
    transaction = std::static_pointer_cast<UndoItemComposite>(UndoItemComposite::Create());
    transaction->setMessage(message);
}

void UndoContainer::closeTransaction()
{
    if (locked)
        return;
    transactionOpen = false;
    std::shared_ptr<UndoItemComposite> group = std::move(transaction);
    transaction.reset();
    if (group && !UndoGroupAccess::membersOfGroup(*group).empty())
        addUndoItem(std::move(group));
}

bool UndoContainer::hasOpenTransaction()
{
    return transactionOpen;
}

void UndoContainer::lockUndo()
{
    locked = true;
}

void UndoContainer::unlockUndo()
{
    locked = false;
}

void UndoContainer::installCallback(Callback cb)
{
    callback = cb;
}

bool UndoContainer::canUndo()
{
    return stepCount > 0;
}

UndoItemPtr UndoContainer::getUndoItem()
{
    return items.empty() ? nullptr : items.back();
}

bool UndoContainer::undo()
{
    if (stepCount == 0)
        return false;
    UndoLock lock(undoMutex);
    // Another thread may have emptied the stack since the look above.
    if (items.empty())
        return false;
    locked = true;
    const UndoItemPtr step = std::move(items.back());
    items.pop_back();
    stepCount = items.size();
    if (step) {
        actions.clear();
        step->undoItem();
        step->afterUndo(actions);
        actions.sort();
        actions.unique();
    }
    locked = false;
    if (callback != nullptr)
        callback(ACT_UNDO);
    return true;
}

std::list<int>& UndoContainer::getActions()
{
    return actions;
}

void UndoContainer::reset()
{
    {
        UndoLock lock(undoMutex);
        items.clear();
        stepCount = 0;
        transaction.reset();
    }
    transactionOpen = false;
    locked = false;
    if (callback != nullptr)
        callback(ACT_RESET);
}

bool UndoContainer::storeUndoItems(const std::wstring& path)
{
    UndoLock lock(undoMutex);
    TiXmlDocument doc;
    auto* root = new TiXmlElement(kRootElement);
    doc.LinkEndChild(root);
    bool refused = false;
    for (const UndoItemPtr& step : items) {
        if (auto element = buildElement(step, kStepLevel, refused))
            root->LinkEndChild(element.release());
        if (refused)
            break;
    }
    const bool written = !refused && SaveFile(doc, path.c_str());
    if (callback != nullptr)
        callback(ACT_STORE);
    return written;
}

bool UndoContainer::loadUndoItems(const std::wstring& path)
{
    reset();
    TiXmlDocument doc;
    bool parsed = false;
    try {
        parsed = LoadFile(doc, path.c_str(), TIXML_ENCODING_UNKNOWN);
    } catch (const std::bad_alloc&) {
        // A file too large to hold is as unreadable as a missing one.
    }
    const TiXmlElement* root = parsed ? doc.FirstChildElement(kRootElement) : nullptr;
    if (root != nullptr)
        for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            if (UndoItemPtr item = makeItem(*child))
                addUndoItem(std::move(item));
    if (callback != nullptr)
        callback(ACT_LOAD);
    return root != nullptr;
}

} // namespace tarntools
