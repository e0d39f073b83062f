// Length and temperature texts keep '.' as the decimal point, both ways,
// whatever locale the application sets.
#include <tarntools/units/TarnUnit.h>
#include <tarntools/units/TarnUnits.h>
#include <tarntools/units/Temperature.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using testsupport::kGermanLocale;

#ifdef _WIN32
// mingw's libstdc++ knows no named locale but "C": the C runtime takes the
// German locale by its Windows name, and the streams get its decimal comma
// and digit grouping from a facet.
struct GermanNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

std::locale germanLocale()
{
    if (std::setlocale(LC_ALL, kGermanLocale) == nullptr)
        throw std::runtime_error(kGermanLocale);
    return std::locale(std::locale::classic(), new GermanNumbers);
}
#else
std::locale germanLocale()
{
    return std::locale(kGermanLocale);
}
#endif

bool inCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Makes the German locale the application's (C and C++) locale for the test.
class GermanLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        try {
            std::locale::global(germanLocale());
        } catch (const std::runtime_error&) {
            if (inCi())
                FAIL() << "locale " << kGermanLocale << " is missing; scripts/install-deps generates it";
            GTEST_SKIP() << "locale " << kGermanLocale << " is missing; scripts/install-deps generates it";
        }
        // The locale is in force: the C library and the streams use a decimal comma.
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 3.5);
        ASSERT_STREQ(text, "3,5");
        ASSERT_EQ(std::atof("3.5"), 3.0);
        std::ostringstream stream;
        stream << 3.5;
        ASSERT_EQ(stream.str(), "3,5");
    }
    void TearDown() override { std::locale::global(std::locale::classic()); }
};

TEST_F(GermanLocale, ReadersTakeThePointAsDecimalPoint)
{
    EXPECT_EQ(TarnUnitMeter().toMeter(std::string("3.5")), 3.5);
    EXPECT_EQ(TarnUnitMeter().toMeter(std::string("3,5")), 3.0);
    EXPECT_EQ(TarnUnitMM().toMeter(std::string("1500.5")), 1.5005);
    EXPECT_EQ(TarnUnitYard().toMeter(std::string("2.5")), 2.5 * 0.9144);
    EXPECT_EQ(TarnUnitInch().toMeter(std::string("7.5in")), 7.5 * 0.0254);
    EXPECT_EQ(TarnUnitFoot().toMeter(std::string("12.5 ft")), 12.5 * 0.3048);
    EXPECT_EQ(TarnUnitFootInch().toMeter(std::string("3' 3.3701''")), 3 * 0.3048 + 3.3701 * 0.0254);
    EXPECT_EQ(TarnUnitFootInch().toMeter(std::string("\t5 3.5 ")), 5 * 0.3048 + 3.5 * 0.0254);
}

TEST_F(GermanLocale, WritersWriteAPointAndNoGrouping)
{
    EXPECT_EQ(TarnUnitMeter().fromMeterToString(1234567.5, true), "1234567.5000 m");
    EXPECT_EQ(TarnUnitMeter().fromMeterToStringSmall(1.0, true), "1000.0000 mm");
    EXPECT_EQ(TarnUnitFootInch().fromMeterToString(1.0, true), "3' 3.3701''");
    EXPECT_EQ(TarnUnitFootInch().fromMeterToString(0.6096, true), "2' 0''");
    EXPECT_EQ(TarnUnitInchFraction().fromMeterToString(1.0, true), "39 3/8 in");
    TarnUnits set;
    set.Init("Feet");
    EXPECT_EQ(set.fromSquareMeterToString(1.0), "10.764 square ft");
    EXPECT_EQ(set.fromMeterToString(1000.0, true), "3280.8399 ft");
}

TEST_F(GermanLocale, TemperatureTextsWriteAPoint)
{
    EXPECT_EQ(tarntools::Temperatur2Str(20.5), L" 20.5 \u00b0C");
    tarntools::TemperaturSetFormat(tarntools::FAHRENHEIT);
    EXPECT_EQ(tarntools::Temperatur2Str(20.0), L" 68.0 \u00b0F");
    tarntools::TemperaturSetFormat(tarntools::CELSIUS);
}

} // namespace
