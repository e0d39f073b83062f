// The undo stack: limits, transactions, lock, callback, undo and reset.
#include "UndoTestItems.h"

#include <gtest/gtest.h>

using namespace undotest;
using Act = UndoContainer::act_t;

namespace {

// Records labelled items into a container and checks what it holds, what it reports and in which
// order it undoes. Three traces carry the results: log() gets the calls made on the items, acts()
// the callback's reports, and held() the labels still on the stack. The first two are shared
// between tests, so SetUp empties them before it installs the callback. The later tests work on
// containers of their own, to check destruction, copying and the exported container.
class UndoContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A container reports ACT_RESET when it is destroyed, so the one from the test before can
        // leave an entry behind after its body has ended.
        log().clear();
        acts().clear();
        c.installCallback(recordAct);
    }

    void add(const std::wstring& label, UndoAttributes extra = {})
    {
        c.addUndoItem(RecordingItem::make(label, std::move(extra)));
    }
    void addNumbered(int from, int to)
    {
        for (int i = from; i <= to; ++i)
            add(std::to_wstring(i));
    }
    // Labels of the held steps, newest first.
    std::vector<std::wstring> held()
    {
        std::vector<std::wstring> out;
        // The log also has "after:" entries, which are skipped; "undo:" is five characters long,
        // hence substr(5). The container keeps its steps, so a test can call this repeatedly.
        for (const std::wstring& e : undoLog(c))
            if (e.rfind(L"undo:", 0) == 0)
                out.push_back(e.substr(5));
        return out;
    }
    // Both ends are included: numbers(21, 17) gives 21, 20, 19, 18, 17, in the same newest-first
    // order as held().
    static std::vector<std::wstring> numbers(int newest, int oldest)
    {
        std::vector<std::wstring> out;
        for (int i = newest; i >= oldest; --i)
            out.push_back(std::to_wstring(i));
        return out;
    }

    UndoContainer c;
};

} // namespace

TEST_F(UndoContainerTest, StartsEmpty)
{
    UndoContainer fresh;
    EXPECT_FALSE(fresh.canUndo());
    EXPECT_EQ(fresh.getUndoItem(), nullptr);
    EXPECT_FALSE(fresh.hasOpenTransaction());
    EXPECT_TRUE(fresh.getActions().empty());
    EXPECT_FALSE(fresh.undo());
    // The default limit is 20.
    for (int i = 0; i < 25; ++i)
        fresh.addUndoItem(RecordingItem::make(L"x"));
    int steps = 0;
    while (fresh.undo())
        ++steps;
    EXPECT_EQ(steps, 20);
}

TEST_F(UndoContainerTest, DefaultLimitKeepsNewestTwentyThenShrinksAndGrows)
{
    addNumbered(1, 21);
    EXPECT_EQ(acts(), std::vector<Act>(21, UndoContainer::ACT_ADD));
    // Step 1 fell out when step 21 came in, yet all 21 additions were reported.
    EXPECT_EQ(held(), numbers(21, 2));

    acts().clear();
    // A lower limit drops the oldest steps without waiting for the next addition, and the callback
    // hears nothing of it.
    c.setMaxUndo(5);
    EXPECT_TRUE(acts().empty());
    EXPECT_EQ(held(), numbers(21, 17));

    c.setMaxUndo(-1);
    addNumbered(22, 60);
    // Lifting the limit does not bring dropped steps back, so the oldest is still 17.
    EXPECT_EQ(held(), numbers(60, 17));
    c.setMaxUndo(-7); // any negative value means no limit
    addNumbered(61, 61);
    // Steps 17 to 61 are held, which makes 61 - 17 + 1 = 45.
    EXPECT_EQ(held().size(), 45u);
}

TEST_F(UndoContainerTest, LimitZeroDropsEveryStepButStillReports)
{
    c.setMaxUndo(0);
    add(L"a");
    add(L"b");
    EXPECT_FALSE(c.canUndo());
    EXPECT_EQ(c.getUndoItem(), nullptr);
    EXPECT_EQ(acts(), (std::vector<Act>{UndoContainer::ACT_ADD, UndoContainer::ACT_ADD}));
    EXPECT_FALSE(c.undo());
    // An undo that finds no step returns false and reports nothing, so the two additions remain
    // the only entries.
    EXPECT_EQ(acts().size(), 2u);
}

