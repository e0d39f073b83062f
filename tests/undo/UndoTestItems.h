// Item kinds of the undo tests: each records what happens to it in one shared
// log, so that tests can see the order of undo and afterUndo calls.
#pragma once

#include <tarntools/undo/UndoContainer.h>
#include <tarntools/undo/UndoItem.h>
#include <tarntools/undo/UndoItemFactory.h>

#include <string>
#include <utility>
#include <vector>

namespace undotest {

using tarntools::UndoActions;
using tarntools::UndoAttributes;
using tarntools::UndoContainer;
using tarntools::UndoItemPtr;

// What the items did, in order: "undo:<label>" and "after:<label>".
inline std::vector<std::wstring>& log()
{
    static std::vector<std::wstring> entries;
    return entries;
}

// A kind whose whole state is its attribute map; "label" names it in the log
// and "code" (a number) is the action it reports after an undo.
class RecordingItem : public tarntools::BaseUndoItem
{
public:
    static constexpr const wchar_t* kId = L"Recording";

    explicit RecordingItem(const std::wstring& label = L"", UndoAttributes extra = {}) : attrs_(std::move(extra))
    {
        attrs_["label"] = label;
    }

    static UndoItemPtr create() { return std::make_shared<RecordingItem>(); }
    static UndoItemPtr make(const std::wstring& label, UndoAttributes extra = {})
    {
        return std::make_shared<RecordingItem>(label, std::move(extra));
    }

    std::wstring getId() override { return kId; }
    void setUndoAttributes(UndoAttributes& attrs) override { attrs_ = attrs; }
    void getUndoAttributes(UndoAttributes& attrs) override
    {
        for (const auto& [k, v] : attrs_)
            attrs[k] = v;
    }
    void undoItem() override { log().push_back(L"undo:" + label()); }
    void afterUndo(UndoActions& actions) override
    {
        log().push_back(L"after:" + label());
        const auto code = attrs_.find("code");
        if (code != attrs_.end())
            actions.push_back(std::stoi(code->second));
    }

    std::wstring label() const
    {
        const auto it = attrs_.find("label");
        return it == attrs_.end() ? std::wstring() : it->second;
    }
    const UndoAttributes& attributes() const { return attrs_; }

private:
    UndoAttributes attrs_;
};

// Registers the kinds above with the factory (idempotent).
inline void registerKinds()
{
    tarntools::UndoItemFactory::getInstance()->registerUndoItemCreator(RecordingItem::kId, RecordingItem::create);
}

// The callback's log: every act_t it was told, in order.
inline std::vector<UndoContainer::act_t>& acts()
{
    static std::vector<UndoContainer::act_t> entries;
    return entries;
}

inline bool recordAct(UndoContainer::act_t act)
{
    acts().push_back(act);
    return true;
}

// Labels of the steps a container holds, oldest first, found by undoing a copy.
// (Undoing a copy leaves the original alone: copies share items, not the list.)
inline std::vector<std::wstring> undoLog(UndoContainer& c)
{
    UndoContainer copy(c);
    copy.installCallback(nullptr);
    log().clear();
    while (copy.undo()) {
    }
    std::vector<std::wstring> out = log();
    log().clear();
    return out;
}

// A kind that keeps every attribute it is given and, when undone, logs its
// kind and attributes ("name" left out: the file puts the kind there).
class EchoItem : public tarntools::BaseUndoItem
{
public:
    static constexpr const wchar_t* kId = L"Echo";
    explicit EchoItem(UndoAttributes attrs = {}) : attrs_(std::move(attrs)) {}
    std::wstring getId() override { return kId; }
    void setUndoAttributes(UndoAttributes& attrs) override { attrs_ = attrs; }
    void getUndoAttributes(UndoAttributes& attrs) override { attrs.insert(attrs_.begin(), attrs_.end()); }
    void undoItem() override
    {
        std::wstring entry = L"Echo{";
        for (const auto& [key, value] : attrs_)
            if (key != "name")
                entry += std::wstring(key.begin(), key.end()) + L"=" + value + L";";
        log().push_back(entry + L"}");
    }

private:
    UndoAttributes attrs_;
};

// Every step newest first: its kind, a group's message (null for a null
// step), then what undoing it logs.
inline std::vector<std::wstring> describe(UndoContainer& c)
{
    UndoContainer copy(c);
    copy.installCallback(nullptr);
    log().clear();
    std::vector<std::wstring> out;
    while (copy.canUndo()) {
        const UndoItemPtr step = copy.getUndoItem();
        out.push_back(step ? step->getId() + L"(" + step->getMessage() + L")" : L"null");
        copy.undo();
        out.insert(out.end(), log().begin(), log().end());
        log().clear();
    }
    return out;
}

} // namespace undotest
