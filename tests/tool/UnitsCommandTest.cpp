// tarntool parse and length: what the command line takes as a length and a
// unit, and what it refuses.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using testsupport::quote;
using testsupport::tarntool;

// Exit code 1 is kept for text that holds no length at all, while text with something left after a
// length gives 2 in the tests below. Foot and inch marks without a digit ("' ''") and a lone sign
// belong to the first group.
TEST(ParseCommand, TextWithoutADigitIsNotALength)
{
    const char* const texts[] = {"garbage", "ft", "' ''", "-"};
    for (const char* text : texts) {
        const auto r = tarntool("parse " + quote(text) + " --unit Meter");
        EXPECT_EQ(r.exitCode, 1) << text;
        // The message repeats the text exactly as given, so blanks and marks must come through the
        // quoting unchanged.
        EXPECT_EQ(r.err, std::string("tarntool: not a length: ") + text + "\n");
        EXPECT_EQ(r.out, "") << text;
    }
}

// With --lenient, whatever follows the number is dropped: "5 apples" gives 5 here, and the strict
// reading below refuses the same text.
TEST(ParseCommand, LenientReadingTakesTheNumberAtTheStart)
{
    const struct {
        const char* text;
        const char* unit;
        // Results are printed unrounded: 6 inches times 0.0254 gives the double
        // 0.15239999999999998, not 0.1524.
        const char* out;
    } cases[] = {
        {"0", "Meter", "0\n"},
        {"2.5 m", "Meter", "2.5\n"},
        {"5 apples", "Meter", "5\n"},
        {"0' 6''", "Feet and Inches", "0.15239999999999998\n"},
    };
    for (const auto& c : cases) {
        const auto r = tarntool("parse --lenient " + quote(c.text) + " --unit " + quote(c.unit));
        EXPECT_EQ(r.exitCode, 0) << c.text << r.err;
        EXPECT_EQ(r.out, c.out) << c.text;
    }
}

TEST(ParseCommand, TextLeftAfterTheLengthIsRefusedShowingWhereReadingStopped)
{
    const struct {
        const char* text;
        const char* unit;
        const char* rest; // where reading stopped
        // Counted from 1, with blanks before the leftover skipped. In "5 apples" the blank is
        // character 2 and reading stops at character 3. In "2.5 mm" the first m is taken as the
        // metre symbol, so only the second one, character 6, is left over.
        int character;
    } cases[] = {
        {"12,5", "Meter", ",5", 3},
        {"5 apples", "Meter", "apples", 3},
        {"2.5 mm", "Meter", "m", 6},
        {"1.5e", "Meter", "e", 4},
        {"3 ft", "Inch", "ft", 3},
        {"5x", "Feet and Inches", "x", 2},
        {"5' 3'' 4", "Feet and Inches", "4", 8},
        {"5' 3/", "Feet and Inches", "/", 5},
        {"5 ft 3 in more", "Feet", "3 in more", 6},
    };
    for (const auto& c : cases) {
        const auto r = tarntool("parse " + quote(c.text) + " --unit " + quote(c.unit));
        // Code 2 together with an empty standard output lets a script tell a half-read length from
        // a good one.
        EXPECT_EQ(r.exitCode, 2) << c.text;
        // The expected message is built from the row, so each case checks the text, the unit name,
        // the leftover and its position together.
        EXPECT_EQ(r.err, "tarntool: '" + std::string(c.text) + "' is no length in " + c.unit +
                             ": reading stopped at '" + c.rest + "' (character " + std::to_string(c.character) +
                             "; --lenient reads the length before it)\n");
        EXPECT_EQ(r.out, "") << c.text;
    }
}

TEST(ParseCommand, TheFormsTheUnitsWriteAndReadAreTaken)
{
    const struct {
        const char* text;
        const char* unit;
        // The result is in metres whichever unit reads the text: "2500 mm" gives 2.5, and "5-3"
        // gives 5 * 0.3048 + 3 * 0.0254 = 1.6002. The row "-0' 3.937''" shows that the sign counts
        // even when the feet are zero.
        const char* out;
    } cases[] = {
        {" 2.5 m ", "Meter", "2.5\n"},
        {"+.5", "Meter", "0.5\n"},
        {"2500 mm", "Milimeter", "2.5\n"},
        {"3 1/2 in", "Inch", "0.08889999999999999\n"},
        {"1/2\"", "Inch fraction", "0.0127\n"},
        {"12.5'", "Feet", "3.81\n"},
        {"5ft 3in", "Feet and Inches", "1.6002\n"},
        {"5-3", "Feet and Inches", "1.6002\n"},
        {"5 3 1/2", "Feet and Inches", "1.6129\n"},
        {"-0' 3.937''", "Feet and Inches", "-0.09999979999999999\n"},
        {"3''", "Feet and Inches", "0.07619999999999999\n"},
    };
    for (const auto& c : cases) {
        const auto r = tarntool("parse " + quote(c.text) + " --unit " + quote(c.unit));
        EXPECT_EQ(r.exitCode, 0) << c.text << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.text;
    }
}

