// The length writers and readers against the boost::format and boost string
// algorithm code they replaced, kept here as the reference: every unit and
// precision, millions of values, byte for byte and bit for bit.
#include <tarntools/units/TarnUnit.h>

#include "units/NumberText.h"

#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/find.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <locale>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using tarntools::units_internal::readPlainNumber;
using tarntools::units_internal::streamDigits;
using tarntools::units_internal::truncateToInt;
using tarntools::units_internal::widened;

// ------------------------------------------------- the former writers, verbatim

std::string formatted(const char* format, std::function<void(boost::format&)> feed)
{
    // The classic locale keeps the decimal point and digit grouping independent of the global
    // locale. The caller feeds the arguments through a function because operator% changes the
    // format object in place.
    boost::format text(format, std::locale::classic());
    feed(text);
    return text.str();
}

std::string fixedText(double value, int digits)
{
    // The group applies the precision to this one argument. With the f conversion, it counts
    // digits after the point.
    return formatted("%1$f",
                     [&](boost::format& f) { f % boost::io::group(std::setprecision(streamDigits(digits)), value); });
}

// Without the f conversion the precision counts significant digits, and very small values come out
// with an exponent, as in "3' 7.2e-05''". This is why the dash search in the feet and inches
// reader has to recognise exponents.
std::string generalText(double value, int significant)
{
    return formatted(
        "%1%", [&](boost::format& f) { f % boost::io::group(std::setprecision(streamDigits(significant)), value); });
}

std::string integerText(long long value)
{
    return formatted("%d", [&](boost::format& f) { f % value; });
}

// The leading blank is the separator after the whole number, so the result can be appended
// directly: "3" becomes "3 1/2".
std::string fractionText(int numerator, int denominator)
{
    return formatted(" %d/%d", [&](boost::format& f) { f % numerator % denominator; });
}

std::string decimalText(double value, int digits, bool withUnit, const char* symbol)
{
    std::string text = fixedText(value, digits);
    if (withUnit)
        text.append(" ").append(symbol);
    return text;
}

// A numerator of 0 means there is no fraction to write; the denominator is then 0 too and must not
// be divided by.
struct Fraction {
    double whole = 0.0;
    int numerator = 0;
    int denominator = 0;
};

// Rounds x to a whole number plus a fraction whose denominator is a power of two below limit. For
// x = 3.3 and limit 33, the candidates 10/32 and 5/16 are both 0.0125 away, 9/32 is further off,
// and the result is 3 5/16.
Fraction nearestFraction(double x, int limit)
{
    Fraction f;
    // The floor, not truncation, so the fraction is added for negative values as well: -2.3
    // becomes -3 and 11/16, which is -2.3125.
    f.whole = std::floor(x);
    const double p = x - f.whole;
    // Half of the finest step: 1/64 for limit 33. A limit of 1 divides by zero and gives infinity,
    // so every finite x becomes whole; limits below 1 give a negative tolerance that no distance
    // falls under.
    const double tolerance = 1.0 / (2.0 * limit - 2.0);
    if (p < tolerance)
        return f;
    // Close enough below the next whole number, so round up: 3.99 becomes 4 because 0.01 is less
    // than 1/64.
    if (std::ceil(x) - x < tolerance) {
        f.whole = std::ceil(x);
        return f;
    }
    // The largest power of two not above limit - 1, which is 32 for limit 33. It stays 0 for
    // limits below 2, and then the search does not run.
    int largestPowerOfTwo = 0;
    // The arithmetic is in long long so that neither limit - 1 at INT_MIN nor the doubling can
    // overflow.
    for (long long b = 1; b <= static_cast<long long>(limit) - 1; b *= 2)
        largestPowerOfTwo = static_cast<int>(b);
    double bestError = 1.0;
    // Numerators run downwards so that reduced forms come after their multiples, which the
    // comparison with <= relies on.
    for (int a = largestPowerOfTwo - 1; a >= 1; --a) {
        for (int b = largestPowerOfTwo; b > a; b /= 2) {
            // Skips fractions that reduce to 1/n, such as 4/32, since numerator 1 tries them
            // itself.
            if (b % a == 0 && a != 1)
                continue;
            // Dividing by a power of two is exact in float for the numerators used here, so the
            // narrower type loses nothing.
            const double ratio = static_cast<double>(static_cast<float>(a) / static_cast<float>(b));
            const double error = std::fabs(p - ratio);
            // Equality must replace the earlier find: 5/16 takes over from 10/32 and the text gets
            // the reduced fraction. For NaN the comparison is false every time, which leaves the
            // numerator 0.
            if (error <= bestError) {
                bestError = error;
                f.numerator = a;
                f.denominator = b;
            }
        }
    }
    return f;
}

