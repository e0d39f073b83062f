// tarntool units, length, parse, area and temp, run as a user runs them.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <string>

namespace {

using testsupport::quote;
using testsupport::tarntool;

// One command line and the exact text it must print. `arguments` is what follows the program name,
// with shell quoting already in it, and `out` includes the closing newline.
struct Case {
    std::string arguments;
    std::string out;
};

// Runs each case in the half-open range [begin, end) and demands exit code 0, the exact output and
// an empty error stream. The checks are EXPECT, so one failing case doesn't hide those after it.
void expectOutputs(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c) {
        const testsupport::CommandResult r = tarntool(c->arguments);
        EXPECT_EQ(r.exitCode, 0) << c->arguments << "\n" << r.err;
        EXPECT_EQ(r.out, c->out) << c->arguments;
        EXPECT_EQ(r.err, "") << c->arguments;
    }
}

TEST(UnitsCommands, UnitsListsTheSetAndTheFractionUnits)
{
    const testsupport::CommandResult r = tarntool("units");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each row is searched for with its padding and newline, so a changed column width fails here
    // too.
    const char* const rows[] = {
        "0     Meter                     m      mm     DigMeter           4\n",
        "1     Milimeter                 mm     -      DigMM              1\n",
        "2     Yard                      yd     yd     Yard               3\n",
        "5     Feet and Inches           ft     in     DigFootInch        4\n",
        "7     USSurveyFeet and Inch     ft     in     DigSurveyFootInch  4\n",
        "-     Inch fraction             in     in     DigInchFraction    2\n",
        "-     Feet and Inches fraction  ft     in     DigFootFraction    4\n",
    };
    for (const char* row : rows)
        EXPECT_NE(r.out.find(row), std::string::npos) << row << "\nin\n" << r.out;
    // Eleven lines: the eight units numbered 0 to 7, the two fraction units and one more line.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 11);
}

TEST(UnitsCommands, LengthWritesAsTheUnitDoes)
{
    // 1 m is 39.3701 in, so 3 ft (36 in) leave 3.3701 in. -0.1 m is -3.937 in, nearest to 3 15/16;
    // the sign must survive on the zero feet.
    const Case cases[] = {
        {"length 1 --unit 'Feet and Inches'", "3' 3.3701''\n"},
        {"length 0.6096 --unit 'Feet and Inches'", "2' 0''\n"},
        {"length -0.1 --unit 'Feet and Inches fraction'", "-0 3 15/16\n"},
        {"length 1 --unit 'Inch fraction'", "39 3/8 in\n"},
        {"length 1 --unit Inch --no-symbol", "39.37\n"},
        {"length 1 --unit Meter --small", "1000.0000 mm\n"},
        {"length 1.5 --unit Meter --precision 1", "1.5 m\n"},
        {"length 1 --unit Feet --small --precision 1", "39.370 in\n"},
        {"length 1 --unit USSurveyFeet", "3.2808 ft\n"},
        {"length -2.5 --unit Milimeter", "-2500.0 mm\n"},
    };
    expectOutputs(std::begin(cases), std::end(cases));
}

// The metres as the shortest text that reads back as the same double.
TEST(UnitsCommands, ParsePrintsTheShortestTextOfTheMetres)
{
    // Texts that hold apostrophes go through quote(), as plain single quotes would end early in
    // the shell. 5' 3'' is 1.524 + 0.0762 = 1.6002. With --small the 250 is read as millimetres.
    const Case cases[] = {
        {"parse " + quote("3' 3.3701''") + " --unit 'Feet and Inches'", "1.00000054\n"},
        {"parse " + quote("5' 3''") + " --unit 'Feet and Inches'", "1.6002\n"},
        {"parse " + quote("5 3 1/2") + " --unit 'USSurveyFeet and Inch'", "1.6129\n"},
        {"parse " + quote("3 1/2") + " --unit Inch", "0.08889999999999999\n"},
        {"parse 250 --unit Meter --small", "0.25\n"},
        {"parse " + quote("12.5 ft") + " --unit Feet", "3.81\n"},
        {"parse 1e-30 --unit Meter", "1e-30\n"},
    };
    expectOutputs(std::begin(cases), std::end(cases));
}