TEST_F(UndoContainerTest, TransactionBecomesOneStepWithItsMessage)
{
    // The limit is smaller than the number of items in the group, so it would show if members were
    // counted as steps.
    c.setMaxUndo(2);
    c.openTransaction(L"Move three");
    EXPECT_TRUE(c.hasOpenTransaction());
    add(L"A", {{"code", L"3"}});
    add(L"B", {{"code", L"1"}});
    add(L"C", {{"code", L"3"}});   // the limit does not apply inside the group
    c.openTransaction(L"ignored"); // transactions do not nest
    add(L"D", {{"code", L"2"}});
    // The group is not a step until it is closed, so nothing can be undone yet.
    EXPECT_FALSE(c.canUndo());
    c.closeTransaction();
    EXPECT_FALSE(c.hasOpenTransaction());

    ASSERT_TRUE(c.canUndo());
    ASSERT_NE(c.getUndoItem(), nullptr);
    EXPECT_EQ(c.getUndoItem()->getId(), L"UndoGroup");
    EXPECT_EQ(c.getUndoItem()->getMessage(), L"Move three");
    // Each item is reported as it joins the group, and closing adds one report for the group
    // itself: 4 + 1 = 5.
    EXPECT_EQ(acts(), std::vector<Act>(5, UndoContainer::ACT_ADD)); // four items and the step

    EXPECT_TRUE(c.undo());
    // Members are undone newest first. The "after" calls form a second pass in the same order,
    // which starts only when every member has been undone.
    EXPECT_EQ(log(), (std::vector<std::wstring>{L"undo:D", L"undo:C", L"undo:B", L"undo:A", L"after:D", L"after:C",
                                                L"after:B", L"after:A"}));
    // The codes 3, 1, 3, 2 come back sorted, with the repeated 3 listed once.
    EXPECT_EQ(c.getActions(), (std::list<int>{1, 2, 3}));
    EXPECT_FALSE(c.canUndo());
}

TEST_F(UndoContainerTest, EmptyTransactionAddsNothing)
{
    c.openTransaction(L"nothing");
    c.closeTransaction();
    EXPECT_FALSE(c.canUndo());
    EXPECT_TRUE(acts().empty());
    c.closeTransaction(); // without an open transaction
    EXPECT_TRUE(acts().empty());
}

TEST_F(UndoContainerTest, LockSuspendsRecordingAndTransactions)
{
    c.lockUndo();
    add(L"ignored");
    c.openTransaction(L"ignored");
    EXPECT_FALSE(c.hasOpenTransaction());
    EXPECT_FALSE(c.canUndo());
    EXPECT_TRUE(acts().empty());

    c.unlockUndo();
    c.openTransaction(L"t");
    add(L"in");
    c.lockUndo();
    // If closing took effect here, the group would be gone and the second close below would have
    // nothing to do.
    c.closeTransaction(); // stays open while locked
    EXPECT_TRUE(c.hasOpenTransaction());
    c.unlockUndo();
    c.closeTransaction();
    EXPECT_FALSE(c.hasOpenTransaction());
    EXPECT_EQ(held(), std::vector<std::wstring>{L"in"});
}

TEST_F(UndoContainerTest, ActionsAreSortedUniqueAndKeptForEmptyUndo)
{
    c.openTransaction(L"t");
    add(L"a", {{"code", L"3"}});
    add(L"b", {{"code", L"1"}});
    add(L"c", {{"code", L"3"}});
    add(L"d", {{"code", L"2"}});
    c.closeTransaction();
    // The null item goes on top of the group, so it is the first to be undone.
    c.addUndoItem(nullptr);

    acts().clear();
    // A null step is undone like any other: true and ACT_UNDO; the actions stay.
    ASSERT_TRUE(c.undo());
    // Nothing with a code has been undone so far, so there are no actions to keep. The group comes
    // next and supplies 1, 2 and 3.
    EXPECT_TRUE(c.getActions().empty());
    ASSERT_TRUE(c.undo());
    EXPECT_EQ(c.getActions(), (std::list<int>{1, 2, 3}));
    add(L"no code");
    ASSERT_TRUE(c.undo());
    // Undoing a real item replaces the earlier actions even when it has no code of its own, unlike
    // the null step.
    EXPECT_TRUE(c.getActions().empty());
    EXPECT_FALSE(c.undo());
    EXPECT_EQ(acts(), std::vector<Act>({UndoContainer::ACT_UNDO, UndoContainer::ACT_UNDO, UndoContainer::ACT_ADD,
                                        UndoContainer::ACT_UNDO}));
}