// A whole part of zero is still written, so half an inch gives "0 1/2". For negative values the
// parts are to be added, as in "-3 11/16" for -2.3125.
std::string mixedFractionText(const Fraction& f)
{
    std::string text = integerText(truncateToInt(f.whole));
    if (f.numerator != 0)
        text.append(fractionText(f.numerator, f.denominator));
    return text;
}

// The inches are a magnitude and the sign lives in the feet. The feet are long long so that a
// carry from the largest int does not overflow.
struct Split {
    long long feet;
    double inches;
};

Split splitFeet(double feet)
{
    // Cuts toward zero: -5.25 feet become -5 and 3 inches.
    const int whole = truncateToInt(feet);
    return {whole, std::fabs((feet - whole) * 12.0)};
}

// Used when the inches round up to 12. The foot is added away from zero, so -5 feet with 12 inches
// become -6 feet with 0.
void carryFoot(Split& split, double feet)
{
    split.feet += feet < 0 ? -1 : 1;
    split.inches = 0.0;
}

// An integer zero has no sign, so a negative length shorter than a foot needs "-0" written out;
// -0.1 m would otherwise read as positive. The value -0.0 is not below zero and gives a plain "0".
std::string feetText(const Split& split, double meter)
{
    return meter < 0 && split.feet == 0 ? std::string("-0") : integerText(split.feet);
}

std::string feetInchesText(const TarnUnit& unit, double meter)
{
    const double feet = unit.fromMeter(meter);
    Split split = splitFeet(feet);
    const int significant = widened(unit.precision(), 1);
    std::string inches = generalText(split.inches, significant);
    // The carry is decided on the written text, not on the number, because rounding may be what
    // reaches 12. With four significant digits, 11.9999 is written as "12", and 5 feet must then
    // become 6' 0'' rather than 5' 12''.
    if (readPlainNumber(inches) >= 12.0) {
        carryFoot(split, feet);
        inches = generalText(split.inches, significant);
    }
    return feetText(split, meter).append("' ").append(inches).append("''");
}

std::string feetFractionText(const TarnUnit& unit, double meter)
{
    const double feet = unit.fromMeter(meter);
    Split split = splitFeet(feet);
    Fraction inches = nearestFraction(split.inches, 33);
    // The search rounds 11.99 inches up to a whole 12, which becomes one more foot and no inches.
    // The search is repeated so that the fraction matches the reset inches.
    if (inches.numerator == 0 && inches.whole >= 12.0) {
        carryFoot(split, feet);
        inches = nearestFraction(split.inches, 33);
    }
    return feetText(split, meter).append(" ").append(mixedFractionText(inches));
}

// ------------------------------------------------- the former readers, verbatim

bool whiteSpace(char c)
{
    // strchr also finds the terminating null character, so without the first test a null inside
    // the text would count as white space.
    return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr;
}

void trimBlanks(std::string& text)
{
    boost::algorithm::trim_if(text, whiteSpace);
}

void collapseBlanks(std::string& text)
{
    // Only runs of blanks shrink to one; tabs and line breaks stay as they are.
    text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
}

