// The error table, the callback list and the stopwatch.
#include <tarntools/report/AppErrors.h>
#include <tarntools/report/TarnCB.h>
#include <tarntools/report/Zeitmessung.h>

#include "report/TickSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Def numbers a block upwards from its start number: 100 gets "a", 101 "b", 102 "c", and the null
// pointer ends the block, so 103 stays free. A number without a text, negative ones included,
// reads as "?".
TEST(AppErrorsTest, BlocksOfNumbersAndTheDefaultText)
{
    AppErrors errors;
    const char* block[] = {"a", "b", "c", nullptr};
    EXPECT_TRUE(errors.Def(100, block));
    EXPECT_STREQ(errors(100), "a");
    EXPECT_STREQ(errors(101), "b");
    EXPECT_STREQ(errors(102), "c");
    EXPECT_STREQ(errors(103), "?");
    EXPECT_STREQ(errors(-5), "?");

    // An empty string ends a block just as a null pointer does: "d" takes 103, and "e" behind the
    // gap reaches neither 104 nor 105.
    const char* endsAtEmpty[] = {"d", "", "e", nullptr};
    EXPECT_TRUE(errors.Def(103, endsAtEmpty));
    EXPECT_STREQ(errors(103), "d");
    EXPECT_STREQ(errors(104), "?");
    EXPECT_STREQ(errors(105), "?");
    // The square brackets do no lookup that shows here: they hand back the number itself, even
    // where no text is defined.
    EXPECT_EQ(errors[7], 7);
    EXPECT_EQ(errors[-1], -1);
}

TEST(AppErrorsTest, AClashIsRefusedAndKeepsWhatCameBefore)
{
    AppErrors errors;
    const char* block[] = {"a", "b", "c", nullptr};
    ASSERT_TRUE(errors.Def(100, block));
    const char* clash[] = {"x", nullptr};
    // 102 already holds "c" from the first block, so Def refuses the number and the older text
    // stays.
    EXPECT_FALSE(errors.Def(102, clash));
    EXPECT_STREQ(errors(102), "c");

    // The texts in front of the clash are stored, the rest is not looked at.
    const char* overlapping[] = {"p", "q", "r", "s", nullptr};
    // A result of false does not mean that nothing changed: 98 and 99 were free and are filled,
    // then "r" meets the taken 100, and there is no rollback.
    EXPECT_FALSE(errors.Def(98, overlapping));
    EXPECT_STREQ(errors(98), "p");
    EXPECT_STREQ(errors(99), "q");
    EXPECT_STREQ(errors(100), "a");
    EXPECT_STREQ(errors(101), "b");
}

TEST(AppErrorsTest, EmptyBlocksDefineNothing)
{
    AppErrors errors;
    // The end mark stands first, so the "a" behind it is not reached and 2 stays undefined.
    // Defining nothing counts as success, and so does a null array.
    const char* nullFirst[] = {nullptr, "a"};
    const char* emptyFirst[] = {"", "a", nullptr};
    EXPECT_TRUE(errors.Def(1, nullFirst));
    EXPECT_TRUE(errors.Def(1, emptyFirst));
    EXPECT_TRUE(errors.Def(1, nullptr));
    EXPECT_STREQ(errors(1), "?");
    EXPECT_STREQ(errors(2), "?");
}

TEST(AppErrorsTest, TextsAreCopiesAndTablesCopyTheirMap)
{
    AppErrors errors;
    char text[] = "original";
    const char* block[] = {text, nullptr};
    ASSERT_TRUE(errors.Def(5, block));
    // The block points into this writable array, so changing it after Def shows whether the table
    // kept the pointer or the characters.
    text[0] = 'X';
    EXPECT_STREQ(errors(5), "original");

    AppErrors copy(errors);
    const char* more[] = {"six", nullptr};
    // Number 6 goes into the copy's own map, which is why the original still answers "?" for it.
    ASSERT_TRUE(copy.Def(6, more));
    EXPECT_STREQ(copy(5), "original");
    EXPECT_STREQ(errors(6), "?");
    AppErrors assigned;
    assigned = copy;
    EXPECT_STREQ(assigned(6), "six");
}

