// The ten length units: identities, conversions to the last bit, precision,
// copies and the digits key.
#include <tarntools/units/TarnUnit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

// The tests check what each unit reports about itself, how it converts between metres and its main
// and small measure, and what happens to its settings when they are changed or copied. Tables hold
// makers rather than units, so each row works on a new object and no changed precision leaks into
// another test. Conversions are compared for exact equality, which makes the order of
// multiplications and divisions part of the expected behaviour. ChainUnit stands for a unit
// defined outside the library and shows that inherited functions call its overrides.
template <class Unit> std::unique_ptr<TarnUnit> make()
{
    return std::make_unique<Unit>();
}

struct Identity {
    std::function<std::unique_ptr<TarnUnit>()> make;
    // Taken from the static UnitName(), while name is checked against the virtual Name() too; both
    // must give the same text.
    const char* staticName;
    const char* name;
    const char* unit;
    const wchar_t* unitW;
    const char* small;
    const wchar_t* smallW;
    const char* key;
    int precision;
    int precisionSmall;
    TarnUnit::eFormat format;
    const char* validator;
};

// The small precision differs from the main one in several rows, so swapped fields would show. The
// yard's key has no "Dig" prefix, unlike the others, and only the inch fraction has a validator
// text other than the empty one.
const Identity kIdentities[] = {
    {make<TarnUnitMeter>, TarnUnitMeter::UnitName(), "Meter", "m", L"m", "mm", L"mm", "DigMeter", 4, 1,
     TarnUnit::eDecimal, ""},
    {make<TarnUnitMM>, TarnUnitMM::UnitName(), "Milimeter", "mm", L"mm", "", L"", "DigMM", 1, 1, TarnUnit::eDecimal,
     ""},
    {make<TarnUnitInch>, TarnUnitInch::UnitName(), "Inch", "in", L"in", "in", L"in", "DigInch", 2, 3,
     TarnUnit::eDecimal, ""},
    {make<TarnUnitInchFraction>, TarnUnitInchFraction::UnitName(), "Inch fraction", "in", L"in", "in", L"in",
     "DigInchFraction", 2, 3, TarnUnit::eFraction, " "},
    {make<TarnUnitFoot>, TarnUnitFoot::UnitName(), "Feet", "ft", L"ft", "in", L"in", "DigFoot", 4, 3,
     TarnUnit::eDecimal, ""},
    {make<TarnUnitFootInch>, TarnUnitFootInch::UnitName(), "Feet and Inches", "ft", L"ft", "in", L"in", "DigFootInch",
     4, 3, TarnUnit::eFeetInch, ""},
    {make<TarnUnitFootFraction>, TarnUnitFootFraction::UnitName(), "Feet and Inches fraction", "ft", L"ft", "in", L"in",
     "DigFootFraction", 4, 4, TarnUnit::eFeetInch, ""},
    {make<TarnUnitUSSurveyFoot>, TarnUnitUSSurveyFoot::UnitName(), "USSurveyFeet", "ft", L"ft", "in", L"in",
     "DigSurveyFoot", 4, 3, TarnUnit::eDecimal, ""},
    {make<TarnUnitUSSurveyFootInch>, TarnUnitUSSurveyFootInch::UnitName(), "USSurveyFeet and Inch", "ft", L"ft", "in",
     L"in", "DigSurveyFootInch", 4, 3, TarnUnit::eFeetInch, ""},
    {make<TarnUnitYard>, TarnUnitYard::UnitName(), "Yard", "yd", L"yd", "yd", L"yd", "Yard", 3, 3, TarnUnit::eDecimal,
     ""},
};

TEST(TarnUnitIdentity, EveryUnitNamesItselfAsTabled)
{
    for (const Identity& id : kIdentities) {
        SCOPED_TRACE(id.name);
        const std::unique_ptr<TarnUnit> unit = id.make();
        EXPECT_STREQ(unit->Name(), id.name);
        // STREQ compares the characters, so the two names need not share one pointer.
        EXPECT_STREQ(id.staticName, id.name);
        EXPECT_STREQ(unit->Unit(), id.unit);
        EXPECT_STREQ(unit->UnitW(), id.unitW);
        EXPECT_STREQ(unit->UnitSmall(), id.small);
        EXPECT_STREQ(unit->UnitSmallW(), id.smallW);
        EXPECT_STREQ(unit->digitsKey(), id.key);
        EXPECT_EQ(unit->precision(), id.precision);
        EXPECT_EQ(unit->precisionSmall(), id.precisionSmall);
        EXPECT_EQ(unit->getFormat(), id.format);
        EXPECT_STREQ(unit->getValidatorRegEx(), id.validator);
    }
    EXPECT_STREQ(TarnUnit::UnitName(), "?");
    // The numeric values are fixed as well, so reordering the enumerators fails here.
    EXPECT_EQ(TarnUnit::eDecimal, 0);
    EXPECT_EQ(TarnUnit::eFeetInch, 1);
    EXPECT_EQ(TarnUnit::eFraction, 2);
}

