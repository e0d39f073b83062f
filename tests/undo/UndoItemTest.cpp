// Undo items, the group step and the factory.
#include "UndoTestItems.h"

#include <gtest/gtest.h>

using namespace undotest;
using tarntools::UndoItemComposite;
using tarntools::UndoItemFactory;

namespace {

// Tests undo items in memory, without files: how a group passes undoItem and afterUndo on to its
// children, what its attributes and copies hold, and how the factory finds the creator for a kind.
// The group tests read the order of calls from the shared log, which the fixture clears first. The
// factory is a single instance, so a registration outlasts the test that made it, and the tests
// that register use different kind names.
class UndoItemTest : public ::testing::Test
{
protected:
    void SetUp() override { log().clear(); }
};

std::shared_ptr<UndoItemComposite> group()
{
    return std::static_pointer_cast<UndoItemComposite>(UndoItemComposite::Create());
}

} // namespace

TEST_F(UndoItemTest, GroupUndoesChildrenFromLastToFirstAndSkipsNull)
{
    auto g = group();
    g->addUndoItem(RecordingItem::make(L"A", {{"code", L"3"}}));
    g->addUndoItem(nullptr);
    g->addUndoItem(RecordingItem::make(L"B", {{"code", L"1"}}));
    g->addUndoItem(RecordingItem::make(L"C", {{"code", L"3"}}));

    g->undoItem();
    // Starts with an entry so that clearing the list would show. A and C both report 3, so the
    // result also proves that equal actions are not merged.
    UndoActions actions{7};
    g->afterUndo(actions);

    EXPECT_EQ(log(), (std::vector<std::wstring>{L"undo:C", L"undo:B", L"undo:A", L"after:C", L"after:B", L"after:A"}));
    // The group appends to the list it is given, in child order C, B, A.
    EXPECT_EQ(actions, (UndoActions{7, 3, 1, 3}));
}

TEST_F(UndoItemTest, EmptyGroupDoesNothing)
{
    auto g = group();
    UndoActions actions;
    g->undoItem();
    g->afterUndo(actions);
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(g->getId(), L"UndoGroup");
    EXPECT_EQ(g->getMessage(), L"");
}

TEST_F(UndoItemTest, GroupAttributesAreItsMessageOnly)
{
    auto g = group();
    g->setMessage(L"Move \u20ac");
    UndoAttributes attrs{{"message", L"old"}, {"other", L"kept"}};
    g->getUndoAttributes(attrs);
    EXPECT_EQ(attrs, (UndoAttributes{{"message", L"Move \u20ac"}, {"other", L"kept"}}));

    // When "message" is missing, the group takes an empty one and also adds that key to the
    // caller's map, as the comparison below shows.
    UndoAttributes without{{"name", L"UndoGroup"}};
    g->setUndoAttributes(without);
    EXPECT_EQ(g->getMessage(), L"");
    EXPECT_EQ(without, (UndoAttributes{{"message", L""}, {"name", L"UndoGroup"}}));

    UndoAttributes with{{"message", L"back"}};
    g->setUndoAttributes(with);
    EXPECT_EQ(g->getMessage(), L"back");
}

TEST_F(UndoItemTest, GroupCopiesShareTheChildren)
{
    auto g = group();
    auto child = RecordingItem::make(L"shared");
    g->addUndoItem(child);
    g->setMessage(L"m");
    UndoItemComposite copy(*g);
    EXPECT_EQ(copy.getMessage(), L"m");
    // The three owners are child itself, the list in g and the list in copy. Copying the children
    // as well would leave the count at 2.
    EXPECT_EQ(child.use_count(), 3);
    copy.undoItem();
    EXPECT_EQ(log(), std::vector<std::wstring>{L"undo:shared"});
}

namespace {

int firstCreated = 0;
int secondCreated = 0;

UndoItemPtr firstCreator()
{
    ++firstCreated;
    return RecordingItem::make(L"first");
}

UndoItemPtr secondCreator()
{
    ++secondCreated;
    return RecordingItem::make(L"second");
}

} // namespace

TEST(UndoItemFactoryTest, OneInstance)
{
    UndoItemFactory* f = UndoItemFactory::getInstance();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(UndoItemFactory::getInstance(), f);
}

TEST(UndoItemFactoryTest, LaterRegistrationReplacesAndLookUpIsExact)
{
    UndoItemFactory* f = UndoItemFactory::getInstance();
    f->registerUndoItemCreator(L"Kind", firstCreator);
    f->registerUndoItemCreator(L"Kind", secondCreator);

    UndoItemPtr made = f->createUndoItem(L"Kind");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<RecordingItem&>(*made).label(), L"second");
    // Zero shows that registering does not run a creator and that the replaced one is no longer
    // reached.
    EXPECT_EQ(firstCreated, 0);
    EXPECT_EQ(secondCreated, 1);

    // Case and a trailing blank both matter, and an unknown kind gives null. "UndoGroup" is not in
    // the factory either.
    for (const wchar_t* other : {L"kind", L"KIND", L"Kind ", L"", L"UndoGroup", L"Unregistered"})
        EXPECT_EQ(f->createUndoItem(other), nullptr) << std::string(other, other + std::wcslen(other));
    // Still 1, so none of the failed look-ups fell back to the registered creator.
    EXPECT_EQ(secondCreated, 1);
}

TEST(UndoItemFactoryTest, LambdaCreatorsWork)
{
    UndoItemFactory::getInstance()->registerUndoItemCreator(L"Lambda", [] { return RecordingItem::make(L"l"); });
    UndoItemPtr made = UndoItemFactory::getInstance()->createUndoItem(L"Lambda");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<RecordingItem&>(*made).label(), L"l");
}