TEST(AppErrorsTest, ABlockCannotRunPastTheLastNumber)
{
    AppErrors errors;
    const char* block[] = {"last", "beyond", nullptr};
    // "last" takes INT_MAX and "beyond" would need a number above it, which an int cannot hold.
    // Def returns false there instead of wrapping round, so INT_MIN stays undefined.
    EXPECT_FALSE(errors.Def(INT_MAX, block));
    EXPECT_STREQ(errors(INT_MAX), "last");
    EXPECT_STREQ(errors(INT_MIN), "?");
}

namespace {

// What the callbacks saw, in order.
std::vector<std::string> calls;

// Records its arguments as well, so a test can see that they arrive unchanged. Both texts must be
// non-null, because they are appended to a std::string.
int returns0(int a, int b, const char* s1, const char* s2)
{
    calls.push_back("0:" + std::to_string(a) + "," + std::to_string(b) + "," + s1 + "," + s2);
    return 0;
}
int returns5(int, int, const char*, const char*)
{
    calls.push_back("5");
    return 5;
}
int returns9(int, int, const char*, const char*)
{
    calls.push_back("9");
    return 9;
}
// Leaves no entry in calls, so the list counts just the callbacks that ran to their end.
int throws(int, int, const char*, const char*)
{
    throw std::runtime_error("from a callback");
}

class TarnCBTest : public ::testing::Test
{
protected:
    // The list is a global shared by the tests of this fixture, so entries of an earlier test
    // would spoil the counts.
    void SetUp() override { calls.clear(); }
};

} // namespace

TEST_F(TarnCBTest, CbBreakStopsAtTheFirstNonZeroResult)
{
    TarnCB list;
    // An empty list gives 0, the same result as a list whose callbacks all return 0.
    EXPECT_EQ(list.CbBreak(1, 2, "a", "b"), 0);
    list.InstallCallback(returns0);
    list.InstallCallback(returns5);
    list.InstallCallback(returns9);
    EXPECT_EQ(list.CbBreak(1, 2, "a", "b"), 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"0:1,2,a,b", "5"}));

    calls.clear();
    // CbAll ignores the results: the 5 that ended CbBreak does not keep returns9 from running.
    list.CbAll(-3, 4, "x", "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"0:-3,4,x,y", "5", "9"}));

    list.RemoveCallbacks();
    calls.clear();
    EXPECT_EQ(list.CbBreak(1, 2, "a", "b"), 0);
    list.CbAll(1, 2, "a", "b");
    EXPECT_TRUE(calls.empty());
}