// Reads "whole numerator/denominator" with an optional inch word or mark. "39 3/8 in" loses "in"
// and its blank, then 39 is taken up to the blank and 3/8 is added, giving 39.375.
double readInches(const std::string& source)
{
    std::string text = source;
    trimBlanks(text);
    boost::algorithm::erase_first(text, "in");
    boost::algorithm::erase_first(text, "\"");
    collapseBlanks(text);
    // Erasing the unit may leave a blank at the end. In "3/8 in" that blank would be taken as the
    // one after a whole number, and the fraction would be lost.
    trimBlanks(text);

    double result = 0.0;
    const std::string::size_type blank = text.find(' ');
    if (blank != std::string::npos) {
        result = readPlainNumber(text.data(), text.data() + blank);
        text.erase(0, blank + 1);
    }
    const std::string::size_type bar = text.find('/');
    // Without a bar the rest is simply added, so "3 1" reads as 4.
    if (bar == std::string::npos)
        return result + readPlainNumber(text);
    const double numerator = readPlainNumber(text.data(), text.data() + bar);
    const double denominator = readPlainNumber(text.data() + bar + 1, text.data() + text.size());
    // A zero denominator makes the whole reading 0, including the part before the fraction: "3
    // 1/0" gives 0, not 3.
    if (denominator == 0.0)
        return 0.0;
    return result + numerator / denominator;
}

// Only the first "ft" and the first foot mark are erased, wherever they stand, and the number at
// the start of what remains is read.
double readFoot(const std::string& source)
{
    std::string text = source;
    boost::algorithm::erase_first(text, "ft");
    boost::algorithm::erase_first(text, "'");
    return readPlainNumber(text);
}

// Tells the dash in "7.2e-05" from one that separates feet and inches: an e must precede it, and a
// digit or point must precede the e. The check on pos keeps both look-backs inside the text.
bool isExponentSign(const std::string& text, std::string::size_type pos)
{
    return pos >= 2 && (text[pos - 1] == 'e' || text[pos - 1] == 'E') &&
           ((text[pos - 2] >= '0' && text[pos - 2] <= '9') || text[pos - 2] == '.');
}

// Finds the first or the last dash that is not part of an exponent, or npos if there is none.
std::string::size_type findDash(const std::string& text, bool first)
{
    std::string::size_type found = std::string::npos;
    for (std::string::size_type pos = text.find('-'); pos != std::string::npos; pos = text.find('-', pos + 1)) {
        if (isExponentSign(text, pos))
            continue;
        found = pos;
        if (first)
            break;
    }
    return found;
}

void eraseFirstDash(std::string& text)
{
    const std::string::size_type dash = findDash(text, true);
    if (dash != std::string::npos)
        text.erase(dash, 1);
}

// Reduces the accepted spellings to a feet text and an inches text, then adds them up in metres.
// "5-3" becomes "5 3", is split at the blank and gives 1.524 + 0.0762 = 1.6002.
double readFeetAndInches(const std::string& source)
{
    std::string text = source;
    trimBlanks(text);
    // The sign is noted from the text before anything is changed, because in "-0 3 15/16" the feet
    // are zero and their value could not show it later.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string::size_type lastDash = findDash(text, false);
    // The last dash is taken as the separator unless it opens the text, where it is the sign.
    if (lastDash != std::string::npos && lastDash != 0)
        text[lastDash] = ' ';
    // The unit words turn into blanks rather than vanish, so "5ft3in" still falls apart into 5 and
    // 3.
    boost::algorithm::replace_first(text, "ft", " ");
    boost::algorithm::replace_first(text, "in", " ");
    collapseBlanks(text);

    std::string feet, inches;
    const std::string::size_type footMark = text.find('\'');
    // Without any mark, the position of the words decides: feet first, then inches, then a
    // fraction of an inch.
    if (footMark == std::string::npos) {
        trimBlanks(text);
        if (!text.empty()) {
            std::string words[3];
            std::size_t count = 0;
            // Takes at most three words and ignores what follows. A run of white space counts as
            // one gap, and with no gap left the word reaches to the end and the loop stops.
            for (std::string::const_iterator rest = text.cbegin(); count < 3 && rest != text.cend(); ++count) {
                const auto remaining = boost::make_iterator_range(rest, text.cend());
                const auto gap = boost::algorithm::find_token(remaining, whiteSpace,
                                                              boost::algorithm::token_compress_on);
                words[count].assign(rest, gap.begin());
                rest = gap.end();
            }
            feet = words[0];
            inches = words[1];
            // A third word is the fraction of the inches: "5 3 1/2" gives feet "5" and inches "3
            // 1/2".
            if (count >= 3)
                inches.append(" ").append(words[2]);
        }
    } else {
        const std::string::size_type inchMark = text.find("''", footMark + 1);
        if (inchMark != std::string::npos) {
            feet = text.substr(0, footMark);
            inches = text.substr(footMark + 1, inchMark - footMark);
            // A dash may remain after the foot mark, because only the last one became a blank:
            // "5'-3-1/2''" arrives here as "-3 1/2". It is a separator, and left in place it would
            // make the inches negative.
            eraseFirstDash(inches);
        } else if (text.compare(footMark, 2, "''") == 0) {
            // The first mark found is already half of an inch mark, as in "3''", so there are no
            // feet.
            inches = text.substr(0, footMark);
        } else {
            feet = text.substr(0, footMark);
            inches = text.substr(footMark + 1);
            eraseFirstDash(inches);
        }
    }
    // The factors are fixed, not taken from a unit, so the survey foot-and-inch unit reads its
    // text with the same 0.3048 and 0.0254.
    const double inchMetres = readInches(inches) * 0.0254;
    const double footMetres = feet.empty() ? 0.0 : readPlainNumber(feet) * 0.3048;
    // The feet carry their own sign but the inches do not, so they are subtracted for a negative
    // length: "-5 3" gives -1.524 - 0.0762 = -1.6002.
    return negative ? footMetres - inchMetres : footMetres + inchMetres;
}