// One metre in each unit, and back, compared exactly.
TEST(TarnUnitConversion, OneMetreInEachUnit)
{
    struct Case {
        std::function<std::unique_ptr<TarnUnit>()> make;
        double one;
        double small;
    };
    // The inch and foot rows differ in the last digits of the small value: the foot multiplies its
    // rounded feet by 12, while the inch converts in one step.
    const Case cases[] = {
        {make<TarnUnitMeter>, 1.0, 1000.0},
        {make<TarnUnitMM>, 1000.0, 1000000.0},
        {make<TarnUnitInch>, 39.37007874015748, 39.37007874015748},
        {make<TarnUnitInchFraction>, 39.37007874015748, 39.37007874015748},
        {make<TarnUnitFoot>, 3.280839895013123, 39.370078740157474},
        {make<TarnUnitFootInch>, 3.280839895013123, 39.370078740157474},
        {make<TarnUnitFootFraction>, 3.280839895013123, 39.370078740157474},
        {make<TarnUnitUSSurveyFoot>, 3.2808333333333333, 3.2808333333333333 * 12},
        {make<TarnUnitUSSurveyFootInch>, 3.2808333333333333, 3.2808333333333333 * 12},
        {make<TarnUnitYard>, 1.0936132983377078, 1.0936132983377078},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<TarnUnit> unit = c.make();
        SCOPED_TRACE(unit->Name());
        EXPECT_EQ(unit->fromMeter(1.0), c.one);
        EXPECT_EQ(unit->smallFromMeter(1.0), c.small);
    }
}

TEST(TarnUnitConversion, MultipliersAreTheDoubleReciprocals)
{
    const double inch = 0.0254, foot = 0.3048, yard = 0.9144;
    // The expected value is the reciprocal rounded to a double, so a multiplier typed with fewer
    // digits would fail.
    EXPECT_EQ(TarnUnitInch().fromMeter(1.0), 1.0 / inch);
    EXPECT_EQ(TarnUnitFoot().fromMeter(1.0), 1.0 / foot);
    EXPECT_EQ(TarnUnitYard().fromMeter(1.0), 1.0 / yard);
    EXPECT_EQ(TarnUnitInch().toMeter(2.0), 2.0 * inch);
    EXPECT_EQ(TarnUnitFoot().toMeter(3.0), 3.0 * foot);
    EXPECT_EQ(TarnUnitYard().toMeter(5.0), 5.0 * yard);
}

TEST(TarnUnitConversion, OrderOfOperationsFixesTheLastBit)
{
    const TarnUnitUSSurveyFoot survey;
    // Multiplying first gives 1200 * 3937 / 1200, which is exact at each step. A factor rounded
    // beforehand could miss 3937 by a bit.
    EXPECT_EQ(survey.fromMeter(1200.0), 3937.0);
    EXPECT_EQ(survey.toMeter(3937.0), 1200.0);
    EXPECT_EQ(survey.toMeter(1.0), 0.3048006096012192);
    EXPECT_EQ(TarnUnitUSSurveyFootInch().toMeter(1.0), 0.3048006096012192);
    // x * 3937 / 1200, not x * (3937 / 1200)
    EXPECT_EQ(survey.fromMeter(0.1), 0.1 * 3937.0 / 1200.0);

    // Multiplication by the constant, not division by 0.3048.
    EXPECT_EQ(TarnUnitFoot().fromMeter(0.3048), 0.9999999999999999);
    // Feet times twelve: one bit away from the inch unit's own conversion.
    EXPECT_EQ(TarnUnitFoot().smallFromMeter(1.0), 39.370078740157474);
    // The difference is intended to stay: routing the foot's small conversion through the inch
    // unit would change results by one bit and fail here.
    EXPECT_NE(TarnUnitFoot().smallFromMeter(1.0), TarnUnitInch().fromMeter(1.0));
    EXPECT_EQ(TarnUnitFoot().smallToMeter(12.0), TarnUnitFoot().toMeter(1.0));

    // Millimetres scale by 1000 twice for the small measure, so 0.001 m is 1 mm and then 1000.
    EXPECT_EQ(TarnUnitMM().smallFromMeter(0.001), 1000.0);
    EXPECT_EQ(TarnUnitMM().smallToMeter(1000000.0), 1.0);
    EXPECT_EQ(TarnUnitMM().toMeter(1500.0), 1.5);
    EXPECT_EQ(TarnUnitMeter().smallToMeter(1.0), 0.001);
    EXPECT_EQ(TarnUnitMeter().smallFromMeter(0.25), 250.0);

    // For yard and inch the small measure equals the main one, bit for bit and for negative
    // lengths too.
    for (double x : {0.001, 1.0, 12.34, -7.5}) {
        EXPECT_EQ(TarnUnitYard().smallFromMeter(x), TarnUnitYard().fromMeter(x));
        EXPECT_EQ(TarnUnitInch().smallFromMeter(x), TarnUnitInch().fromMeter(x));
        EXPECT_EQ(TarnUnitYard().smallToMeter(x), TarnUnitYard().toMeter(x));
    }
}