// Whatever a unit writes, parse reads back strictly, in the unit and in its
// small unit. (The feet-and-inches fraction unit writes its small unit as feet
// and inches without marks, "5 3", which its inch reader does not read back
// as the same length; the strict reading refuses it.)
TEST(ParseCommand, ReadsBackWhatLengthWrites)
{
    // Names with blanks in them have to go through quote below, or the shell would split them into
    // several arguments.
    const char* const units[] = {"Meter",         "Milimeter",
                                 "Yard",          "Inch",
                                 "Feet",          "Feet and Inches",
                                 "USSurveyFeet",  "USSurveyFeet and Inch",
                                 "Inch fraction", "Feet and Inches fraction"};
    for (const char* unit : units) {
        for (const char* small : {"", " --small"}) {
            if (std::string(unit) == "Feet and Inches fraction" && *small != '\0')
                continue;
            // 1.6002 is exactly 5 ft 3 in. -0.1 is less than a foot, so its sign has to survive
            // zero whole feet.
            for (const char* metres : {"1.6002", "-0.1", "0"}) {
                const std::string how = std::string(unit) + small + " " + metres;
                const auto written = tarntool("length --unit " + quote(unit) + small + " -- " + metres);
                ASSERT_EQ(written.exitCode, 0) << how << ": " << written.err;
                // An empty output must stop the test here, because size() - 1 in the next step
                // would wrap around.
                ASSERT_FALSE(written.out.empty()) << how;
                // Drops the newline that ends the output.
                const std::string text = written.out.substr(0, written.out.size() - 1);
                // The -- is needed because the text written for -0.1 begins with a minus sign and
                // would otherwise look like an option.
                const auto read = tarntool("parse --unit " + quote(unit) + small + " -- " + quote(text));
                EXPECT_EQ(read.exitCode, 0) << how << " wrote " << text << ": " << read.err;
                // Written texts are rounded, so only closeness can be asked: -0.1 read back from
                // "-0' 3.937''" is -0.0999998. Since atof gives 0 for text it cannot read, the
                // exit code check above is what protects the "0" case.
                EXPECT_NEAR(std::atof(read.out.c_str()), std::atof(metres), 0.01) << how << " wrote " << text;
            }
        }
    }
}

} // namespace

namespace {

TEST(LengthCommand, NumbersAndPrecisionsBeyondALengthAreRefused)
{
    const struct {
        const char* arguments;
        // Null where only some message is required and its wording is left open.
        const char* err;
    } cases[] = {
        {"length nan --unit Meter", "tarntool: METRES is not a finite number: 'nan'\n"},
        {"length inf --unit Meter", "tarntool: METRES is not a finite number: 'inf'\n"},
        {"length -- -inf --unit Meter", nullptr},
        {"length 1 --unit Meter --precision 99",
         "tarntool: --precision: Value 99 not in range 0 to 17 (see tarntool length --help)\n"},
        {"length 1 --unit Meter --precision -1", nullptr},
        {"temp 20 --precision 99", nullptr},
        {"area nan --unit Meter", "tarntool: SQUARE_METRES is not a finite number: 'nan'\n"},
    };
    for (const auto& c : cases) {
        const auto r = tarntool(c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments;
        if (c.err != nullptr)
            EXPECT_EQ(r.err, c.err);
        else
            EXPECT_FALSE(r.err.empty()) << c.arguments;
    }
    // The upper bound itself is accepted and writes 17 digits after the point.
    const auto most = tarntool("length 1 --unit Meter --precision 17 --no-symbol");
    EXPECT_EQ(most.exitCode, 0) << most.err;
    EXPECT_EQ(most.out, "1.00000000000000000\n");
}

// A near miss such as 'metr' gets a suggestion. The area command lists no fraction units, so 'inch
// fractoin' gets its list of valid units without one.
TEST(LengthCommand, UnitNamesInAnyCaseAndAHintForAnUnknownOne)
{
    const struct {
        const char* arguments;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        {"length 1 --unit meter", 0, "1.0000 m\n", ""},
        {"length 1 --unit 'FEET AND INCHES'", 0, "3' 3.3701''\n", ""},
        {"parse 1 --unit 'inch FRACTION'", 0, "0.0254\n", ""},
        {"length 1 --unit metr", 2, "",
         "tarntool: unknown unit 'metr'; did you mean 'Meter'? (valid units: Meter, Milimeter, Yard, Inch, Feet, "
         "Feet and Inches, USSurveyFeet, USSurveyFeet and Inch, Inch fraction, Feet and Inches fraction)\n"},
        {"area 1 --unit 'inch fractoin'", 2, "",
         "tarntool: unknown unit 'inch fractoin'; valid units: Meter, Milimeter, Yard, Inch, Feet, Feet and "
         "Inches, USSurveyFeet, USSurveyFeet and Inch\n"},
    };
    for (const auto& c : cases) {
        const auto r = tarntool(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(r.out, c.out) << c.arguments;
        EXPECT_EQ(r.err, c.err) << c.arguments;
    }
}

// After --, a word that begins with '-' is an argument: a negative length.
TEST(LengthCommand, DoubleDashEndsTheOptions)
{
    // The last row puts a known option name after --; it is then taken as the length and refused.
    const struct {
        const char* arguments;
        int exitCode;
        const char* out;
    } cases[] = {
        {"length --unit Meter -- -2.5", 0, "-2.5000 m\n"},
        {"parse --unit 'Feet and Inches' -- \"-5' 3''\"", 0, "-1.6002\n"},
        {"length --unit Meter -- --precision", 2, ""},
    };
    for (const auto& c : cases) {
        const auto r = tarntool(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.arguments;
    }
    // Here -1 is already the length, so --unit is the surplus word and the message must name it.
    const auto r = tarntool("length -- -1 --unit Meter");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tarntool: unexpected argument '--unit' after -- (see tarntool length --help)\n");
}

} // namespace