// ------------------------------------------------------- the units, as before

enum class Kind { Meter, MM, Inch, InchFraction, Foot, FootInch, FootFraction, Yard };

// Each test makes fresh units, so a precision set in one loop cannot reach another. The kind
// selects which reference code applies.
struct UnitCase {
    std::function<std::unique_ptr<TarnUnit>()> make;
    Kind kind;
};

// Returns the base pointer so that every instance has the same signature and can stand in the
// table below.
template <class Unit> std::unique_ptr<TarnUnit> make()
{
    return std::make_unique<Unit>();
}

// The survey units share the kinds of the ordinary foot units, since their different factor comes
// from the unit object itself.
const UnitCase kUnits[] = {
    {make<TarnUnitMeter>, Kind::Meter},
    {make<TarnUnitMM>, Kind::MM},
    {make<TarnUnitInch>, Kind::Inch},
    {make<TarnUnitInchFraction>, Kind::InchFraction},
    {make<TarnUnitFoot>, Kind::Foot},
    {make<TarnUnitFootInch>, Kind::FootInch},
    {make<TarnUnitFootFraction>, Kind::FootFraction},
    {make<TarnUnitUSSurveyFoot>, Kind::Foot},
    {make<TarnUnitUSSurveyFootInch>, Kind::FootInch},
    {make<TarnUnitYard>, Kind::Yard},
};

int limitOf(const TarnUnit& unit)
{
    // The cast to a reference throws for any other type, so call this only for the InchFraction
    // kind.
    return dynamic_cast<const TarnUnitInchFraction&>(unit).denominatorLimit;
}

std::string formerText(const TarnUnit& unit, Kind kind, double v, bool withUnit)
{
    switch (kind) {
    case Kind::InchFraction: {
        std::string text = mixedFractionText(nearestFraction(unit.fromMeter(v), limitOf(unit)));
        return withUnit ? text.append(" ").append(unit.Unit()) : text;
    }
    // The two foot-and-inch kinds ignore withUnit: their text comes out the same with and without
    // the symbol.
    case Kind::FootInch: return feetInchesText(unit, v);
    case Kind::FootFraction: return feetFractionText(unit, v);
    default: return decimalText(unit.fromMeter(v), unit.precision(), withUnit, unit.Unit());
    }
}

std::string formerSmallText(const TarnUnit& unit, Kind kind, double v, bool withUnit)
{
    switch (kind) {
    // The order of the operations matters, as a different one could round differently and change
    // the last digits at high precision.
    case Kind::Meter: return decimalText(unit.fromMeter(v) * 1000.0, unit.precision(), withUnit, unit.UnitSmall());
    case Kind::MM:
    case Kind::Yard: return decimalText(unit.smallFromMeter(v), unit.precision(), withUnit, unit.UnitSmall());
    case Kind::Inch: return decimalText(unit.fromMeter(v), unit.precisionSmall(), withUnit, unit.UnitSmall());
    case Kind::InchFraction:
    // The fraction units have no separate small form here and write the same text as for the main
    // unit.
    case Kind::FootFraction: return formerText(unit, kind, v, withUnit);
    case Kind::Foot:
    case Kind::FootInch:
        return decimalText(unit.fromMeter(v) * 12.0, unit.precisionSmall(), withUnit, unit.UnitSmall());
    }
    return {};
}

