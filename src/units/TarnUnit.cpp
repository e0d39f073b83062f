// The length units: their constants, conversions, writers and readers.
#include <tarntools/units/TarnUnit.h>

#include "units/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using tarntools::units_internal::appendFixed;
using tarntools::units_internal::appendFraction;
using tarntools::units_internal::appendGeneral;
using tarntools::units_internal::appendInteger;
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
constexpr char kInchQuote = '"';
constexpr const char* kFootWord = "ft";
constexpr char kApostrophe = '\'';
constexpr char kMinus = '-';
constexpr char kBlank = ' ';
constexpr const char* kDoubleBlank = "  ";

constexpr const char* kNoValidator = "";
constexpr const char* kFractionValidator = " ";

std::string decimalText(double value, int digits, bool withUnit, const char* symbol)
{
    std::string text;
    appendFixed(text, value, digits);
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

// The error of a/b against p as the fraction search weighs it: a/b divided in
// single precision, then widened.
double fractionError(double p, long long a, long long b)
{
    return std::fabs(p - static_cast<double>(static_cast<float>(a) / static_cast<float>(b)));
}

// Denominators up to this one make every quotient a/b exact in single
// precision; above it the rounded numerators make the candidates irregular.
constexpr long long kExactFloatDenominator = 1LL << 24;

// The pairs a/b with b a power of two below limit, b > a, and not (a divides b
// while a != 1), weighed for a falling numerator and, inside, a falling
// denominator; the last pair whose error is at most the best so far wins.
void weighEveryPair(Fraction& f, double p, long long largestDenominator)
{
    double bestError = 1.0;
    for (long long a = largestDenominator - 1; a >= 1; --a) {
        for (long long b = largestDenominator; b > a; b /= 2) {
            if (b % a == 0 && a != 1)
                continue;
            const double error = fractionError(p, a, b);
            if (error <= bestError) {
                bestError = error;
                f.numerator = static_cast<int>(a);
                f.denominator = static_cast<int>(b);
            }
        }
    }
}

// The same choice found directly. With B the largest denominator, the
// candidates are exactly the multiples k/B (0 < k < B), each best written in
// lowest terms, which is the pair with the smallest numerator and so the one
// the search keeps among equal values. The error grows with the distance from
// p, so the winner is the nearest multiple below or above p; on a tie the
// search keeps the later pair: the smaller numerator, then the smaller
// denominator.
void nearestMultiple(Fraction& f, double p, long long largestDenominator)
{
    const long long below = std::min(static_cast<long long>(std::floor(p * static_cast<double>(largestDenominator))),
                                     largestDenominator - 1);
    struct Pair {
        long long a, b;
    };
    const auto lowestTerms = [largestDenominator](long long k) {
        Pair pair{k, largestDenominator};
        while (pair.a % 2 == 0) {
            pair.a /= 2;
            pair.b /= 2;
        }
        return pair;
    };
    Pair best{0, 0};
    double bestError = 1.0;
    const long long neighbours[] = {below, below + 1};
    for (const long long k : neighbours) {
        if (k < 1 || k > largestDenominator - 1)
            continue;
        const Pair pair = lowestTerms(k);
        const double error = fractionError(p, pair.a, pair.b);
        const bool later = best.a == 0 || pair.a < best.a || (pair.a == best.a && pair.b < best.b);
        if (error < bestError || (error == bestError && later)) {
            bestError = error;
            best = pair;
        }
    }
    f.numerator = static_cast<int>(best.a);
    f.denominator = static_cast<int>(best.b);
}

// x as a whole number (floor) plus the nearest fraction a/b with b a power of
// two below limit; exact halves of a step go to the smaller numerator.
Fraction nearestFraction(double x, int limit)
{
    Fraction f;
    f.whole = std::floor(x);
    const double p = x - f.whole;
    const double tolerance = 1.0 / (2.0 * limit - 2.0);
    if (p < tolerance)
        return f;
    if (std::ceil(x) - x < tolerance) {
        f.whole = std::ceil(x);
        return f;
    }
    if (std::isnan(p))
        return f; // no pair weighs in against NaN
    long long largestDenominator = 0;
    for (long long b = 1; b <= static_cast<long long>(limit) - 1; b *= 2)
        largestDenominator = b;
    if (largestDenominator <= kExactFloatDenominator)
        nearestMultiple(f, p, largestDenominator);
    else
        weighEveryPair(f, p, largestDenominator);
    return f;
}

void appendMixedFraction(std::string& text, const Fraction& f)
{
    appendInteger(text, truncateToInt(f.whole));
    if (f.numerator != 0)
        appendFraction(text, f.numerator, f.denominator);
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

void appendFeet(std::string& text, const FeetAndInches& split, double meter)
{
    if (meter < 0 && split.feet == 0)
        text.append(kNegativeZeroFeet);
    else
        appendInteger(text, split.feet);
}

// ------------------------------------------------------------------ readers

// The readers work on ranges of the caller's text and copy only where they
// delete or replace characters, into a short local text.

// White space: the space class of the C locale, whatever locale the
// application sets.
bool whiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Range {
    const char* begin;
    const char* end;

    bool empty() const { return begin == end; }
};

Range rangeOf(const std::string& text)
{
    return {text.data(), text.data() + text.size()};
}

Range trimmed(Range r)
{
    while (r.begin != r.end && whiteSpace(*r.begin))
        ++r.begin;
    while (r.end != r.begin && whiteSpace(r.end[-1]))
        --r.end;
    return r;
}

// The first occurrence of word (two characters) in r, or nullptr.
const char* findWord(Range r, const char* word)
{
    // r.begin is null for an empty range, so p + 1 is formed only inside it.
    for (const char* p = r.begin; p != r.end && p + 1 != r.end; ++p) {
        if (p[0] == word[0] && p[1] == word[1])
            return p;
    }
    return nullptr;
}

// (A plain loop: the texts are a few characters long, shorter than a call
// of memchr takes to start.)
const char* findChar(Range r, char c)
{
    const char* found = std::find(r.begin, r.end, c);
    return found == r.end ? nullptr : found;
}

double plainNumber(Range r)
{
    return readPlainNumber(r.begin, r.end);
}

// The inch reader: ‹3 1/2›, ‹1/2›, ‹7.5in›, ‹39 3/8 in›, in inches. Deleting
// the first "in" and the first '"', collapsing runs of blanks and trimming, in
// that order, keeps the same characters as one pass that skips the two marks,
// collapses as it copies and trims at the end: white space never belongs to
// a mark, and trimming before or after the collapse leaves the same text.
double readInches(Range source)
{
    const char* inchWord = findWord(source, kInchWord);
    const char* inchQuote = findChar(source, kInchQuote);
    std::string text;
    Range rest = trimmed(source);
    if (inchWord != nullptr || inchQuote != nullptr || findWord(rest, kDoubleBlank) != nullptr) {
        text.reserve(static_cast<std::string::size_type>(source.end - source.begin));
        for (const char* p = source.begin; p != source.end; ++p) {
            if (p == inchWord) {
                ++p;
                continue;
            }
            if (p == inchQuote || (*p == ' ' && !text.empty() && text.back() == ' '))
                continue;
            text.push_back(*p);
        }
        rest = trimmed(rangeOf(text));
    }

    double result = 0.0;
    if (const char* blank = findChar(rest, ' ')) {
        result = plainNumber({rest.begin, blank});
        rest.begin = blank + 1;
    }
    const char* bar = findChar(rest, '/');
    if (bar == nullptr)
        return result + plainNumber(rest);
    const double numerator = plainNumber({rest.begin, bar});
    const double denominator = plainNumber({bar + 1, rest.end});
    if (denominator == 0.0)
        return 0.0;
    return result + numerator / denominator;
}

double readInches(const std::string& source)
{
    return readInches(rangeOf(source));
}

double readFoot(const std::string& source)
{
    const Range all = rangeOf(source);
    const char* footWord = findWord(all, kFootWord);
    const char* apostrophe = findChar(all, kApostrophe);
    if (footWord == nullptr && apostrophe == nullptr)
        return plainNumber(all);
    std::string text;
    text.reserve(source.size());
    for (const char* p = all.begin; p != all.end; ++p) {
        if (p == footWord)
            ++p;
        else if (p != apostrophe)
            text.push_back(*p);
    }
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
    for (std::string::size_type pos = 0; pos != text.size(); ++pos) {
        if (text[pos] != kMinus || isExponentSign(text, pos))
            continue;
        found = pos;
        if (first)
            break;
    }
    return found;
}

// r without its first '-' that is not an exponent's sign; copied into
// storage only when there is one.
Range withoutFirstDash(Range r, std::string& storage)
{
    if (findChar(r, kMinus) == nullptr)
        return r;
    storage.assign(r.begin, r.end);
    const std::string::size_type dash = findDash(storage, true);
    if (dash != std::string::npos)
        storage.erase(dash, 1);
    return rangeOf(storage);
}

void replaceFirstWord(std::string& text, const char* word)
{
    if (const char* found = findWord(rangeOf(text), word))
        text.replace(static_cast<std::string::size_type>(found - text.data()), 2, 1, kBlank);
}

// Runs of blanks become one blank.
void collapseBlanks(std::string& text)
{
    // Only neighbouring spaces are merged, each run keeping its first one; tabs and other white
    // space stay as they are.
    text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
}

// The next word of r (a run without white space) and the rest after the run
// of white space that ends it.
Range nextWord(Range& r)
{
    const char* end = std::find_if(r.begin, r.end, whiteSpace);
    const Range word{r.begin, end};
    r.begin = std::find_if_not(end, r.end, whiteSpace);
    return word;
}

// The feet-and-inches reader, always in international feet and inches:
// ‹5' 3''›, ‹5ft 3in›, ‹5 3›, "5-3", ‹5 3 1/2›, ‹-0' 3.937''›, ‹3' 7.2e-05''›.
double readFeetAndInches(const std::string& source)
{
    const Range all = trimmed(rangeOf(source));
    std::string text(all.begin, all.end);
    const bool negative = !text.empty() && text[0] == kMinus;
    const std::string::size_type lastDash = findDash(text, false);
    if (lastDash != std::string::npos && lastDash != 0)
        text[lastDash] = kBlank;
    replaceFirstWord(text, kFootWord);
    replaceFirstWord(text, kInchWord);
    if (findWord(rangeOf(text), kDoubleBlank) != nullptr)
        collapseBlanks(text);

    Range feet{nullptr, nullptr};
    Range inches{nullptr, nullptr};
    std::string joined; // inches and their fraction, or inches without a dash
    const char* footMarkAt = findChar(rangeOf(text), kApostrophe);
    if (footMarkAt == nullptr) {
        // Feet, inches and an inch fraction: the first three words.
        Range rest = trimmed(rangeOf(text));
        if (!rest.empty()) {
            feet = nextWord(rest);
            inches = nextWord(rest);
            if (!rest.empty()) {
                const Range fractionWord = nextWord(rest);
                if (fractionWord.begin == inches.end + 1 && *inches.end == kBlank) {
                    inches.end = fractionWord.end; // already joined by one blank
                } else {
                    joined.assign(inches.begin, inches.end).append(1, kBlank);
                    joined.append(fractionWord.begin, fractionWord.end);
                    inches = rangeOf(joined);
                }
            }
        }
    } else {
        const std::string::size_type footMark = static_cast<std::string::size_type>(footMarkAt - text.data());
        const std::string::size_type inchMark = text.find(kInchMark, footMark + 1);
        if (inchMark != std::string::npos) {
            feet = {text.data(), text.data() + footMark};
            inches = withoutFirstDash({text.data() + footMark + 1, text.data() + inchMark + 1}, joined);
        } else if (text.compare(footMark, 2, kInchMark) == 0) {
            // Only an inch mark: the text before it is inches.
            inches = {text.data(), text.data() + footMark};
        } else {
            // Only a foot mark: feet before it, inches after it.
            feet = {text.data(), text.data() + footMark};
            inches = withoutFirstDash({text.data() + footMark + 1, text.data() + text.size()}, joined);
        }
    }
    // The inch reader of a default inch unit: international inches.
    const double inchMetres = readInches(inches) * kMetresPerInch;
    const double footMetres = feet.empty() ? 0.0 : plainNumber(feet) * kMetresPerFoot;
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
    std::string text;
    appendMixedFraction(text, nearestFraction(fromMeter(meter), denominatorLimit));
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
    return toMeter(value / kInchesPerFoot);
}
double TarnUnitFoot::smallToMeter(const std::string& text) const
{
    // The inch reader of a default inch unit: international inches.
    return readInches(text) * kMetresPerInch;
}
std::string TarnUnitFoot::fromMeterToString(double meter, bool withUnit) const
{
    return decimalText(fromMeter(meter), precision(), withUnit, Unit());
}
std::string TarnUnitFoot::fromMeterToStringSmall(double meter, bool withUnit) const
{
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
    const int significant = widened(precision(), 1);
    std::string inches;
    appendGeneral(inches, split.inches, significant);
    if (readPlainNumber(inches) >= kInchesPerFoot) {
        carryFoot(split, feet);
        inches.clear();
        appendGeneral(inches, split.inches, significant);
    }
    std::string text;
    appendFeet(text, split, meter);
    return text.append(kFootMark).append(inches).append(kInchMark);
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
    if (inches.numerator == 0 && inches.whole >= kInchesPerFoot) {
        carryFoot(split, feet);
        inches = nearestFraction(split.inches, kFractionLimit);
    }
    std::string text;
    appendFeet(text, split, meter);
    text.append(kFractionSeparator);
    appendMixedFraction(text, inches);
    return text;
}
std::string TarnUnitFootFraction::fromMeterToStringSmall(double meter, bool withUnit) const
{
    return fromMeterToString(meter, withUnit);
}
int TarnUnitFootFraction::precisionSmall() const
{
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
