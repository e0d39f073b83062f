// Writing lengths as text and reading them back, in every unit.
#include <tarntools/units/TarnUnit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

// The tests turn metres into text with fromMeterToString and fromMeterToStringSmall, and turn text
// back into metres with toMeter and smallToMeter. Expected values sit in tables, and where a table
// covers several units its rows carry a maker, so the loop builds a new unit at default precision.
// Writer tests compare whole strings, and reader tests mostly compare doubles for exact equality,
// so a changed order of multiplications can fail them. ExactInches bypasses the metre conversion
// to test fraction rounding alone, and the last test sends written text through the reader of the
// same unit.
template <class Unit> std::unique_ptr<TarnUnit> make()
{
    return std::make_unique<Unit>();
}

using Maker = std::function<std::unique_ptr<TarnUnit>()>;

// ---------------------------------------------------------------- writers

TEST(LengthWriter, OneMetreInEachUnitAtDefaultPrecision)
{
    // The two "bare" texts are the same numbers without the unit name. For feet and inches the
    // marks belong to the number and stay, as in 3' 3.3701''.
    struct Case {
        Maker make;
        const char* main;
        const char* small;
        const char* mainBare;
        const char* smallBare;
    };
    // One metre is 39.3701 inches. In 32nds that is 1259.84, rounded to 1260, hence 39 3/8. Beyond
    // three whole feet 3.3701 inches remain, or 3.37 when counted from the survey foot's 3.28083.
    // The millimetre's small text keeps the separating space although no unit name follows it.
    const Case cases[] = {
        {make<TarnUnitMeter>, "1.0000 m", "1000.0000 mm", "1.0000", "1000.0000"},
        {make<TarnUnitMM>, "1000.0 mm", "1000000.0 ", "1000.0", "1000000.0"},
        {make<TarnUnitInch>, "39.37 in", "39.370 in", "39.37", "39.370"},
        {make<TarnUnitInchFraction>, "39 3/8 in", "39 3/8 in", "39 3/8", "39 3/8"},
        {make<TarnUnitFoot>, "3.2808 ft", "39.370 in", "3.2808", "39.370"},
        {make<TarnUnitFootInch>, "3' 3.3701''", "39.370 in", "3' 3.3701''", "39.370"},
        {make<TarnUnitFootFraction>, "3 3 3/8", "3 3 3/8", "3 3 3/8", "3 3 3/8"},
        {make<TarnUnitUSSurveyFoot>, "3.2808 ft", "39.370 in", "3.2808", "39.370"},
        {make<TarnUnitUSSurveyFootInch>, "3' 3.37''", "39.370 in", "3' 3.37''", "39.370"},
        {make<TarnUnitYard>, "1.094 yd", "1.094 yd", "1.094", "1.094"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<TarnUnit> unit = c.make();
        // The rows share the assertions below, so the trace is what tells which unit failed.
        SCOPED_TRACE(unit->Name());
        EXPECT_EQ(unit->fromMeterToString(1.0, true), c.main);
        EXPECT_EQ(unit->fromMeterToStringSmall(1.0, true), c.small);
        EXPECT_EQ(unit->fromMeterToString(1.0, false), c.mainBare);
        EXPECT_EQ(unit->fromMeterToStringSmall(1.0, false), c.smallBare);
    }
}

TEST(LengthWriter, DecimalTextsRoundAndSignAsTheStreamDoes)
{
    // At four decimals -0.00001 rounds to zero, but the minus sign is still written.
    TarnUnitMeter meter;
    EXPECT_EQ(meter.fromMeterToString(-0.00001, true), "-0.0000 m");
    EXPECT_EQ(meter.fromMeterToString(1234567.0, false), "1234567.0000");
    // 2.5 and 3.5 are exact in binary, so they are true ties and go to the even digit: 2 and 4.
    // Rounding halves up would give 3 for the first.
    meter.setPrecision(0);
    EXPECT_EQ(meter.fromMeterToString(2.5, true), "2 m");
    EXPECT_EQ(meter.fromMeterToString(3.5, true), "4 m");
    // The metre's small text uses the main precision.
    EXPECT_EQ(meter.fromMeterToStringSmall(0.0125, true), "12 mm");
    // 0.125 and 0.375 are exact ties too, at the second decimal. The even digit wins again, giving
    // 0.12 and 0.38.
    meter.setPrecision(2);
    EXPECT_EQ(meter.fromMeterToString(0.125, false), "0.12");
    EXPECT_EQ(meter.fromMeterToString(0.375, false), "0.38");

    TarnUnitUSSurveyFoot survey;
    EXPECT_EQ(survey.fromMeterToString(1200.0, true), "3937.0000 ft");
    // setPrecision changes only the main precision here: the small text keeps its three decimals,
    // with 3937 ft times 12 giving 47244.000 in.
    survey.setPrecision(1);
    EXPECT_EQ(survey.fromMeterToStringSmall(1200.0, true), "47244.000 in");

    EXPECT_EQ(TarnUnitYard().fromMeterToStringSmall(0.9144, true), "1.000 yd");
    EXPECT_EQ(TarnUnitMM().fromMeterToStringSmall(0.0000015, false), "1.5");
}

// Beyond the 1074th decimal a double has only zeros; larger precisions (an
// unchecked setting) write those 1074 and never overrun the stack.
TEST(LengthWriter, HugePrecisionsStopAtTheDigitsADoubleHas)
{
    TarnUnitMeter meter;
    // The smallest positive double is 2^-1074, which needs exactly 1074 decimals, so no finite
    // double needs more.
    meter.setPrecision(1074);
    const std::string exact = meter.fromMeterToString(0.1, false);
    // Two characters for "0." and then the decimals.
    EXPECT_EQ(exact.size(), 2u + 1074u);
    EXPECT_EQ(exact.substr(0, 22), "0.10000000000000000555");
    // One step past the limit, a very large value, and the largest 32-bit int, where adding even
    // one to the precision would overflow.
    for (int precision : {1075, 100000000, 2147483647}) {
        meter.setPrecision(precision);
        EXPECT_EQ(meter.fromMeterToString(0.1, false), exact) << precision;
    }
    // The inch remainder of one inch is the double 1 - 2^-52, written exactly.
    TarnUnitFootInch feetInches;
    // At default precision the same length is written as 0' 1'', so the missing last bit shows
    // only when all digits are asked for.
    feetInches.setPrecision(2147483647);
    EXPECT_EQ(feetInches.fromMeterToString(0.0254, true),
              "0' 0.9999999999999997779553950749686919152736663818359375''");
}

TEST(LengthWriter, FeetAndInchesEdges)
{
    struct Case {
        double metres;
        const char* text;
    };
    // The sign stands once, before the feet, and stays even when the feet are zero, as otherwise
    // -0.1 m would read back as positive. The inches have significant digits rather than fixed
    // decimals, without trailing zeros: 3.93701 becomes 3.937, and 1e-9 m becomes 3.937e-08.
    const Case cases[] = {
        {-1.0, "-3' 3.3701''"},   {-0.1, "-0' 3.937''"}, {0.0, "0' 0''"},
        {100.0, "328' 1.0079''"}, {0.0254, "0' 1''"},    {1e-9, "0' 3.937e-08''"},
    };
    const TarnUnitFootInch unit;
    for (const Case& c : cases)
        EXPECT_EQ(unit.fromMeterToString(c.metres, true), c.text) << c.metres;
}

// Twelve inches, as the remainder is written, are one more foot.
TEST(LengthWriter, TwelveInchesCarryIntoTheFeet)
{
    const TarnUnitFootInch feetInches;
    const TarnUnitFootFraction feetFraction;
    struct Case {
        double metres;
        const char* feetInches;
        const char* feetFraction;
    };
    // 0.3048 m converts to 0.9999999999999999 ft, so cutting off the whole feet leaves 0 feet and
    // a remainder that is written as 12 inches. Without the carry the text would be 0' 12''.
    const Case cases[] = {
        {0.3048, "1' 0''", "1 0"},    {0.6096, "2' 0''", "2 0"},  {-0.6096, "-2' 0''", "-2 0"},
        {-0.3048, "-1' 0''", "-1 0"}, {3.048, "10' 0''", "10 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(feetInches.fromMeterToString(c.metres, true), c.feetInches) << c.metres;
        EXPECT_EQ(feetFraction.fromMeterToString(c.metres, true), c.feetFraction) << c.metres;
        // The carried text must still mean the same length. The comparison allows a few last-bit
        // steps because reading multiplies again.
        EXPECT_DOUBLE_EQ(feetInches.toMeter(c.feetInches), c.metres);
        EXPECT_DOUBLE_EQ(feetFraction.toMeter(c.feetFraction), c.metres);
    }
    // One foot 11.96 inches: written with five digits it stays, with two it is 12.
    TarnUnitFootInch coarse;
    const double almostTwoFeet = (1 + 11.96 / 12) * 0.3048;
    EXPECT_EQ(coarse.fromMeterToString(almostTwoFeet, true), "1' 11.96''");
    // The inches are written with one significant digit more than the precision, so 1 gives two
    // digits and 11.96 becomes 12. The carry therefore has to look at the rounded remainder, not
    // at the raw one.
    coarse.setPrecision(1);
    EXPECT_EQ(coarse.fromMeterToString(almostTwoFeet, true), "2' 0''");
    // The carry works on the magnitude, so a negative length moves away from zero, to -2 feet.
    EXPECT_EQ(coarse.fromMeterToString(-almostTwoFeet, true), "-2' 0''");
    // Within 1/64 inch of the next foot the fraction text rounds up to it ...
    EXPECT_EQ(feetFraction.fromMeterToString((1 + 11.995 / 12) * 0.3048, true), "2 0");
    // ... beyond that it keeps the nearest 1/32.
    EXPECT_EQ(feetFraction.fromMeterToString((1 + 11.98 / 12) * 0.3048, true), "1 11 31/32");
}

TEST(LengthWriter, FeetAndFractionEdges)
{
    const TarnUnitFootFraction unit;
    // 39.37 inches are 3 feet and 3.37 inches, nearest to 3 3/8. The minus applies to the whole
    // length, unlike in the inch fraction text, where the fraction is added to a negative whole
    // number.
    EXPECT_EQ(unit.fromMeterToString(-1.0, true), "-3 3 3/8");
    EXPECT_EQ(unit.fromMeterToString(-0.1, true), "-0 3 15/16");
    EXPECT_EQ(unit.fromMeterToString(0.0, true), "0 0");
    // The small text of this unit is feet and inches as well, not inches alone.
    EXPECT_EQ(unit.fromMeterToStringSmall(-0.1, true), "-0 3 15/16");
}

TEST(LengthWriter, UnwritableValuesGiveATextNotACrash)
{
    // Infinity and NaN have no whole feet or inches, and 1e300 has more than an integer type can
    // hold, so splitting off a whole part must cope with each of them.
    const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::nan(""), 1e300, -1e300};
    const std::unique_ptr<TarnUnit> units[] = {make<TarnUnitFootInch>(), make<TarnUnitFootFraction>(),
                                               make<TarnUnitInchFraction>(), make<TarnUnitMeter>()};
    // Only a non-empty text is required; its content is left open except for the metre below.
    for (const auto& unit : units)
        for (double v : values)
            EXPECT_FALSE(unit->fromMeterToString(v, true).empty()) << unit->Name() << " " << v;
    EXPECT_EQ(TarnUnitMeter().fromMeterToString(std::numeric_limits<double>::infinity(), true), "inf m");
}

// An inch fraction unit whose conversion leaves the value as it is, so that
// the fraction text can be fed exact inches.
class ExactInches : public TarnUnitInchFraction
{
public:
    using TarnUnitInchFraction::toMeter;
    // The inherited writer calls this override, so the inches in the tables reach the fraction
    // rounding without an error from the metre conversion.
    double fromMeter(double inches) const override { return inches; }
};

TEST(LengthWriter, FractionTextRoundsToTheNearestThirtySecond)
{
    struct Case {
        double inches;
        const char* text;
    };
    // Halfway between a whole number and a fraction the fraction wins: 1/64 gives 1/32 and 63/64
    // gives 31/32. Halfway between two fractions the smaller denominator wins, so 33/64 and 31/64
    // both give 1/2. Negative values are split at the whole number below, with a positive fraction
    // added: -1.3125 is -2 plus 11/16.
    const Case cases[] = {
        {0.0, "0"},
        {2.999, "3"},
        {11.99, "12"},
        {1.0 / 64, "0 1/32"},
        {63.0 / 64, "0 31/32"},
        {33.0 / 64, "0 1/2"},
        {31.0 / 64, "0 1/2"},
        {3.0 / 64, "0 1/16"},
        {5.0 / 64, "0 1/16"},
        {-0.5, "-1 1/2"},
        {-1.3125, "-2 11/16"},
        {0.25, "0 1/4"},
        {1.0 / 64 - 1e-12, "0"},
        {39.375, "39 3/8"},
    };
    const ExactInches unit;
    for (const Case& c : cases)
        EXPECT_EQ(unit.fromMeterToString(c.inches, false), c.text) << c.inches;
    EXPECT_EQ(unit.fromMeterToString(0.5, true), "0 1/2 in");
}

TEST(LengthWriter, FractionLimitSetsTheFinestDenominator)
{
    ExactInches unit;
    // The limit itself is excluded, so 17 allows denominators up to 16, just as the default 33
    // allows 32.
    unit.denominatorLimit = 17; // sixteenths; within 1/32 the whole number wins
    EXPECT_EQ(unit.fromMeterToString(1.0 / 32, false), "0 1/16");
    EXPECT_EQ(unit.fromMeterToString(1.0 / 33, false), "0");
    EXPECT_EQ(unit.fromMeterToString(7.0 / 16, false), "0 7/16");
    // No denominator lies below 1, so the fraction part is dropped.
    unit.denominatorLimit = 1;
    EXPECT_EQ(unit.fromMeterToString(2.5, false), "2");
}

// ---------------------------------------------------------------- readers

TEST(LengthReader, InchReader)
{
    struct Case {
        const char* text;
        double inches;
    };
    // A second number is added to the first, so "3 1" is 4, and "-2 11/16" is -2 plus 11/16, the
    // form the fraction writer uses. A zero denominator makes the whole result 0, not 3. Letters
    // after a number are skipped, and "1/2/3" stops counting after 1/2.
    const Case cases[] = {
        {"3 1/2", 3.5},     {"1/2", 0.5},   {"-2 11/16", -2 + 11.0 / 16},
        {"3 1", 4.0},       {"3 1/0", 0.0}, {"39 3/8 in", 39 + 3.0 / 8},
        {"  7.5in ", 7.5},  {"7.5\"", 7.5}, {"3    1/4", 3.25},
        {"\t2.25\n", 2.25}, {"", 0.0},      {"in", 0.0},
        {"abc", 0.0},       {"1/2/3", 0.5}, {"5x 1/4", 5.25},
    };
    const TarnUnitInch inch;
    const TarnUnitInchFraction fraction;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Exact equality holds because the expected value is formed by the same single
        // multiplication with 0.0254.
        EXPECT_EQ(inch.toMeter(std::string(c.text)), c.inches * 0.0254);
        EXPECT_EQ(inch.smallToMeter(std::string(c.text)), c.inches * 0.0254);
        EXPECT_EQ(fraction.toMeter(std::string(c.text)), c.inches * 0.0254);
    }
    // Here the expected metres are decimal literals, which may differ from the product in the last
    // bits.
    EXPECT_DOUBLE_EQ(inch.toMeter(std::string("3 1/2")), 0.0889);
    EXPECT_DOUBLE_EQ(inch.toMeter(std::string("39 3/8 in")), 1.000125);
}