double formerRead(const TarnUnit& unit, Kind kind, const std::string& text)
{
    switch (kind) {
    case Kind::Meter: return readPlainNumber(text);
    case Kind::MM: return readPlainNumber(text) / 1000.0;
    case Kind::Inch:
    case Kind::InchFraction: return unit.toMeter(readInches(text));
    case Kind::Foot: return unit.toMeter(readFoot(text));
    // Both kinds return metres directly, while the other foot and inch readings are converted by
    // the unit.
    case Kind::FootInch:
    case Kind::FootFraction: return readFeetAndInches(text);
    case Kind::Yard: return unit.toMeter(readPlainNumber(text));
    }
    return 0.0;
}

double formerSmallRead(const TarnUnit& unit, Kind kind, const std::string& text)
{
    switch (kind) {
    case Kind::Meter: return readPlainNumber(text) / 1000.0;
    // Two divisions, not one by a million, because the comparison is bit for bit and a single
    // division may round differently.
    case Kind::MM: return readPlainNumber(text) / 1000.0 / 1000.0;
    case Kind::Inch:
    case Kind::InchFraction:
    case Kind::Yard: return formerRead(unit, kind, text);
    case Kind::Foot:
    case Kind::FootInch:
    // The small unit of the foot kinds is read as inches, fractions included, with 0.0254 even for
    // the survey units.
    case Kind::FootFraction: return readInches(text) * 0.0254;
    }
    return 0.0;
}

// Comparing bits tells 0.0 from -0.0 and lets a NaN equal the same NaN, neither of which == would
// do.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// ------------------------------------------------------------------ the values

// Lengths in metres where the texts change: steps of the written digits and of
// 1/32 inch, a half step either side and one unit in the last place off it,
// the carry into the next foot, the int range of the whole feet, and the
// values of no size (zeros, subnormals, infinities, NaN).
std::vector<double> edgeValues()
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  DBL_MIN,
                                  -DBL_MIN,
                                  DBL_TRUE_MIN,
                                  -DBL_TRUE_MIN,
                                  DBL_MAX,
                                  -DBL_MAX,
                                  1e300,
                                  -1e300,
                                  1e20,
                                  -1e20,
                                  1e-300,
                                  1e-20,
                                  1e-9,
                                  2147483647.0 * 0.3048,
                                  2147483648.0 * 0.3048,
                                  -2147483648.0 * 0.3048,
                                  -2147483649.0 * 0.3048,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    // Units per metre for metres, millimetres, inches, feet, survey feet and yards. Dividing by
    // one of them puts a round value of that unit into metres.
    const double perMetre[] = {1.0, 1000.0, 39.37007874015748, 3.280839895013123, 3937.0 / 1200.0, 1.0936132983377078};
    for (const double factor : perMetre) {
        // 11, 12 and their negative neighbours lie around the carry from inches into a foot.
        for (const int whole : {-13, -12, -2, -1, 0, 1, 2, 11, 12}) {
            for (const double step : {0.5, 0.05, 0.005, 0.0005, 0.00005, 1.0 / 64, 1.0 / 32, 3.0 / 64, 1.0 / 12}) {
                for (int k = 1; k < 4; ++k) {
                    // For inches, whole 11 and step 1/64 this is 11 1/64 inch, the very limit
                    // between writing 11 and searching for a fraction. The neighbours pushed next
                    // fall just to either side of it.
                    const double exact = (whole + k * step) / factor;
                    values.push_back(exact);
                    values.push_back(std::nextafter(exact, HUGE_VAL));
                    values.push_back(std::nextafter(exact, -HUGE_VAL));
                    values.push_back(whole * 0.3048 + k * step * 0.0254); // feet plus inches
                }
            }
        }
    }
    return values;
}