// The survey units inherit the foot's small conversions and get survey inches.
TEST(TarnUnitConversion, SmallConversionsFollowTheMainOne)
{
    const TarnUnitUSSurveyFoot survey;
    EXPECT_EQ(survey.smallFromMeter(1.0), survey.fromMeter(1.0) * 12);
    // Small to metre divides by 12 first and then uses the unit's own conversion, so 12 survey
    // inches are one survey foot.
    EXPECT_EQ(survey.smallToMeter(12.0), survey.toMeter(12.0 / 12));
    EXPECT_EQ(TarnUnitUSSurveyFootInch().smallFromMeter(1.0), survey.fromMeter(1.0) * 12);
}

TEST(TarnUnitConversion, NonFiniteValuesPassThrough)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(TarnUnitFoot().fromMeter(inf), inf);
    // NaN is unequal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(TarnUnitInch().toMeter(std::nan(""))));
}

TEST(TarnUnitPrecision, SetPrecisionReturnsThePreviousValue)
{
    TarnUnitMeter meter;
    // The returned old value lets a caller restore it later. The small precision stays at 1.
    EXPECT_EQ(meter.setPrecision(7), 4);
    EXPECT_EQ(meter.precision(), 7);
    EXPECT_EQ(meter.precisionSmall(), 1);
    // Negative values are stored as given, without clamping.
    EXPECT_EQ(meter.setPrecision(-3), 7);
    EXPECT_EQ(meter.precision(), -3);

    TarnUnitFootFraction fraction;
    // This unit's small precision follows the main one, whereas the feet and inches unit below
    // keeps its own 3.
    fraction.setPrecision(6);
    EXPECT_EQ(fraction.precisionSmall(), 6);
    TarnUnitFootInch feetInches;
    feetInches.setPrecision(6);
    EXPECT_EQ(feetInches.precisionSmall(), 3);
}

// A unit of the application's own with a key of its own.
class ChainUnit : public TarnUnitFoot
{
public:
    // The key is a temporary string that is gone once the base is constructed, so the base must
    // keep its own characters for digitsKey() to stay valid.
    ChainUnit() : TarnUnitFoot(std::string("Dig") + "Chain", 2) {}
    const char* Name() const override { return "Chain"; }
    // 20.1168 m is 66 feet of 0.3048 m.
    double fromMeter(double meter) const override { return meter / 20.1168; }
    using TarnUnitFoot::toMeter;
    // Declaring this overload alone would hide the inherited toMeter for texts; the
    // using-declaration above keeps it reachable.
    double toMeter(double value) const override { return value * 20.1168; }
};

TEST(TarnUnitCopy, CopiesKeepKeyPrecisionAndLimit)
{
    TarnUnitInchFraction fraction;
    fraction.setPrecision(5);
    fraction.denominatorLimit = 17;
    const TarnUnitInchFraction copy(fraction);
    EXPECT_EQ(copy.precision(), 5);
    EXPECT_EQ(copy.denominatorLimit, 17);
    EXPECT_STREQ(copy.digitsKey(), "DigInchFraction");
    // The limit belongs to each object: changing it on one unit leaves a new one at 33.
    EXPECT_EQ(TarnUnitInchFraction().denominatorLimit, 33);

    auto chain = std::make_unique<ChainUnit>();
    chain->setPrecision(3);
    const ChainUnit chainCopy(*chain);
    // The original goes before the copy's key is read, so a copy that merely pointed into the
    // original would be caught.
    chain.reset();
    EXPECT_STREQ(chainCopy.digitsKey(), "DigChain");
    EXPECT_EQ(chainCopy.precision(), 3);
    // The foot's small conversion follows the subclass's main conversion.
    EXPECT_EQ(chainCopy.smallFromMeter(20.1168), chainCopy.fromMeter(20.1168) * 12);
    // The inherited writer uses the overridden fromMeter, so 20.1168 m is written as 1 with the
    // copied precision of 3. The unit name is still the foot's, as ChainUnit does not override it.
    EXPECT_EQ(chainCopy.fromMeterToString(20.1168, true), "1.000 ft");
}

} // namespace