TEST(LengthReader, FeetAndInchesReader)
{
    struct Case {
        const char* text;
        double metres;
    };
    // The first number is feet, and what follows is inches with an optional fraction; a further
    // number, like the 9, is ignored. The sign of the feet covers the inches too, so "-5 3" is
    // minus 5 ft 3 in, while a '-' between the two only separates them and "5' -3''" adds 3
    // inches.
    const Case cases[] = {
        {"3' 3.3701''", 3 * 0.3048 + 3.3701 * 0.0254},
        {"5ft 3in", 5 * 0.3048 + 3 * 0.0254},
        {"5 3", 5 * 0.3048 + 3 * 0.0254},
        {"5-3", 5 * 0.3048 + 3 * 0.0254},
        {"-5 3", -5 * 0.3048 - 3 * 0.0254},
        {"-5-3", -5 * 0.3048 - 3 * 0.0254},
        {"5 3 1/2", 5 * 0.3048 + 3.5 * 0.0254},
        {"3 3 3/8", 3 * 0.3048 + 3.375 * 0.0254},
        {"-0 3 15/16", -0.0 - 3.9375 * 0.0254},
        {"-0' 3.937''", -0.0 - 3.937 * 0.0254},
        {"5' -3''", 5 * 0.3048 + 3 * 0.0254},
        {"  12  ", 12 * 0.3048},
        {"5 3 1/2 9", 5 * 0.3048 + 3.5 * 0.0254},
        {"", 0.0},
        {"ft in", 0.0},
        {"x' y''", 0.0},
        // Only a foot mark: feet before it, inches after it.
        {"5'", 5 * 0.3048},
        {"5' 3", 5 * 0.3048 + 3 * 0.0254},
        // Only an inch mark: inches.
        {"7.5''", 7.5 * 0.0254},
    };
    // The survey unit is held to the same 0.3048 m foot, so its text reader does not use the
    // factor of its toMeter(double), which gives 0.3048006096012192 for one foot.
    const std::unique_ptr<TarnUnit> units[] = {make<TarnUnitFootInch>(), make<TarnUnitFootFraction>(),
                                               make<TarnUnitUSSurveyFootInch>()};
    for (const auto& unit : units)
        for (const Case& c : cases)
            EXPECT_EQ(unit->toMeter(std::string(c.text)), c.metres) << unit->Name() << " ‹" << c.text << "›";
    EXPECT_EQ(TarnUnitFootInch().toMeter(std::string("3' 3.3701''")), 1.00000054);
    EXPECT_EQ(TarnUnitFootInch().toMeter(std::string("5 3")), 1.6002);
    EXPECT_EQ(TarnUnitFootInch().toMeter(std::string("5 3 1/2")), 1.6129);
    // EXPECT_EQ takes 0.0 and -0.0 as equal, so the kept sign needs signbit.
    EXPECT_TRUE(std::signbit(TarnUnitFootInch().toMeter(std::string("-0"))));
}