// Ordinary lengths of every size: uniform up to a kilometre, and any magnitude
// from 1e-12 to 1e12 with either sign.
std::vector<double> randomValues(std::size_t count)
{
    // The seed is fixed, so each call starts the same sequence and a failure can be repeated.
    std::mt19937_64 random(20270103);
    std::uniform_real_distribution<double> uniform(-1000.0, 1000.0);
    std::uniform_real_distribution<double> exponent(-12.0, 12.0);
    std::vector<double> values;
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Even positions get the uniform values, odd ones the values spread evenly over the powers
        // of ten.
        if (i % 2 == 0)
            values.push_back(uniform(random));
        else
            values.push_back(std::pow(10.0, exponent(random)) * (random() % 2 ? 1.0 : -1.0));
    }
    return values;
}

// The precisions of the comparison: the negative ones the stream replaces by
// its default, every one of an ordinary setting, and the long ones.
const int kPrecisions[] = {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 17};

struct Mismatches {
    int count = 0;

    void text(const TarnUnit& unit, const char* what, double v, const std::string& now, const std::string& before)
    {
        // Every difference is counted, but only the first ten are printed; the order of the
        // conditions keeps equal texts from being counted.
        if (now == before || ++count > 10)
            return;
        ADD_FAILURE() << unit.Name() << " " << what << " precision " << unit.precision() << " of "
                      << std::setprecision(17) << v << ": \"" << now << "\" instead of \"" << before << "\"";
    }

    void number(const TarnUnit& unit, const char* what, const std::string& text, double now, double before)
    {
        // Works like text above, except that the numbers are compared by their bits, so a changed
        // sign of zero is a mismatch too.
        if (bitsOf(now) == bitsOf(before) || ++count > 10)
            return;
        ADD_FAILURE() << unit.Name() << " " << what << " of \"" << text << "\": " << std::setprecision(17) << now
                      << " instead of " << before;
    }
};

// ------------------------------------------------------------------- the tests

TEST(LengthTextEquivalence, WritersWriteTheFormerBytes)
{
    const std::vector<double> edges = edgeValues();
    const std::vector<double> randoms = randomValues(3000);
    Mismatches mismatches;
    long long compared = 0;
    for (const UnitCase& c : kUnits) {
        const std::unique_ptr<TarnUnit> unit = c.make();
        for (const int precision : kPrecisions) {
            unit->setPrecision(precision);
            for (const std::vector<double>* values : {&edges, &randoms}) {
                for (std::size_t i = 0; i < values->size(); ++i) {
                    const double v = (*values)[i];
                    // Every fourth value is written without the symbol, so both forms are covered
                    // without doubling the run.
                    const bool withUnit = i % 4 != 0;
                    mismatches.text(*unit, "text", v, unit->fromMeterToString(v, withUnit),
                                    formerText(*unit, c.kind, v, withUnit));
                    mismatches.text(*unit, "small text", v, unit->fromMeterToStringSmall(v, withUnit),
                                    formerSmallText(*unit, c.kind, v, withUnit));
                    compared += 2;
                }
            }
        }
    }
    EXPECT_EQ(mismatches.count, 0);
    // Guards against a shrunken value list passing unnoticed. With 5855 edge values and 3000
    // random ones, 10 units, 15 precisions and two texts each, the count is 2656500.
    EXPECT_GT(compared, 2000000);
}

// Precisions far beyond a double's digits, on the edge values only (each text
// is long).
TEST(LengthTextEquivalence, LongPrecisionsWriteTheFormerBytes)
{
    const std::vector<double> edges = edgeValues();
    Mismatches mismatches;
    for (const UnitCase& c : kUnits) {
        const std::unique_ptr<TarnUnit> unit = c.make();
        // No double has more than 1074 digits after the point, so the values around it cover the
        // place where only zeros can follow.
        for (const int precision : {30, 340, 1073, 1074, 1075, INT_MAX}) {
            unit->setPrecision(precision);
            // Every seventh value keeps the run short and still meets 0.0, -DBL_MAX, 1e-9 and a
            // NaN.
            for (std::size_t i = 0; i < edges.size(); i += 7) {
                mismatches.text(*unit, "text", edges[i], unit->fromMeterToString(edges[i], true),
                                formerText(*unit, c.kind, edges[i], true));
                mismatches.text(*unit, "small text", edges[i], unit->fromMeterToStringSmall(edges[i], true),
                                formerSmallText(*unit, c.kind, edges[i], true));
            }
        }
    }
    EXPECT_EQ(mismatches.count, 0);
}

