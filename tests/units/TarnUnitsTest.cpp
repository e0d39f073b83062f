// The unit set: Init, Change, index access, copies, forwarders, area text and
// the three shared sets.
#include <tarntools/units/TarnUnits.h>

#include <gtest/gtest.h>

#include <string>

// Both compilers refuse to build these if they need code at run time.
#if defined(__clang__)
#  define TEST_CONSTINIT [[clang::require_constant_initialization]]
#else
// GCC accepts this spelling in language modes before C++20, where the plain constinit keyword does
// not exist yet.
#  define TEST_CONSTINIT __constinit
#endif

namespace {

// Neither object is const; the macro only demands that no constructor has to run at start-up. That
// makes both usable from EarlyUser's constructor. Init is not called on constantSet, so it answers
// through the fallback metre.
TEST_CONSTINIT TarnUnits constantSet;
TEST_CONSTINIT TarnUnitMeter constantMeter;

// Uses the shared sets from a static constructor of the program, before main.
struct EarlyUser {
    std::string current;
    std::string text;
    // Starts at -1 so that the 0 expected later can only come from the Units() call in the
    // constructor.
    int count = -1;
    double read = 0.0;
    std::string constantText;

    // Only records results; the first test compares them once main is running the tests.
    EarlyUser()
    {
        current = units.Current();
        text = unitsExport.fromMeterToString(1.5, true);
        count = unitsImport.Units();
        read = units.toMeter(std::string("2.25"));
        // An uninitialised set writes with the fallback's 4 decimals, so 0.25 becomes "0.2500 m".
        // Passing false leaves the symbol off: 2.0 becomes "2.0000".
        constantText = constantSet.fromMeterToString(0.25, true) + " " + constantMeter.fromMeterToString(2.0, false);
    }
};
// The order of dynamic initialisation between translation units is unspecified. This object
// therefore works reliably only as long as the shared sets need no constructor run of their own
// first.
EarlyUser earlyUser;

// The position here is the index in a filled set, and the spelling, "Milimeter" included, is what
// Init and Change match. Changing either breaks callers that select units by name or number.
const char* const kSetNames[] = {"Meter", "Milimeter",       "Yard",         "Inch",
                                 "Feet",  "Feet and Inches", "USSurveyFeet", "USSurveyFeet and Inch"};

TEST(SharedUnitSets, UsableFromStaticConstructorsBeforeMain)
{
    EXPECT_EQ(earlyUser.current, "Meter");
    EXPECT_EQ(earlyUser.text, "1.5000 m");
    EXPECT_EQ(earlyUser.count, 0);
    EXPECT_EQ(earlyUser.read, 2.25);
    EXPECT_EQ(earlyUser.constantText, "0.2500 m 2.0000");
}

// Needs the shared sets untouched. GetInitializedUnitsInitialisesOnce below fills units for the
// rest of the process, so this test has to run before it; GoogleTest keeps the order of definition
// unless told to shuffle.
TEST(SharedUnitSets, StartEmptyWithTheFallbackMetre)
{
    for (TarnUnits* set : {&units, &unitsImport, &unitsExport}) {
        EXPECT_EQ(set->Units(), 0);
        EXPECT_STREQ(set->Current(), "Meter");
        EXPECT_EQ(set->precision(), 4);
        EXPECT_STREQ(set->CurrentPtr()->digitsKey(), "DigMeter");
    }
    // The fallback metre unit is shared by every empty set.
    EXPECT_EQ(&units[0], &unitsExport[5]);
    // Index access and CurrentPtr lead to the same object in an empty set, even across two
    // different sets.
    EXPECT_EQ(units.CurrentPtr(), &unitsImport[0]);
}

// The switch to Feet and 2 decimals acts as a marker: a second Init would bring back Meter and the
// default precision. Afterwards units stays filled, with Feet as its current unit.
TEST(SharedUnitSets, GetInitializedUnitsInitialisesOnce)
{
    TarnUnits& first = getInitializedUnits();
    EXPECT_EQ(&first, &units);
    EXPECT_EQ(units.Units(), 8);
    EXPECT_STREQ(units.Current(), "Meter");
    units.Change("Feet");
    units.setPrecision(2);
    TarnUnits& second = getInitializedUnits();
    EXPECT_EQ(&second, &units);
    EXPECT_STREQ(units.Current(), "Feet");
    EXPECT_EQ(units.precision(), 2);
    EXPECT_EQ(unitsImport.Units(), 0);
}

// A null name is allowed and selects Meter. Init returns the number of units it built, the same
// number Units() then reports.
TEST(TarnUnitsInit, BuildsTheEightUnitsInOrder)
{
    TarnUnits set;
    EXPECT_EQ(set.Init(nullptr), 8);
    EXPECT_EQ(set.Units(), 8);
    for (unsigned int i = 0; i < 8; ++i)
        EXPECT_STREQ(set[i].Name(), kSetNames[i]) << i;
    EXPECT_STREQ(set.Current(), "Meter");
    // In a filled set the metre unit is the set's own element 0, not the shared fallback.
    EXPECT_EQ(&set.getMeterUnit(), &set[0]);
    EXPECT_EQ(set.CurrentPtr(), &set[0]);
}

TEST(TarnUnitsInit, NameSelectsTheCurrentUnit)
{
    struct Case {
        const char* name;
        const char* current;
    };
    // The last three names match no unit of the set: "Inch fraction" is a unit outside it and
    // "meter" differs in case. Init still builds all eight units and falls back to Meter instead
    // of failing.
    const Case cases[] = {
        {"Feet and Inches", "Feet and Inches"},
        {"USSurveyFeet and Inch", "USSurveyFeet and Inch"},
        {"Inch fraction", "Meter"},
        {"meter", "Meter"},
        {"", "Meter"},
    };
    for (const Case& c : cases) {
        TarnUnits set;
        EXPECT_EQ(set.Init(c.name), 8);
        EXPECT_STREQ(set.Current(), c.current) << c.name;
    }
    TarnUnits set;
    set.Init("Feet and Inches");
    EXPECT_EQ(set.CurrentPtr(), &set[5]);
}

// Changes one unit that is not current (index 0) and the current one (Yard, index 2), so the test
// notices an Init that resets only one of them. The defaults coming back are 4 and 3.
TEST(TarnUnitsInit, InitAgainResetsPrecisionsAndCurrent)
{
    TarnUnits set;
    set.Init("Yard");
    set[0].setPrecision(9);
    set.setPrecision(7);
    set.Init(nullptr);
    EXPECT_EQ(set[0].precision(), 4);
    EXPECT_EQ(set[2].precision(), 3);
    EXPECT_STREQ(set.Current(), "Meter");
}

TEST(TarnUnitsChange, MatchesNamesExactly)
{
    TarnUnits set;
    // Fails although Current() would already say "Meter": an empty set has no units to match, and
    // the fallback does not count as one.
    EXPECT_FALSE(set.Change("Meter"));
    EXPECT_FALSE(set.Change(nullptr));
    set.Init("Inch");
    EXPECT_TRUE(set.Change("USSurveyFeet"));
    EXPECT_STREQ(set.Current(), "USSurveyFeet");
    EXPECT_EQ(set.CurrentPtr(), &set[6]);
    // A failed Change, whether for a near miss, a trailing space or null, leaves the current unit
    // as it was.
    EXPECT_FALSE(set.Change("Yards"));
    EXPECT_FALSE(set.Change("USSurveyFeet "));
    EXPECT_FALSE(set.Change(nullptr));
    EXPECT_STREQ(set.Current(), "USSurveyFeet");
}

TEST(TarnUnitsAccess, OutOfRangeIndexGivesTheFallbackMetre)
{
    TarnUnits empty;
    TarnUnit& fallback = empty[0];
    EXPECT_STREQ(fallback.Name(), "Meter");
    EXPECT_EQ(empty.CurrentPtr(), &fallback);
    EXPECT_EQ(&empty.getMeterUnit(), &fallback);

    TarnUnits set;
    set.Init("Feet");
    // 8 is the first index past the end, and 0xFFFFFFFF is what -1 becomes as a 32-bit unsigned
    // index. Both give a usable unit instead of reading outside the set.
    EXPECT_EQ(&set[8], &fallback);
    EXPECT_EQ(&set[100], &fallback);
    EXPECT_EQ(&set[0xFFFFFFFFu], &fallback);
    EXPECT_NE(&set[0], &fallback);
}

TEST(TarnUnitsAccess, EmptySetsShareTheFallbackPrecision)
{
    TarnUnits a, b;
    // setPrecision returns the previous value, here the fallback's 4. With no units of its own,
    // set a writes to the shared fallback, so b sees the 6 as well.
    EXPECT_EQ(a.setPrecision(6), 4);
    EXPECT_EQ(b.precision(), 6);
    EXPECT_EQ(b.fromMeterToString(1.0, true), "1.000000 m");
    // Also puts the fallback back to 4, which other tests with empty sets expect.
    EXPECT_EQ(a.setPrecision(4), 6);
}

TEST(TarnUnitsCopy, CopiesCurrentUnitAndPrecisions)
{
    TarnUnits set;
    set.Init("Inch");
    set[0].setPrecision(2);
    set[7].setPrecision(6);
    const TarnUnits copy(set);
    EXPECT_EQ(copy.Units(), 8);
    EXPECT_STREQ(copy.Current(), "Inch");
    // The object behind this reference is declared const, so the test may only read through it.
    TarnUnits& copied = const_cast<TarnUnits&>(copy);
    EXPECT_NE(&copied[0], &set[0]);
    EXPECT_EQ(copied[0].precision(), 2);
    EXPECT_EQ(copied[7].precision(), 6);
    EXPECT_EQ(copied[3].precision(), 2); // the inch's default
    EXPECT_EQ(copied[4].precision(), 4);

    // Resetting the source must not reach the copy, which owns its units.
    set.Init(nullptr);
    EXPECT_EQ(set[0].precision(), 4);
    EXPECT_EQ(copied[0].precision(), 2);

    TarnUnits assigned;
    assigned.Init("Yard");
    assigned = copy;
    EXPECT_STREQ(assigned.Current(), "Inch");
    EXPECT_EQ(assigned[7].precision(), 6);
}

// Copying does not preserve emptiness: the target ends up as if Init(nullptr) had been called on
// it. An assigned set loses its earlier unit and precisions too, so Feet goes from 1 decimal back
// to 4.
TEST(TarnUnitsCopy, CopyOfAnEmptySetIsInitialisedWithTheMetre)
{
    TarnUnits empty;
    const TarnUnits copy(empty);
    EXPECT_EQ(copy.Units(), 8);
    EXPECT_STREQ(copy.Current(), "Meter");

    TarnUnits assigned;
    assigned.Init("Feet");
    assigned[4].setPrecision(1);
    assigned = empty;
    EXPECT_EQ(assigned.Units(), 8);
    EXPECT_STREQ(assigned.Current(), "Meter");
    EXPECT_EQ(assigned[4].precision(), 4);
}

TEST(TarnUnitsCopy, SelfAssignmentChangesNothing)
{
    TarnUnits set;
    set.Init("Feet and Inches");
    set[0].setPrecision(2);
    set.setPrecision(6);
    // Comparing the address shows that self-assignment did not rebuild the units, which equal
    // names and precisions alone would not prove.
    TarnUnit* const before = set.CurrentPtr();
    TarnUnits& alias = set;
    set = alias;
    EXPECT_EQ(set.CurrentPtr(), before);
    EXPECT_STREQ(set.Current(), "Feet and Inches");
    EXPECT_EQ(set[0].precision(), 2);
    EXPECT_EQ(set.precision(), 6);
}

TEST(TarnUnitsForward, ForwardersAnswerForTheCurrentUnit)
{
    TarnUnits set;
    set.Init("USSurveyFeet and Inch");
    const TarnUnitUSSurveyFootInch reference;
    EXPECT_STREQ(set.Unit(), "ft");
    EXPECT_STREQ(set.UnitW(), L"ft");
    EXPECT_STREQ(set.UnitSmall(), "in");
    EXPECT_STREQ(set.UnitSmallW(), L"in");
    EXPECT_EQ(set.fromMeter(1.0), reference.fromMeter(1.0));
    // The survey foot is 1200/3937 m, so 3937 ft is exactly 1200 m and an exact comparison is
    // possible.
    EXPECT_EQ(set.toMeter(3937.0), 1200.0);
    EXPECT_EQ(set.smallFromMeter(1.0), reference.smallFromMeter(1.0));
    EXPECT_EQ(set.smallToMeter(12.0), reference.smallToMeter(12.0));
    // Text is read with 0.3048 m to the foot and 0.0254 m to the inch, giving 1.6002 m, unlike the
    // numeric overload above, which uses the survey foot.
    EXPECT_EQ(set.toMeter(std::string("5' 3''")), 5 * 0.3048 + 3 * 0.0254);
    EXPECT_EQ(set.smallToMeter(std::string("3")), 3 * 0.0254);
    EXPECT_EQ(set.getFormat(), TarnUnit::eFeetInch);
    // 1 m is 39.37 in by the survey definition, that is 3 ft and 3.37 in. Trailing zeros are
    // dropped, so the text is the same at 4 decimals here and at 2 decimals below.
    EXPECT_EQ(set.fromMeterToString(1.0, false), "3' 3.37''");
    EXPECT_EQ(set.fromMeterToStringSmall(1.0, true), "39.370 in");
    EXPECT_EQ(set.precisionSmall(), 3);
    EXPECT_EQ(set.setPrecision(2), 4);
    EXPECT_EQ(set.precision(), 2);
    EXPECT_EQ(set[7].precision(), 2);
    EXPECT_EQ(set.fromMeterToString(1.0, false), "3' 3.37''");
    set.Change("Milimeter");
    EXPECT_STREQ(set.UnitSmall(), "");
    EXPECT_EQ(set.toMeter(std::string("1500")), 1.5);
}

TEST(TarnUnitsArea, WrittenInTheSquareOfTheCurrentUnit)
{
    struct Case {
        const char* unit;
        double squareMetres;
        const char* text;
    };
    // The texts fit one significant digit more than the unit's precision. Inch has 2, so 1550.003
    // shrinks to 1.55e+03; Meter has 4, so 123456.789 becomes 1.2346e+05.
    const Case cases[] = {
        {"Meter", 1.0, "1 square m"}, {"Feet", 1.0, "10.764 square ft"},   {"Milimeter", 2.5, "2.5e+06 square mm"},
        {"Yard", 0.0, "0 square yd"}, {"Inch", 1.0, "1.55e+03 square in"}, {"Meter", 123456.789, "1.2346e+05 square m"},
    };
    for (const Case& c : cases) {
        TarnUnits set;
        set.Init(c.unit);
        EXPECT_EQ(set.fromSquareMeterToString(c.squareMetres), c.text) << c.unit;
    }
    TarnUnits empty;
    EXPECT_EQ(empty.fromSquareMeterToString(2.0), "2 square m");
}

} // namespace