TEST(UnitsCommands, AreaAndTemperature)
{
    // A temperature converts as 20 * 1.8 + 32 = 68, a difference without the offset: 10 * 1.8 =
    // 18. The number is padded to four characters plus the precision, hence the leading blanks.
    const Case cases[] = {
        {"area 1 --unit Feet", "10.764 square ft\n"},
        {"area 2.5 --unit Milimeter", "2.5e+06 square mm\n"},
        {"temp 20.5", " 20.5 \u00b0C\n"},
        {"temp 20 --unit F", " 68.0 \u00b0F\n"},
        {"temp 10 --unit F --difference --precision 2", " 18.00 \u00b0F\n"},
        {"temp -5 --unit C --precision 0", "  -5 \u00b0C\n"},
    };
    expectOutputs(std::begin(cases), std::end(cases));
}

// The application's locale never turns the decimal point into a comma.
TEST(UnitsCommands, GermanLocaleKeepsThePoint)
{
    // Without the locale the test is skipped, but on CI it fails, so the check can't drop out
    // there unnoticed.
    if (!testsupport::germanLocaleExists()) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true")
            FAIL() << "locale " << testsupport::kGermanLocale << " is missing; scripts/install-deps generates it";
        GTEST_SKIP() << "locale " << testsupport::kGermanLocale << " is missing";
    }
    // The LC_ALL prefix sets the locale for the started command only; this process keeps its own.
    const std::string tool = std::string("LC_ALL=") + testsupport::kGermanLocaleForTarntool + " " + TARNTOOL_PATH;
    // A value above 1000 also shows up digit grouping, which German number style would add.
    const testsupport::CommandResult length = testsupport::run(tool + " length 1234.5 --unit Meter");
    EXPECT_EQ(length.out, "1234.5000 m\n") << length.err;
    const testsupport::CommandResult parse = testsupport::run(tool + " parse 3.5 --unit Meter");
    EXPECT_EQ(parse.out, "3.5\n") << parse.err;
    const testsupport::CommandResult temp = testsupport::run(tool + " temp 20.5");
    EXPECT_EQ(temp.out, " 20.5 \u00b0C\n") << temp.err;
}

TEST(UnitsCommands, BadArgumentsAreUsageErrors)
{
    // 'Inch fraction' is a unit for length but not for area, so it must be refused here.
    const char* const unknownUnits[] = {"length 1 --unit Foot", "parse 1 --unit Furlong",
                                        "area 1 --unit 'Inch fraction'"};
    for (const char* arguments : unknownUnits) {
        const testsupport::CommandResult r = tarntool(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_EQ(r.out, "") << arguments;
        // Matches only the start of the list, since length goes on with the fraction units and
        // area doesn't.
        EXPECT_NE(r.err.find("valid units: Meter, Milimeter, Yard, Inch, Feet, Feet and Inches, USSurveyFeet, "
                             "USSurveyFeet and Inch"),
                  std::string::npos)
            << arguments << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_NE(tarntool("length 1 --unit Foot").err.find("Inch fraction, Feet and Inches fraction"), std::string::npos);
    // The comma ties the search to the list, because the refused name is itself "Inch fraction".
    EXPECT_EQ(tarntool("area 1 --unit 'Inch fraction'").err.find("Inch fraction,"), std::string::npos);

    // Numbers must be valid to their last character: "1,5" and "1e" are refused, not read as 1.
    // Length has no default unit, whereas temp runs without one.
    const char* const others[] = {"length 1,5 --unit Meter",
                                  "length --unit Meter",
                                  "length 1",
                                  "temp 20 --unit K",
                                  "temp warm",
                                  "area 1e --unit Meter",
                                  "length 1 --unit Meter --precision x"};
    for (const char* arguments : others) {
        const testsupport::CommandResult r = tarntool(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_EQ(r.out, "") << arguments;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << arguments << ": " << r.err;
    }
}

} // namespace