namespace {

// An item that records more steps into the container while it is undone.
class ReentrantItem : public tarntools::BaseUndoItem
{
public:
    // The item keeps only a reference, so the container must outlive it.
    explicit ReentrantItem(UndoContainer& c) : c_(c) {}
    std::wstring getId() override { return L"Reentrant"; }
    void setUndoAttributes(UndoAttributes&) override {}
    void getUndoAttributes(UndoAttributes&) override {}
    void undoItem() override
    {
        c_.addUndoItem(RecordingItem::make(L"from undo"));
        c_.openTransaction(L"from undo");
        c_.closeTransaction();
        // This entry shows that the item really was undone, so an empty stack afterwards means the
        // calls above were ignored.
        log().push_back(L"undo:reentrant");
    }

private:
    UndoContainer& c_;
};

} // namespace

TEST_F(UndoContainerTest, RecordingFromInsideUndoIsIgnored)
{
    c.lockUndo(); // undo unlocks whatever the state was
    c.unlockUndo();
    c.addUndoItem(std::make_shared<ReentrantItem>(c));
    acts().clear();
    // The lock stops recording but not undoing: undo still runs and leaves the container unlocked,
    // as the addition at the end shows.
    c.lockUndo();
    ASSERT_TRUE(c.undo());
    EXPECT_EQ(log(), std::vector<std::wstring>{L"undo:reentrant"});
    EXPECT_FALSE(c.canUndo());
    EXPECT_FALSE(c.hasOpenTransaction());
    EXPECT_EQ(acts(), std::vector<Act>{UndoContainer::ACT_UNDO});
    add(L"after"); // unlocked again
    EXPECT_TRUE(c.canUndo());
}

TEST_F(UndoContainerTest, ResetOfALockedContainerWithOpenTransaction)
{
    // Undoing this step leaves action 9 behind, which shows below that a reset keeps the last
    // actions.
    add(L"x", {{"code", L"9"}});
    ASSERT_TRUE(c.undo());
    add(L"kept until reset");
    c.openTransaction(L"open");
    add(L"in group");
    c.lockUndo();
    acts().clear();

    // One call drops the held step, the open group and the lock, and reports a single ACT_RESET.
    c.reset();
    EXPECT_FALSE(c.canUndo());
    EXPECT_FALSE(c.hasOpenTransaction());
    EXPECT_EQ(acts(), std::vector<Act>{UndoContainer::ACT_RESET});
    EXPECT_EQ(c.getActions(), std::list<int>{9});
    add(L"recorded"); // unlocked, and not into the dropped group
    EXPECT_EQ(held(), std::vector<std::wstring>{L"recorded"});
}

namespace {

// The callback is a plain function with no access to a test's locals, so it finds the vector
// through this pointer. It must be set before a container with that callback reports anything.
std::vector<Act>* destructionActs = nullptr;

bool recordDestruction(Act act)
{
    destructionActs->push_back(act);
    return false;
}

} // namespace

TEST(UndoContainerLifeTest, DestructionResetsAndCopiesShareItems)
{
    // Declared outside the inner block because the destructor of b still writes to it when that
    // block ends.
    std::vector<Act> seen;
    destructionActs = &seen;
    auto item = RecordingItem::make(L"shared");
    {
        UndoContainer a;
        a.addUndoItem(item);
        UndoContainer b(a);
        UndoContainer d;
        d = a;
        // The four owners are the local pointer and the containers a, b and d: copying a container
        // shares its items and does not clone them.
        EXPECT_EQ(item.use_count(), 4);
        EXPECT_EQ(b.getUndoItem(), item);
        // Only b gets the callback, after the copies were made, so three containers are destroyed
        // but just one reset is seen.
        b.installCallback(recordDestruction);
    }
    EXPECT_EQ(seen, std::vector<Act>{UndoContainer::ACT_RESET});
    // With the containers gone, the local pointer is the last owner.
    EXPECT_EQ(item.use_count(), 1);
}

TEST(UndoContainerLifeTest, TheExportedContainerIsUsable)
{
    // This container is global and may hold steps from elsewhere, so it is emptied first;
    // otherwise the last check could find an older step.
    tarntools::undoContainer.reset();
    tarntools::undoContainer.addUndoItem(RecordingItem::make(L"global"));
    EXPECT_TRUE(tarntools::undoContainer.canUndo());
    EXPECT_TRUE(tarntools::undoContainer.undo());
    EXPECT_FALSE(tarntools::undoContainer.canUndo());
}