// A remainder below 0.0001 inch is written in exponent form; the reader takes
// the exponent's '-' as part of the number, not as a feet-inches separator.
TEST(LengthReader, ExponentRemaindersReadBack)
{
    const TarnUnitFootInch unit;
    EXPECT_EQ(unit.toMeter(std::string("3' 7.2e-05''")), 3 * 0.3048 + 7.2e-05 * 0.0254);
    EXPECT_EQ(unit.toMeter(std::string("-3' 7.2E-05''")), -3 * 0.3048 - 7.2e-05 * 0.0254);
    EXPECT_EQ(unit.toMeter(std::string("-3' -7.2e-05''")), -3 * 0.3048 - 7.2e-05 * 0.0254);
    // The first '-' separates feet from inches, the second belongs to the exponent: 5 ft and 0.03
    // in.
    EXPECT_EQ(unit.toMeter(std::string("5-3e-2")), 5 * 0.3048 + 3e-2 * 0.0254);
    // Each length lies just beyond a whole number of feet, zero included, so the remainder is
    // tiny: 1e-9 m is about 3.9e-08 inch.
    const double lengths[] = {3 * 0.3048 + 1e-9, -(3 * 0.3048 + 1e-9), 0.3048 * 3.0000000000000004, 1e-9};
    for (double metres : lengths) {
        const std::string text = unit.fromMeterToString(metres, true);
        // Without an exponent in the text the read-back below would not test the case, so the test
        // ends here if there is none.
        ASSERT_NE(text.find("e-"), std::string::npos) << text;
        EXPECT_NEAR(unit.toMeter(text), metres, 1e-13) << text;
    }
    // Three US survey feet in international feet and inches.
    EXPECT_EQ(unit.fromMeterToString(TarnUnitUSSurveyFoot().toMeter(3.0), true), "3' 7.2e-05''");
}