TEST_F(TarnCBTest, TheSameFunctionTwiceIsCalledTwiceAndCopiesAreIndependent)
{
    TarnCB list;
    list.InstallCallback(returns0);
    list.InstallCallback(returns0);
    TarnCB copy(list);
    copy.InstallCallback(returns9);
    list.CbAll(0, 0, "", "");
    EXPECT_EQ(calls.size(), 2u);
    // The copy holds returns0 twice and then returns9, so CbBreak passes two zeros and stops at 9.
    // That adds three calls to the two made by the original list.
    EXPECT_EQ(copy.CbBreak(0, 0, "", ""), 9);
    EXPECT_EQ(calls.size(), 5u);

    TarnCB assigned;
    assigned = list;
    list.RemoveCallbacks();
    calls.clear();
    assigned.CbAll(0, 0, "", "");
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(TarnCBTest, AnExceptionPassesThroughAndStopsTheRest)
{
    TarnCB list;
    list.InstallCallback(returns0);
    list.InstallCallback(throws);
    list.InstallCallback(returns9);
    // returns0 adds an entry, then the exception leaves the list before returns9 runs. CbAll and
    // CbBreak do this once each, which makes two entries.
    EXPECT_THROW(list.CbAll(0, 0, "s", "t"), std::runtime_error);
    EXPECT_THROW(list.CbBreak(0, 0, "s", "t"), std::runtime_error);
    EXPECT_EQ(calls.size(), 2u);
}

namespace {

// Set it before creating a stopwatch, because the watch takes its starting point when it is
// constructed.
std::uint32_t fakeNow;
std::uint32_t fakeTicks()
{
    return fakeNow;
}

// Puts a controlled tick counter in place of the system's for one test.
class ZeitmessungTest : public ::testing::Test
{
protected:
    // The replaced source is kept so that TearDown can put it back; otherwise the later test of
    // the system counter would read fakeNow.
    void SetUp() override { previous_ = tarntools::report::setTickSource(fakeTicks); }
    void TearDown() override { tarntools::report::setTickSource(previous_); }

private:
    tarntools::report::TickSource previous_ = nullptr;
};

} // namespace

TEST_F(ZeitmessungTest, DurationsAcrossTheWrapOfTheCounter)
{
    fakeNow = 0xFFFFFF00u; // 256 ms before the counter wraps
    tarntools::Zeitmessung watch;
    fakeNow = 0x00000100u; // 256 ms after it
    // Unsigned subtraction carries the difference over the wrap: 0x00000100 - 0xFFFFFF00 is 0x200,
    // or 512.
    EXPECT_EQ(watch.duration(), 512u);
    EXPECT_EQ(watch.duration2last(), 512u);
    fakeNow = 0x00000200u;
    // The previous call moved the mark to 0x100, so 256 ms have passed since then, while duration
    // still counts from the start: 512 + 256 = 768.
    EXPECT_EQ(watch.duration2last(), 256u);
    EXPECT_EQ(watch.duration(), 768u);

    // Almost a whole period, still right.
    fakeNow = 0xFFFFFF00u - 1;
    // The counter stands one tick short of the starting value, so the difference is 2^32 - 1, the
    // longest one that 32 bits can hold. One tick more would read as 0.
    EXPECT_EQ(watch.duration(), 0xFFFFFFFFu);
}

TEST_F(ZeitmessungTest, Duration2LastMovesTheMarkWhileDurationDoesNot)
{
    fakeNow = 1000;
    tarntools::Zeitmessung watch;
    fakeNow = 1040;
    EXPECT_EQ(watch.duration2last(), 40u);
    // The mark moved to 1040 with the call before, and the counter has stood still since.
    EXPECT_EQ(watch.duration2last(), 0u);
    fakeNow = 1100;
    EXPECT_EQ(watch.duration(), 100u);
    EXPECT_EQ(watch.duration(), 100u);

    // The copy takes over both the start at 1000 and the mark at 1040, which gives 150 and 110 at
    // 1150.
    tarntools::Zeitmessung copy(watch);
    fakeNow = 1150;
    EXPECT_EQ(copy.duration(), 150u);
    EXPECT_EQ(copy.duration2last(), 110u);
    tarntools::Zeitmessung assigned;
    assigned = watch;
    // Reading the copy moved the copy's mark alone; watch still had its mark at 1040 when it was
    // assigned, so 110 comes out again.
    EXPECT_EQ(assigned.duration2last(), 110u);
}

// Uses no fixture, so the real tick source is in place. The upper bounds are wide because a busy
// machine may delay the test.
TEST(ZeitmessungSystemTest, MeasuresTheSystemCounter)
{
    tarntools::Zeitmessung watch;
    const unsigned start = watch.duration2last();
    EXPECT_LT(start, 1000u);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const unsigned total = watch.duration();
    EXPECT_GE(total, 30u);
    EXPECT_LT(total, 10000u);
    EXPECT_LE(watch.duration2last(), watch.duration());
}
