// Temperature settings, conversions, texts and setting names.
#include <tarntools/units/Temperature.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tarntools;

// Every test leaves the process-wide settings as it found them.
class Temperature : public ::testing::Test
{
protected:
    // GoogleTest also calls this after a failed check, so one failing test does not pass its unit
    // or precision on to the next.
    void TearDown() override
    {
        TemperaturSetFormat(CELSIUS);
        setTemperaturePrecision(1);
    }
};

TEST_F(Temperature, SettingsStartAsCelsiusWithOneDecimal)
{
    EXPECT_EQ(TemperaturGetFormat(), CELSIUS);
    EXPECT_EQ(getTemperaturePrecision(), 1);
    TemperaturSetFormat(FAHRENHEIT);
    setTemperaturePrecision(3);
    EXPECT_EQ(TemperaturGetFormat(), FAHRENHEIT);
    EXPECT_EQ(getTemperaturePrecision(), 3);
    EXPECT_EQ(CELSIUS, 0);
    EXPECT_EQ(FAHRENHEIT, 1);
    EXPECT_EQ(getIniKeyTemperatureUnit(), "TemperatureUnit");
    EXPECT_EQ(getIniKeyTemperaturePrecision(), "NumberTemperatureDigits");
}

TEST_F(Temperature, CelsiusTexts)
{
    struct Case {
        double celsius;
        const wchar_t* text;
    };
    // With one decimal the number is padded to 5 characters, and longer ones such as 1234.5 are
    // not cut. 0.25 is an exact tie in binary and goes to the even digit, 0.2.
    const Case cases[] = {
        {20.5, L" 20.5 \u00b0C"}, {100.0, L"100.0 \u00b0C"},   {-5.0, L" -5.0 \u00b0C"},
        {5.0, L"  5.0 \u00b0C"},  {1234.5, L"1234.5 \u00b0C"}, {0.25, L"  0.2 \u00b0C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Temperatur2Str(c.celsius), c.text) << c.celsius;
    EXPECT_EQ(TemperaturDifference2Str(3.0), L"  3.0 \u00b0C");
    EXPECT_EQ(fromCelsiusToCurrentUnit(21.3), 21.3);
    EXPECT_EQ(fromCurrentUnitToCelsius(21.3), 21.3);
    EXPECT_EQ(temperatureDifferencefromKelvinToCurrentUnit(4.5), 4.5);
    EXPECT_EQ(getUnitString(), L"\u00b0C");
}

TEST_F(Temperature, FahrenheitConversionsAndTexts)
{
    TemperaturSetFormat(FAHRENHEIT);
    EXPECT_EQ(Temperatur2Str(20.0), L" 68.0 \u00b0F");
    // A difference is scaled without the offset of 32: 10 becomes 18, while a temperature of 10
    // would become 50.
    EXPECT_EQ(TemperaturDifference2Str(10.0), L" 18.0 \u00b0F");
    EXPECT_EQ(fromCelsiusToCurrentUnit(37.0), 98.6);
    EXPECT_EQ(fromCurrentUnitToCelsius(98.6), 37.0);
    // Both scales meet at -40, which checks factor and offset together.
    EXPECT_EQ(fromCelsiusToCurrentUnit(-40.0), -40.0);
    EXPECT_EQ(fromCurrentUnitToCelsius(-40.0), -40.0);
    // c * 9 / 5 + 32 and (x - 32) / 9 * 5, in that order.
    EXPECT_EQ(fromCelsiusToCurrentUnit(0.1), 0.1 * 9.0 / 5.0 + 32.0);
    // The comparison is exact, so regrouping the formula, for example into a factor of 1.8, could
    // change the last bit and fail here.
    EXPECT_EQ(fromCurrentUnitToCelsius(50.1), (50.1 - 32.0) / 9.0 * 5.0);
    EXPECT_EQ(temperatureDifferencefromKelvinToCurrentUnit(0.7), 0.7 * 9.0 / 5.0);
    EXPECT_EQ(getUnitString(), L"\u00b0F");
}

// The minimum width is the precision plus 4: 4 characters at 0 decimals, 7 at 3. A wider number
// like -1234.500 keeps all its characters.
TEST_F(Temperature, PrecisionSetsDecimalsAndWidth)
{
    setTemperaturePrecision(0);
    EXPECT_EQ(Temperatur2Str(20.5), L"  20 \u00b0C");
    EXPECT_EQ(Temperatur2Str(7.0), L"   7 \u00b0C");
    setTemperaturePrecision(3);
    EXPECT_EQ(Temperatur2Str(20.5), L" 20.500 \u00b0C");
    EXPECT_EQ(Temperatur2Str(-1234.5), L"-1234.500 \u00b0C");
    // An unchecked huge precision writes the 1074 decimals a double can have.
    setTemperaturePrecision(100000000);
    const std::wstring text = Temperatur2Str(20.5);
    // 1074 decimals plus 4 give the width of 1078; a space and the two characters of the symbol
    // follow.
    EXPECT_EQ(text.size(), 1078u + 1u + 2u);
    EXPECT_EQ(text.substr(0, 9), L" 20.50000");
}

TEST_F(Temperature, UnknownUnitGivesZeroAndNoSymbol)
{
    TemperaturSetFormat(static_cast<temperatur_t>(2));
    // The setter stores the value unchecked; it is the conversions that answer 0 for a unit they
    // do not know.
    EXPECT_EQ(TemperaturGetFormat(), static_cast<temperatur_t>(2));
    EXPECT_EQ(fromCelsiusToCurrentUnit(20.0), 0.0);
    EXPECT_EQ(fromCurrentUnitToCelsius(20.0), 0.0);
    EXPECT_EQ(temperatureDifferencefromKelvinToCurrentUnit(20.0), 0.0);
    EXPECT_EQ(getUnitString(), L"");
    EXPECT_EQ(getFullUnitName(static_cast<temperatur_t>(2)), L"");
    // The zero is still padded, and the space before the symbol stays although the symbol is
    // empty.
    EXPECT_EQ(Temperatur2Str(20.5), L"  0.0 ");
    EXPECT_EQ(TemperaturDifference2Str(20.5), L"  0.0 ");
}

// The argument decides the name; the current setting is switched in between to show that it has no
// influence.
TEST_F(Temperature, FullNamesAreOfTheGivenUnit)
{
    TemperaturSetFormat(CELSIUS);
    EXPECT_EQ(getFullUnitName(FAHRENHEIT), L"\u00b0Fahrenheit");
    TemperaturSetFormat(FAHRENHEIT);
    EXPECT_EQ(getFullUnitName(CELSIUS), L"\u00b0Celsius");
    EXPECT_EQ(getFullUnitName(FAHRENHEIT), L"\u00b0Fahrenheit");
}

} // namespace