TEST(LengthReader, FootReaderAndSmallReaders)
{
    const std::unique_ptr<TarnUnit> feet[] = {make<TarnUnitFoot>(), make<TarnUnitUSSurveyFoot>()};
    for (const auto& unit : feet) {
        SCOPED_TRACE(unit->Name());
        // The text goes through the unit's own factor here, so the survey foot reads survey feet,
        // unlike the feet and inches reader.
        EXPECT_EQ(unit->toMeter(std::string("12.5 ft")), unit->toMeter(12.5));
        EXPECT_EQ(unit->toMeter(std::string("12.5'")), unit->toMeter(12.5));
        EXPECT_EQ(unit->toMeter(std::string("ft")), 0.0);
        EXPECT_EQ(unit->toMeter(std::string(" -3")), unit->toMeter(-3.0));
        // The small readers use the international inch, also for the survey foot.
        EXPECT_EQ(unit->smallToMeter(std::string("3 1/2")), 3.5 * 0.0254);
    }
    // Small texts are plain inches even in the feet and inches units: 12 is twelve inches, not
    // twelve feet.
    EXPECT_EQ(TarnUnitUSSurveyFootInch().smallToMeter(std::string("12 in")), 12 * 0.0254);
    EXPECT_EQ(TarnUnitFootFraction().smallToMeter(std::string("1/4")), 0.25 * 0.0254);
}

