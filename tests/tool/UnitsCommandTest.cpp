// tarntool parse: a text that holds no number is no length.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::quote;
using testsupport::tarntool;

// Runs the parse command on a quoted text and a unit, then compares exit code, output and error
// text exactly. A text without a digit must exit with 1 and one message that repeats the text.
TEST(ParseCommand, TextWithoutADigitIsNotALength)
{
    const char* const texts[] = {"garbage", "ft", "' ''", "-"};
    for (const char* text : texts) {
        const auto r = tarntool("parse " + quote(text) + " --unit Meter");
        EXPECT_EQ(r.exitCode, 1) << text;
        EXPECT_EQ(r.err, std::string("tarntool: not a length: ") + text + "\n");
        EXPECT_EQ(r.out, "") << text;
    }
}

TEST(ParseCommand, TextWithANumberIsReadAsLenientlyAsBefore)
{
    // Results are printed in metres whichever unit is read: 0' 6'' is 6 * 0.0254 = 0.1524, shown
    // with the full digits of the double.
    const struct {
        const char* text;
        const char* unit;
        const char* out;
    } cases[] = {
        {"0", "Meter", "0\n"},
        {"2.5 m", "Meter", "2.5\n"},
        {"5 apples", "Meter", "5\n"},
        {"0' 6''", "Feet and Inches", "0.15239999999999998\n"},
    };
    for (const auto& c : cases) {
        const auto r = tarntool("parse " + quote(c.text) + " --unit " + quote(c.unit));
        EXPECT_EQ(r.exitCode, 0) << c.text << r.err;
        EXPECT_EQ(r.out, c.out) << c.text;
    }
}

} // namespace
