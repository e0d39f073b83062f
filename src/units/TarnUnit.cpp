// The length units: their constants, conversions, writers and readers.
#include <tarntools/units/TarnUnit.h>

#include "units/NumberText.h"

#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/find.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

using tarntools::units_internal::fixedText;
using tarntools::units_internal::generalText;
using tarntools::units_internal::integerText;
using tarntools::units_internal::readPlainNumber;
using tarntools::units_internal::truncateToInt;
using tarntools::units_internal::widened;

namespace {

// Conversion factors. The multipliers from metres are the double results of
// 1 / 0.0254, 1 / 0.3048 and 1 / 0.9144; the results depend on them to the last bit.
constexpr double kInchesPerMetre = 39.37007874015748;
constexpr double kMetresPerInch = 0.0254;
constexpr double kFeetPerMetre = 3.280839895013123;
constexpr double kMetresPerFoot = 0.3048;
constexpr double kYardsPerMetre = 1.0936132983377078;
constexpr double kMetresPerYard = 0.9144;
constexpr double kSurveyFootNumerator = 3937.0; // 1 US survey foot = 1200/3937 m
constexpr double kSurveyFootDenominator = 1200.0;
constexpr double kMillimetresPerMetre = 1000.0;
constexpr double kInchesPerFoot = 12.0;

// The fraction texts round to 1/32 with this limit on the denominators.
constexpr int kFractionLimit = 33;

// Fixed pieces of the texts.
constexpr const char* kSymbolSeparator = " ";
constexpr const char* kFootMark = "' ";
constexpr const char* kNegativeZeroFeet = "-0";
// Two apostrophes rather than a double quote: readFeetAndInches looks for this pair to find where
// the inches end.
constexpr const char* kInchMark = "''";
constexpr const char* kFractionSeparator = " ";

// Words and marks the readers strip.
constexpr const char* kInchWord = "in";
constexpr const char* kInchQuote = "\"";
constexpr const char* kFootWord = "ft";
constexpr const char* kFootApostrophe = "'";
constexpr char kApostrophe = '\'';
constexpr char kMinus = '-';
constexpr const char* kBlank = " ";

constexpr const char* kNoValidator = "";
constexpr const char* kFractionValidator = " ";

// Builds the plain decimal texts of the metre, millimetre, inch, foot and yard units. The digits
// after the point are fixed, so zeros are kept: 1.5 with 3 digits and the symbol ‹m› becomes
// ‹1.500 m›.
std::string decimalText(double value, int digits, bool withUnit, const char* symbol)
{
    std::string text = fixedText(value, digits);
    if (withUnit)
        text.append(kSymbolSeparator).append(symbol);
    return text;
}

// ---------------------------------------------------------------- fractions

struct Fraction {
    // Kept as a double because the floor of a large length may lie outside int; mixedFractionText
    // converts it.
    double whole = 0.0;
    int numerator = 0; // 0: no fraction chosen
    int denominator = 0;
};

// x as a whole number (floor) plus the nearest fraction a/b with b a power of
// two below limit; exact halves of a step go to the smaller numerator.
Fraction nearestFraction(double x, int limit)
{
    Fraction f;
    // The floor makes the fraction positive even below zero: -0.5 is split into -1 and 1/2, and
    // readInches adds the two parts back to -0.5.
    f.whole = std::floor(x);
    const double p = x - f.whole;
    // Half a step of the finest fraction: limit 33 gives 1 / 64, while the finest step is 1/32.
    const double tolerance = 1.0 / (2.0 * limit - 2.0);
    // Closer than half a step to the whole number below, no fraction is written. The test is
    // strict, so a part of exactly 1/64 goes on and becomes 1/32.
    if (p < tolerance)
        return f;
    // The same test against the whole number above: 2.99 is 0.01 short of 3, less than 1/64, and
    // becomes 3 without a fraction.
    if (std::ceil(x) - x < tolerance) {
        f.whole = std::ceil(x);
        return f;
    }
    // Pairs are weighed for a falling numerator and, inside, a falling
    // denominator; only powers of two are candidates for the denominator, and
    // a later pair wins a tie.
    int largestPowerOfTwo = 0;
    // The counter is wider than int so that doubling it cannot overflow for a limit near INT_MAX.
    // Limit 33 stops at 32.
    for (long long b = 1; b <= static_cast<long long>(limit) - 1; b *= 2)
        largestPowerOfTwo = static_cast<int>(b);
    // Numerators from limit - 1 down, but those at or above the largest
    // denominator have no candidate.
    double bestError = 1.0;
    for (int a = largestPowerOfTwo - 1; a >= 1; --a) {
        for (int b = largestPowerOfTwo; b > a; b /= 2) {
            // When a divides b the fraction reduces to 1/n and is weighed later with a = 1: 2/32
            // is passed over here and comes back as 1/16.
            if (b % a == 0 && a != 1)
                continue;
            // Float division is exact here while a fits in 24 bits, because b is a power of two.
            const double ratio = static_cast<double>(static_cast<float>(a) / static_cast<float>(b));
            const double error = std::fabs(p - ratio);
            // Accepting an equal error gives lowest terms and settles ties. For 0.375 the
            // candidates 12/32, 6/16 and 3/8 all have error 0, and 3/8 comes last. For 11/64 both
            // 5/32 and 3/16 are off by 1/64, and 3/16 with its smaller numerator wins.
            if (error <= bestError) {
                bestError = error;
                f.numerator = a;
                f.denominator = b;
            }
        }
    }
    // For NaN or an infinite x every comparison above fails, so the numerator stays 0 and the
    // whole part alone is written.
    return f;
}

std::string mixedFractionText(const Fraction& f)
{
    // The whole part is already integral, so the truncation changes nothing within the int range;
    // outside it, and for NaN, the text shows INT_MIN.
    std::string text = integerText(truncateToInt(f.whole));
    if (f.numerator != 0)
        text.append(tarntools::units_internal::fractionText(f.numerator, f.denominator));
    return text;
}

// ------------------------------------------------------------ feet and inches

// Whole feet (toward zero) and the inch remainder, never negative.
struct FeetAndInches {
    // Wider than int because carryFoot may step one beyond the int range that truncateToInt
    // returns.
    long long feet;
    double inches;
};

FeetAndInches splitFeet(double feet)
{
    const int whole = truncateToInt(feet);
    // 5.25 feet give 5 and 3 inches, and -5.25 give -5 and 3. The sign lives in the feet alone, so
    // for lengths shorter than a foot feetText has to restore it from the metres.
    return {whole, std::fabs((feet - whole) * kInchesPerFoot)};
}

// A remainder that is written as 12 inches is one more foot, away from zero.
void carryFoot(FeetAndInches& split, double feet)
{
    split.feet += feet < 0 ? -1 : 1;
    split.inches = 0.0;
}

std::string feetText(const FeetAndInches& split, double meter)
{
    // Whole feet of 0 cannot carry a sign. -0.1 m is about -0.328 feet, which splits into 0 feet
    // and 3.937 inches; the ‹-0› written here is what lets readFeetAndInches see the minus.
    return meter < 0 && split.feet == 0 ? std::string(kNegativeZeroFeet) : integerText(split.feet);
}

// ------------------------------------------------------------------ readers

// White space: the space class of the C locale, whatever locale the
// application sets.
constexpr const char* kWhiteSpace = " \t\n\v\f\r";

bool whiteSpace(char c)
{
    // strchr also finds the terminating NUL of its string, so a NUL character has to be ruled out
    // first.
    return c != '\0' && std::strchr(kWhiteSpace, c) != nullptr;
}

void trimBlanks(std::string& text)
{
    boost::algorithm::trim_if(text, whiteSpace);
}

// Runs of blanks become one blank.
void collapseBlanks(std::string& text)
{
    // Only neighbouring spaces are merged, each run keeping its first one; tabs and other white
    // space stay as they are.
    text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
}

// The inch reader: ‹3 1/2›, ‹1/2›, ‹7.5in›, ‹39 3/8 in›, in inches.
double readInches(const std::string& source)
{
    std::string text = source;
    trimBlanks(text);
    boost::algorithm::erase_first(text, kInchWord);
    boost::algorithm::erase_first(text, kInchQuote);
    collapseBlanks(text);
    // Taking the unit word away can leave a blank at the end. Without this second trim ‹1/2 in›
    // would be ‹1/2 ›, the search below would take that blank for the gap after a whole part, and
    // the result would be 1 instead of 0.5.
    trimBlanks(text);

    double result = 0.0;
    const std::string::size_type blank = text.find(' ');
    if (blank != std::string::npos) {
        // The whole part is read up to the first blank and then cut off: ‹3 1/2› gives 3 and
        // leaves ‹1/2›.
        result = readPlainNumber(text.data(), text.data() + blank);
        text.erase(0, blank + 1);
    }
    const std::string::size_type bar = text.find('/');
    if (bar == std::string::npos)
        return result + readPlainNumber(text);
    const double numerator = readPlainNumber(text.data(), text.data() + bar);
    const double denominator = readPlainNumber(text.data() + bar + 1, text.data() + text.size());
    // A denominator that is 0 or has no number makes the whole text 0, the whole part included, so
    // ‹3 1/0› gives 0.
    if (denominator == 0.0)
        return 0.0;
    // ‹39 3/8› gives 39 + 0.375. The fraction is added even to a negative whole part, which
    // matches the floor in nearestFraction.
    return result + numerator / denominator;
}

double readFoot(const std::string& source)
{
    std::string text = source;
    boost::algorithm::erase_first(text, kFootWord);
    boost::algorithm::erase_first(text, kFootApostrophe);
    // Reading stops at the first character that does not belong to the number, so ‹5.5 ft› gives
    // 5.5.
    return readPlainNumber(text);
}

// Whether the '-' at pos is the sign of an exponent (‹3.937e-08›), which the
// feet-and-inches writer puts into very small inch remainders: that one is
// part of a number, never a separator.
bool isExponentSign(const std::string& text, std::string::size_type pos)
{
    // The letter must itself follow a digit or a point; the length test comes first so that
    // neither look back leaves the text.
    return pos >= 2 && (text[pos - 1] == 'e' || text[pos - 1] == 'E') &&
           ((text[pos - 2] >= '0' && text[pos - 2] <= '9') || text[pos - 2] == '.');
}

// The last (or, with first, the first) '-' that is not an exponent's sign.
std::string::size_type findDash(const std::string& text, bool first)
{
    std::string::size_type found = std::string::npos;
    for (std::string::size_type pos = text.find(kMinus); pos != std::string::npos; pos = text.find(kMinus, pos + 1)) {
        if (isExponentSign(text, pos))
            continue;
        // Without first the loop runs on and overwrites this, so it ends with the last match.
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

// The feet-and-inches reader, always in international feet and inches:
// ‹5' 3''›, ‹5ft 3in›, ‹5 3›, "5-3", ‹5 3 1/2›, ‹-0' 3.937''›, ‹3' 7.2e-05''›.
double readFeetAndInches(const std::string& source)
{
    std::string text = source;
    trimBlanks(text);
    // The sign is noted before any dash is replaced, because the inches must later follow it too.
    const bool negative = !text.empty() && text[0] == kMinus;
    const std::string::size_type lastDash = findDash(text, false);
    // The last dash separates two parts unless it leads the text: ‹-5-3› becomes ‹-5 3›, while
    // ‹-5› keeps its sign.
    if (lastDash != std::string::npos && lastDash != 0)
        text[lastDash] = kBlank[0];
    // The words become blanks instead of vanishing, so that ‹5ft3in› turns into ‹5 3 › and not
    // into 53.
    boost::algorithm::replace_first(text, kFootWord, kBlank);
    boost::algorithm::replace_first(text, kInchWord, kBlank);
    collapseBlanks(text);

    std::string feet, inches;
    const std::string::size_type footMark = text.find(kApostrophe);
    if (footMark == std::string::npos) {
        trimBlanks(text);
        if (!text.empty()) {
            // Feet, inches and an inch fraction: the first three words.
            std::string words[3];
            std::size_t count = 0;
            for (std::string::const_iterator rest = text.cbegin(); count < 3 && rest != text.cend(); ++count) {
                const auto remaining = boost::make_iterator_range(rest, text.cend());
                // With compression a whole run of white space counts as one gap. After the last
                // word the gap is empty at the end of the text, which ends the loop.
                const auto gap = boost::algorithm::find_token(remaining, whiteSpace,
                                                              boost::algorithm::token_compress_on);
                words[count].assign(rest, gap.begin());
                rest = gap.end();
            }
            feet = words[0];
            inches = words[1];
            // ‹5 3 1/2› hands ‹3 1/2› to readInches, which needs the blank between whole part and
            // fraction. A single word is taken as feet and leaves the inches empty, which read as
            // 0.
            if (count >= 3)
                inches.append(kBlank).append(words[2]);
        }
    } else {
        // The search starts behind the first apostrophe. In ‹3''› that apostrophe already belongs
        // to the inch mark, so no pair is found here and the next branch takes the 3 as inches.
        const std::string::size_type inchMark = text.find(kInchMark, footMark + 1);
        if (inchMark != std::string::npos) {
            feet = text.substr(0, footMark);
            // The length takes in the first apostrophe of the inch mark, where number reading
            // stops: ‹5' 3''› gives ‹ 3'› and so 3.
            inches = text.substr(footMark + 1, inchMark - footMark);
            // In ‹5'-3-1/2''› the last dash has already become a blank, which leaves ‹-3 1/2'›
            // here. Dropping the remaining dash makes the inches 3.5 rather than a negative
            // number.
            eraseFirstDash(inches);
        } else if (text.compare(footMark, 2, kInchMark) == 0) {
            // Only an inch mark: the text before it is inches.
            inches = text.substr(0, footMark);
        } else {
            // Only a foot mark: feet before it, inches after it.
            feet = text.substr(0, footMark);
            inches = text.substr(footMark + 1);
            eraseFirstDash(inches);
        }
    }
    const double inchMetres = TarnUnitInch().toMeter(readInches(inches));
    const double footMetres = feet.empty() ? 0.0 : readPlainNumber(feet) * kMetresPerFoot;
    // Negative feet already carry their sign, so the inches are subtracted to move the same way:
    // ‹-5' 3''› is -1.524 m - 0.0762 m = -1.6002 m. For ‹-0' 3.937''› the subtraction alone makes
    // the length negative.
    return negative ? footMetres - inchMetres : footMetres + inchMetres;
}

} // namespace

// ===================================================================== TarnUnit

TarnUnit::TarnUnit(const std::string& digitsKey, int precision)
    : key_(nullptr), ownedKey_(new char[digitsKey.size() + 1]), precision_(precision)
{
    // The terminating NUL is copied as well; the copy constructor measures the key with strlen.
    std::memcpy(ownedKey_.get(), digitsKey.c_str(), digitsKey.size() + 1);
    key_ = ownedKey_.get();
}

TarnUnit::TarnUnit(const TarnUnit& other) : key_(other.key_), ownedKey_(), precision_(other.precision_)
{
    // An owned key is duplicated so that each object frees its own buffer. A key that is not owned
    // is shared by pointer and must outlive both objects.
    if (other.ownedKey_) {
        const std::size_t size = std::strlen(other.key_) + 1;
        ownedKey_.reset(new char[size]);
        std::memcpy(ownedKey_.get(), other.key_, size);
        key_ = ownedKey_.get();
    }
}

TarnUnit::~TarnUnit() = default;

const char* TarnUnit::digitsKey() const
{
    return key_;
}

int TarnUnit::setPrecision(int precision)
{
    const int previous = precision_;
    precision_ = precision;
    // The old value is returned so that a caller can change the precision for a while and put it
    // back. The new one is stored unchecked; NumberText caps it when writing.
    return previous;
}

const char* TarnUnit::UnitName()
{
    return "?";
}

// ================================================================ TarnUnitMeter

const char* TarnUnitMeter::UnitName()
{
    return "Meter";
}
const char* TarnUnitMeter::Name() const
{
    return UnitName();
}
const char* TarnUnitMeter::Unit() const
{
    return "m";
}
const wchar_t* TarnUnitMeter::UnitW() const
{
    return L"m";
}
const char* TarnUnitMeter::UnitSmall() const
{
    return "mm";
}
const wchar_t* TarnUnitMeter::UnitSmallW() const
{
    return L"mm";
}
double TarnUnitMeter::fromMeter(double meter) const
{
    return meter;
}
double TarnUnitMeter::smallFromMeter(double meter) const
{
    return meter * kMillimetresPerMetre;
}
double TarnUnitMeter::toMeter(const std::string& text) const
{
    // Text after the number is ignored, a unit symbol too: ‹2.5 m› gives 2.5.
    return readPlainNumber(text);
}
double TarnUnitMeter::toMeter(double value) const
{
    return value;
}
double TarnUnitMeter::smallToMeter(double value) const
{
    return value / kMillimetresPerMetre;
}
double TarnUnitMeter::smallToMeter(const std::string& text) const
{
    // The number is taken as millimetres whatever symbol follows it: ‹250 mm› gives 0.25.
    return readPlainNumber(text) / kMillimetresPerMetre;
}
std::string TarnUnitMeter::fromMeterToString(double meter, bool withUnit) const
{
    return decimalText(fromMeter(meter), precision(), withUnit, Unit());
}
std::string TarnUnitMeter::fromMeterToStringSmall(double meter, bool withUnit) const
{
    // The small text uses precision() like the large one, so 1.5 m at precision 2 is written
    // ‹1500.00 mm›.
    return decimalText(fromMeter(meter) * kMillimetresPerMetre, precision(), withUnit, UnitSmall());
}
const char* TarnUnitMeter::getValidatorRegEx() const
{
    return kNoValidator;
}
TarnUnit::eFormat TarnUnitMeter::getFormat() const
{
    return eDecimal;
}
int TarnUnitMeter::precisionSmall() const
{
    return 1;
}

// =================================================================== TarnUnitMM

const char* TarnUnitMM::UnitName()
{
    return "Milimeter";
}
const char* TarnUnitMM::Name() const
{
    return UnitName();
}
const char* TarnUnitMM::Unit() const
{
    return "mm";
}
const wchar_t* TarnUnitMM::UnitW() const
{
    return L"mm";
}
const char* TarnUnitMM::UnitSmall() const
{
    return "";
}
const wchar_t* TarnUnitMM::UnitSmallW() const
{
    return L"";
}
double TarnUnitMM::fromMeter(double meter) const
{
    return meter * kMillimetresPerMetre;
}
double TarnUnitMM::smallFromMeter(double meter) const
{
    // The small unit is a thousandth of a millimetre: 0.002 m are 2 mm and give 2000.
    return meter * kMillimetresPerMetre * kMillimetresPerMetre;
}
double TarnUnitMM::toMeter(const std::string& text) const
{
    return readPlainNumber(text) / kMillimetresPerMetre;
}
double TarnUnitMM::toMeter(double value) const
{
    return value / kMillimetresPerMetre;
}
double TarnUnitMM::smallToMeter(double value) const
{
    // Undoes both factors of smallFromMeter: 2000 becomes 2 mm and then 0.002 m.
    return value / kMillimetresPerMetre / kMillimetresPerMetre;
}
double TarnUnitMM::smallToMeter(const std::string& text) const
{
    return readPlainNumber(text) / kMillimetresPerMetre / kMillimetresPerMetre;
}
std::string TarnUnitMM::fromMeterToString(double meter, bool withUnit) const
{
    return decimalText(fromMeter(meter), precision(), withUnit, Unit());
}
std::string TarnUnitMM::fromMeterToStringSmall(double meter, bool withUnit) const
{
    // The value is in thousandths of a millimetre, again with precision() digits.
    return decimalText(smallFromMeter(meter), precision(), withUnit, UnitSmall());
}
const char* TarnUnitMM::getValidatorRegEx() const
{
    return kNoValidator;
}
TarnUnit::eFormat TarnUnitMM::getFormat() const
{
    return eDecimal;
}
int TarnUnitMM::precisionSmall() const
{
    return 1;
}

// ================================================================= TarnUnitInch

const char* TarnUnitInch::UnitName()
{
    return "Inch";
}
const char* TarnUnitInch::Name() const
{
    return UnitName();
}
const char* TarnUnitInch::Unit() const
{
    return "in";
}
const wchar_t* TarnUnitInch::UnitW() const
{
    return L"in";
}
const char* TarnUnitInch::UnitSmall() const
{
    return "in";
}
const wchar_t* TarnUnitInch::UnitSmallW() const
{
    return L"in";
}
double TarnUnitInch::fromMeter(double meter) const
{
    return meter * kInchesPerMetre;
}
double TarnUnitInch::smallFromMeter(double meter) const
{
    // Inches serve as both the large and the small unit, so the small conversions simply pass on
    // to the large ones.
    return fromMeter(meter);
}
double TarnUnitInch::toMeter(const std::string& text) const
{
    // readInches returns a double, which selects the numeric overload: ‹3 1/2› gives 3.5 and then
    // 0.0889 m.
    return toMeter(readInches(text));
}
double TarnUnitInch::toMeter(double value) const
{
    return value * kMetresPerInch;
}
double TarnUnitInch::smallToMeter(double value) const
{
    return toMeter(value);
}
double TarnUnitInch::smallToMeter(const std::string& text) const
{
    return toMeter(text);
}
std::string TarnUnitInch::fromMeterToString(double meter, bool withUnit) const
{
    return decimalText(fromMeter(meter), precision(), withUnit, Unit());
}
std::string TarnUnitInch::fromMeterToStringSmall(double meter, bool withUnit) const
{
    // Differs from fromMeterToString only in its digits, which come from precisionSmall(): with 3
    // of them, 0.1 m is written ‹3.937 in›.
    return decimalText(fromMeter(meter), precisionSmall(), withUnit, UnitSmall());
}
const char* TarnUnitInch::getValidatorRegEx() const
{
    return kNoValidator;
}
TarnUnit::eFormat TarnUnitInch::getFormat() const
{
    return eDecimal;
}
int TarnUnitInch::precisionSmall() const
{
    return 3;
}

// ========================================================= TarnUnitInchFraction

const char* TarnUnitInchFraction::UnitName()
{
    return "Inch fraction";
}
const char* TarnUnitInchFraction::Name() const
{
    return UnitName();
}
std::string TarnUnitInchFraction::fromMeterToString(double meter, bool withUnit) const
{
    // With a denominator limit of 33, 1 m is 39.3701 inches: the part 0.3701 lies nearest to 3/8,
    // and the text is ‹39 3/8›. readInches takes this form back, with or without the unit.
    std::string text = mixedFractionText(nearestFraction(fromMeter(meter), denominatorLimit));
    if (withUnit)
        text.append(kSymbolSeparator).append(Unit());
    return text;
}
std::string TarnUnitInchFraction::fromMeterToStringSmall(double meter, bool withUnit) const
{
    return fromMeterToString(meter, withUnit);
}
const char* TarnUnitInchFraction::getValidatorRegEx() const
{
    return kFractionValidator;
}
TarnUnit::eFormat TarnUnitInchFraction::getFormat() const
{
    return eFraction;
}

// ================================================================= TarnUnitFoot

const char* TarnUnitFoot::UnitName()
{
    return "Feet";
}
const char* TarnUnitFoot::Name() const
{
    return UnitName();
}
const char* TarnUnitFoot::Unit() const
{
    return "ft";
}
const wchar_t* TarnUnitFoot::UnitW() const
{
    return L"ft";
}
const char* TarnUnitFoot::UnitSmall() const
{
    return "in";
}
const wchar_t* TarnUnitFoot::UnitSmallW() const
{
    return L"in";
}
double TarnUnitFoot::fromMeter(double meter) const
{
    return meter * kFeetPerMetre;
}
double TarnUnitFoot::smallFromMeter(double meter) const
{
    // Here the small unit differs from the large one: 0.3048 m are 1 foot and give 12 inches.
    return fromMeter(meter) * kInchesPerFoot;
}
double TarnUnitFoot::toMeter(const std::string& text) const
{
    return toMeter(readFoot(text));
}
double TarnUnitFoot::toMeter(double value) const
{
    return value * kMetresPerFoot;
}
double TarnUnitFoot::smallToMeter(double value) const
{
    // Inches are turned into feet first: 18 give 1.5 feet and 0.4572 m.
    return toMeter(value / kInchesPerFoot);
}
double TarnUnitFoot::smallToMeter(const std::string& text) const
{
    // Small texts are inches, so they go through the inch reader, which accepts fractions such as
    // ‹3 1/2› that readFoot does not.
    return TarnUnitInch().toMeter(text);
}
std::string TarnUnitFoot::fromMeterToString(double meter, bool withUnit) const
{
    return decimalText(fromMeter(meter), precision(), withUnit, Unit());
}
std::string TarnUnitFoot::fromMeterToStringSmall(double meter, bool withUnit) const
{
    // Inches with precisionSmall() digits, independent of the precision set for the feet.
    return decimalText(fromMeter(meter) * kInchesPerFoot, precisionSmall(), withUnit, UnitSmall());
}
const char* TarnUnitFoot::getValidatorRegEx() const
{
    return kNoValidator;
}
TarnUnit::eFormat TarnUnitFoot::getFormat() const
{
    return eDecimal;
}
int TarnUnitFoot::precisionSmall() const
{
    return 3;
}

// ============================================================= TarnUnitFootInch

const char* TarnUnitFootInch::UnitName()
{
    return "Feet and Inches";
}
const char* TarnUnitFootInch::Name() const
{
    return UnitName();
}
double TarnUnitFootInch::toMeter(const std::string& text) const
{
    return readFeetAndInches(text);
}
std::string TarnUnitFootInch::fromMeterToString(double meter, bool) const
{
    const double feet = fromMeter(meter);
    FeetAndInches split = splitFeet(feet);
    // generalText counts significant digits, not digits after the point, so one is added for the
    // digit before it: precision 3 writes 3.937008 inches as ‹3.937›, but 11.25 keeps just its two
    // decimals. widened keeps the sum from overflowing.
    const int significant = widened(precision(), 1);
    std::string inches = generalText(split.inches, significant);
    // The written text is tested, not the number, because rounding can reach 12 when the value
    // does not. 1.99999 feet leave 11.99988 inches, which four digits write as ‹12›; the carry
    // turns that into ‹2' 0''›.
    if (readPlainNumber(inches) >= kInchesPerFoot) {
        carryFoot(split, feet);
        inches = generalText(split.inches, significant);
    }
    // The marks are part of the format, so the flag for the unit is not consulted. 0.1 m at
    // precision 3 becomes ‹0' 3.937''›.
    return feetText(split, meter).append(kFootMark).append(inches).append(kInchMark);
}
TarnUnit::eFormat TarnUnitFootInch::getFormat() const
{
    return eFeetInch;
}

// ========================================================= TarnUnitFootFraction

const char* TarnUnitFootFraction::UnitName()
{
    return "Feet and Inches fraction";
}
const char* TarnUnitFootFraction::Name() const
{
    return UnitName();
}
std::string TarnUnitFootFraction::fromMeterToString(double meter, bool) const
{
    const double feet = fromMeter(meter);
    FeetAndInches split = splitFeet(feet);
    Fraction inches = nearestFraction(split.inches, kFractionLimit);
    // Rounding to 1/32 can also reach a full foot: 1.9999 feet leave 11.9988 inches, which become
    // 12 without a fraction. After the carry the text is ‹2 0› instead of ‹1 12›.
    if (inches.numerator == 0 && inches.whole >= kInchesPerFoot) {
        carryFoot(split, feet);
        inches = nearestFraction(split.inches, kFractionLimit);
    }
    // No marks are written, only blanks: -0.1 m gives ‹-0 3 15/16›. readFeetAndInches splits such
    // a text into words and takes them as feet, inches and fraction.
    return feetText(split, meter).append(kFractionSeparator).append(mixedFractionText(inches));
}
std::string TarnUnitFootFraction::fromMeterToStringSmall(double meter, bool withUnit) const
{
    return fromMeterToString(meter, withUnit);
}
int TarnUnitFootFraction::precisionSmall() const
{
    // Large and small texts are the same here, so both report the same precision.
    return precision();
}

// ===================================================== TarnUnitUSSurveyFootInch

const char* TarnUnitUSSurveyFootInch::UnitName()
{
    return "USSurveyFeet and Inch";
}
const char* TarnUnitUSSurveyFootInch::Name() const
{
    return UnitName();
}
double TarnUnitUSSurveyFootInch::fromMeter(double meter) const
{
    // Multiplying before dividing keeps whole ratios exact: 1200 m give 3937 feet, where the
    // international factor would give about 3937.0079.
    return meter * kSurveyFootNumerator / kSurveyFootDenominator;
}
double TarnUnitUSSurveyFootInch::toMeter(double value) const
{
    // The exact reverse ratio, for numbers only: readFeetAndInches converts with the international
    // factors and does not come through here.
    return value * kSurveyFootDenominator / kSurveyFootNumerator;
}

// ========================================================= TarnUnitUSSurveyFoot

const char* TarnUnitUSSurveyFoot::UnitName()
{
    return "USSurveyFeet";
}
const char* TarnUnitUSSurveyFoot::Name() const
{
    return UnitName();
}
double TarnUnitUSSurveyFoot::fromMeter(double meter) const
{
    return meter * kSurveyFootNumerator / kSurveyFootDenominator;
}
double TarnUnitUSSurveyFoot::toMeter(double value) const
{
    // 3937 survey feet give 1200 m.
    return value * kSurveyFootDenominator / kSurveyFootNumerator;
}

// ================================================================= TarnUnitYard

const char* TarnUnitYard::UnitName()
{
    return "Yard";
}
const char* TarnUnitYard::Name() const
{
    return UnitName();
}
const char* TarnUnitYard::Unit() const
{
    return "yd";
}
const wchar_t* TarnUnitYard::UnitW() const
{
    return L"yd";
}
const char* TarnUnitYard::UnitSmall() const
{
    return "yd";
}
const wchar_t* TarnUnitYard::UnitSmallW() const
{
    return L"yd";
}
double TarnUnitYard::fromMeter(double meter) const
{
    return meter * kYardsPerMetre;
}
double TarnUnitYard::smallFromMeter(double meter) const
{
    // The yard has no smaller unit of its own, so small values are yards as well.
    return fromMeter(meter);
}
double TarnUnitYard::toMeter(const std::string& text) const
{
    // Plain decimal numbers only, without fractions: ‹2.5 yd› gives 2.5 and then 2.286 m.
    return toMeter(readPlainNumber(text));
}
double TarnUnitYard::toMeter(double value) const
{
    return value * kMetresPerYard;
}
double TarnUnitYard::smallToMeter(double value) const
{
    return toMeter(value);
}
double TarnUnitYard::smallToMeter(const std::string& text) const
{
    return toMeter(text);
}
std::string TarnUnitYard::fromMeterToString(double meter, bool withUnit) const
{
    return decimalText(fromMeter(meter), precision(), withUnit, Unit());
}
std::string TarnUnitYard::fromMeterToStringSmall(double meter, bool withUnit) const
{
    // Uses precision(), unlike the small texts of inch and foot, so large and small yard texts
    // have the same digits: 100 m at precision 3 is ‹109.361 yd›.
    return decimalText(smallFromMeter(meter), precision(), withUnit, UnitSmall());
}
const char* TarnUnitYard::getValidatorRegEx() const
{
    return kNoValidator;
}
TarnUnit::eFormat TarnUnitYard::getFormat() const
{
    return eDecimal;
}
int TarnUnitYard::precisionSmall() const
{
    return 3;
}
