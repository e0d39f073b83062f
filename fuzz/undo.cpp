// Arbitrary bytes loaded as an undo file, with a few kinds registered: no crash,
// no hang, and the container consistent afterwards. Whatever was loaded stores,
// or the store refuses and leaves the file alone; when it stores, loading that
// file gives back the same steps, kinds, attributes and values, and storing
// them again gives the same bytes (unless the first file holds a group whose
// members were all left out). The same bytes, cut into keys and values, make
// one more step: whenever that stores, it loads back unchanged.
#include <tarntools/core/TarnConvert.h>
#include <tarntools/undo/UndoContainer.h>
#include <tarntools/undo/UndoItem.h>
#include <tarntools/undo/UndoItemFactory.h>

#include "undo/UndoTestItems.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using tarntools::UndoAttributes;
using tarntools::UndoContainer;

// Keeps nothing.
class PlainItem : public tarntools::BaseUndoItem
{
public:
    std::wstring getId() override { return L"Plain"; }
    void setUndoAttributes(UndoAttributes&) override {}
    void getUndoAttributes(UndoAttributes&) override {}
    void undoItem() override {}
};

int adds = 0, resets = 0, loads = 0, others = 0;

bool countActs(UndoContainer::act_t act)
{
    switch (act) {
    case UndoContainer::ACT_ADD: ++adds; break;
    case UndoContainer::ACT_RESET: ++resets; break;
    case UndoContainer::ACT_LOAD: ++loads; break;
    default: ++others; break;
    }
    return true;
}

std::string scratch(const char* name)
{
    return "/tmp/fuzz_undo_" + std::to_string(::getpid()) + "_" + name;
}

// The scratch files of this process, removed when it ends.
struct ScratchFiles {
    const std::string input = scratch("input.xml"), first = scratch("first.xml"), second = scratch("second.xml");
    ~ScratchFiles()
    {
        for (const std::string* f : {&input, &first, &second})
            std::remove(f->c_str());
    }
};

std::wstring wide(const std::string& utf8)
{
    std::wstring w;
    tarnsdll::TarnConvert::UTF8_to_UTF16(utf8, w);
    return w;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int count(UndoContainer& c)
{
    UndoContainer copy(c);
    copy.installCallback(nullptr);
    int n = 0;
    while (copy.undo())
        ++n;
    return n;
}

// The bytes cut at every 0x00 byte into keys and values, taken in turn (values
// read as UTF-8): one Echo step.
tarntools::UndoItemPtr stepFromBytes(const std::uint8_t* data, std::size_t size)
{
    UndoAttributes attrs;
    std::string key, piece;
    bool inValue = false;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != 0) {
            piece += static_cast<char>(data[i]);
            continue;
        }
        if (inValue)
            tarnsdll::TarnConvert::UTF8_to_UTF16(piece, attrs[key]);
        else
            key = piece;
        inValue = !inValue;
        piece.clear();
    }
    return std::make_shared<undotest::EchoItem>(attrs);
}

// Whether the steps described by stored are those described by source, where
// source may also hold groups without members (a top-level group entry with
// no member's entry after it), which are not stored.
bool sameButEmptyGroups(const std::vector<std::wstring>& source, const std::vector<std::wstring>& stored)
{
    const auto isStep = [](const std::wstring& entry) { return entry.rfind(L"Echo{", 0) != 0; };
    std::size_t j = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (j < stored.size() && source[i] == stored[j]) {
            ++j;
            continue;
        }
        const bool memberless = source[i].rfind(L"UndoGroup(", 0) == 0 &&
                                (i + 1 == source.size() || isStep(source[i + 1]));
        if (!memberless)
            return false;
    }
    return j == stored.size();
}

// Stores c into first; a refusal must leave the file as it was. True when stored.
bool storeOrLeaveAlone(UndoContainer& c, const std::string& first)
{
    static const std::string kMarker = "not touched";
    {
        std::ofstream out(first, std::ios::binary | std::ios::trunc);
        out << kMarker;
    }
    if (c.storeUndoItems(wide(first)))
        return true;
    if (contents(first) != kMarker)
        std::abort();
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        auto* f = tarntools::UndoItemFactory::getInstance();
        f->registerUndoItemCreator(L"Echo", [] { return std::make_shared<undotest::EchoItem>(); });
        f->registerUndoItemCreator(L"Plain", [] { return std::make_shared<PlainItem>(); });
        return true;
    }();
    (void)registered;

    static const ScratchFiles files;
    const std::string &input = files.input, &first = files.first, &second = files.second;
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    UndoContainer c;
    adds = resets = loads = others = 0;
    c.installCallback(countActs);
    c.loadUndoItems(wide(input));
    const int held = count(c);
    if (resets != 1 || loads != 1 || others != 0 || held > 20 || adds < held || c.canUndo() != (held > 0) ||
        c.hasOpenTransaction())
        std::abort();

    if (storeOrLeaveAlone(c, first)) {
        UndoContainer again;
        if (!again.loadUndoItems(wide(first)) || count(again) > held)
            std::abort();
        if (!again.storeUndoItems(wide(second)))
            std::abort();
        // A group whose members were all empty groups is stored as an empty group
        // element, which the next store leaves out; otherwise the file is stable
        // and gives back what was stored, but for the groups the file left
        // members out of (unknown kinds), which are never stored.
        const std::string firstText = contents(first);
        if (firstText.find("name=\"UndoGroup\" />") == std::string::npos &&
            (firstText != contents(second) || !sameButEmptyGroups(undotest::describe(c), undotest::describe(again))))
            std::abort();
    }

    UndoContainer made;
    made.addUndoItem(stepFromBytes(data, size));
    if (storeOrLeaveAlone(made, first)) {
        UndoContainer back;
        if (!back.loadUndoItems(wide(first)) || undotest::describe(back) != undotest::describe(made))
            std::abort();
    }
    return 0;
}