// The fraction search for other denominator limits than the default 33.
TEST(LengthTextEquivalence, FractionsOfEveryLimitAreTheFormerOnes)
{
    std::vector<double> values = edgeValues();
    const std::vector<double> randoms = randomValues(3000);
    values.insert(values.end(), randoms.begin(), randoms.end());
    TarnUnitInchFraction unit;
    Mismatches mismatches;
    // Besides ordinary limits this takes the degenerate ones: below 2 there is no denominator to
    // try, and at 2 an exact half falls through both roundings and keeps the floor. Limits such as
    // 33 and 34 share the denominator 32 but differ in tolerance.
    for (const int limit : {INT_MIN, -1, 0, 1, 2, 3, 4, 5, 8, 9, 16, 17, 33, 34, 64, 65, 100, 257, 1025}) {
        unit.denominatorLimit = limit;
        for (const double v : values) {
            mismatches.text(unit, "fraction", v, unit.fromMeterToString(v, true),
                            formerText(unit, Kind::InchFraction, v, true));
        }
    }
    EXPECT_EQ(mismatches.count, 0);
}

// Texts with random pieces of what the readers look for: digits, signs,
// points, exponents, fractions, the unit words and marks, and white space.
std::vector<std::string> randomTexts(std::size_t count)
{
    const char* const pieces[] = {"0", "1", "3",  "5",  "7", "12",  "39",  "0.5",   ".25",   "-",     "+",  ".",
                                  "/", " ", "  ", "\t", "e", "e-",  "E+3", "in",    "i",     "n",     "ft", "f",
                                  "t", "'", "''", "\"", "x", "1/2", "3/8", "15/16", "1e-05", "1.0079"};
    // The generator's raw output is fixed by the standard and used without a distribution, so the
    // same texts arise with every library.
    std::mt19937 random(1021);
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string text;
        // Joins 0 to 7 pieces, so empty texts occur as well. The count is drawn once, before the
        // pieces.
        for (unsigned n = random() % 8; n > 0; --n)
            text.append(pieces[random() % (sizeof pieces / sizeof pieces[0])]);
        texts.push_back(text);
    }
    return texts;
}

TEST(LengthTextEquivalence, ReadersReadTheFormerNumbers)
{
    std::vector<std::string> texts = randomTexts(60000);
    for (const char* fixed : {"",
                              " ",
                              "3 1/2",
                              "1/2",
                              "-2 11/16",
                              "3 1",
                              "3 1/0",
                              "39 3/8 in",
                              "  7.5in ",
                              "3' 3.3701''",
                              "5ft 3in",
                              "5 3",
                              "5-3",
                              "-5 3",
                              "5 3 1/2",
                              "3 3 3/8",
                              "-0 3 15/16",
                              "-0' 3.937''",
                              "12.5 ft",
                              "12.5'",
                              "ft",
                              "3' 7.2e-05''",
                              "5'",
                              "3''",
                              "1e400",
                              "1e-400",
                              "12345678901234567890",
                              "0.1234567890123456789",
                              "-0",
                              "5.",
                              ".5",
                              "5e",
                              "5e+"})
        texts.push_back(fixed);
    // And every text the writers give, with and without the symbol.
    for (const UnitCase& c : kUnits) {
        const std::unique_ptr<TarnUnit> unit = c.make();
        // The writers run at the unit's default precision here, and the symbol is left off only
        // for the small texts.
        for (const double v : randomValues(3000)) {
            texts.push_back(unit->fromMeterToString(v, true));
            texts.push_back(unit->fromMeterToStringSmall(v, false));
        }
    }
    Mismatches mismatches;
    for (const UnitCase& c : kUnits) {
        const std::unique_ptr<TarnUnit> unit = c.make();
        // Each unit reads all the texts, including those written by the other units, so foreign
        // marks and symbols are compared as well.
        for (const std::string& text : texts) {
            mismatches.number(*unit, "toMeter", text, unit->toMeter(text), formerRead(*unit, c.kind, text));
            mismatches.number(*unit, "smallToMeter", text, unit->smallToMeter(text),
                              formerSmallRead(*unit, c.kind, text));
        }
    }
    EXPECT_EQ(mismatches.count, 0);
}

} // namespace