TEST(LengthReader, DecimalReadersFollowTheAtofRule)
{
    struct Case {
        const char* text;
        double number;
    };
    // The longest leading decimal number counts and the rest is ignored: "1e" is 1, and "3,5" is
    // 3. No number at all gives 0. Unlike in C's atof, "inf", "nan" and hexadecimal are not
    // numbers, so "0x10" yields its leading 0.
    const Case cases[] = {
        {"1500", 1500.0}, {"  2.5xyz", 2.5}, {"+4", 4.0},       {"-.5", -0.5}, {"5.", 5.0},
        {"1e3", 1000.0},  {"1e", 1.0},       {"2E-2 m", 0.02},  {"", 0.0},     {"abc", 0.0},
        {"--5", 0.0},     {"- 5", 0.0},      {".", 0.0},        {"inf", 0.0},  {"nan", 0.0},
        {"0x10", 0.0},    {"1e-999", 0.0},   {"\f\v\r 7", 7.0}, {"3,5", 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        EXPECT_EQ(TarnUnitMeter().toMeter(text), c.number);
        EXPECT_EQ(TarnUnitMeter().smallToMeter(text), c.number / 1000);
        EXPECT_EQ(TarnUnitMM().toMeter(text), c.number / 1000);
        // Two divisions by 1000, not one by a million, since each step rounds and the comparison
        // is exact.
        EXPECT_EQ(TarnUnitMM().smallToMeter(text), c.number / 1000 / 1000);
        EXPECT_EQ(TarnUnitYard().toMeter(text), c.number * 0.9144);
        EXPECT_EQ(TarnUnitYard().smallToMeter(text), c.number * 0.9144);
    }
    EXPECT_EQ(TarnUnitMM().toMeter(std::string("1500")), 1.5);
    EXPECT_EQ(TarnUnitMeter().smallToMeter(std::string("250")), 0.25);
    // Overflow gives infinity with the sign of the text, and underflow gives 0. The limit applies
    // to the value, not to the exponent as written: 0.0000001e999 is 1e992 and still too large,
    // and 100000e-330 is 1e-325, too small for a double.
    EXPECT_EQ(TarnUnitMeter().toMeter(std::string("1e999")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(TarnUnitMeter().toMeter(std::string("-1e999")), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(TarnUnitMeter().toMeter(std::string("0.0000001e999")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(TarnUnitMeter().toMeter(std::string("100000e-330")), 0.0);
    // Reading stops at an embedded NUL, as with a C string.
    EXPECT_EQ(TarnUnitMeter().toMeter(std::string("12\0"
                                                  "34",
                                                  5)),
              12.0);
}

// Each unit reads back what it writes (to the written digits).
TEST(LengthReader, WrittenTextsReadBack)
{
    struct Case {
        Maker make;
        double metres;
        double tolerance;
    };
    // Rows with tolerance 0 use lengths the default text can hold: 0.0889 m is 3.50 in, 3.81 m is
    // 12.5 ft. -2.0 m is not one of them, as its inches are rounded to 6.7402, so it gets half a
    // thousandth of an inch.
    const Case cases[] = {
        {make<TarnUnitMeter>, 12.3456, 0.0},
        {make<TarnUnitMM>, 0.0123, 0.0},
        {make<TarnUnitInch>, 0.0889, 0.0},
        {make<TarnUnitInchFraction>, 1.000125, 0.0},
        {make<TarnUnitFoot>, 3.81, 0.0},
        {make<TarnUnitFootInch>, 1.6129, 1e-12},
        {make<TarnUnitFootFraction>, -0.1000125, 1e-12},
        {make<TarnUnitFootInch>, -2.0, 0.0000254 / 2},
        {make<TarnUnitYard>, 0.9144, 0.0},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<TarnUnit> unit = c.make();
        const std::string text = unit->fromMeterToString(c.metres, true);
        SCOPED_TRACE(std::string(unit->Name()) + " ‹" + text + "›");
        // The extra 1e-15 absorbs the last-bit error of converting there and back, which even
        // exact texts can have.
        EXPECT_NEAR(unit->toMeter(text), c.metres, c.tolerance + 1e-15);
    }
}

} // namespace
