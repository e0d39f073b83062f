// Number texts of the units: std::to_chars for writing and std::from_chars for
// reading, neither of which knows a locale, so the texts keep '.' whatever
// locale the application sets.
#include "units/NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace tarntools::units_internal {
namespace {

// The precision the stream uses when it is given a negative one.
constexpr int kStreamDefaultDigits = 6;

// Room for the longest fixed text: a sign, the 309 digits of the largest
// double, the point and kMostDigits digits after it.
constexpr int kFixedRoom = 1 + 309 + 1 + kMostDigits;

// The precision the stream hands to its formatting, as the stream clamps it.
int streamPrecision(int digits)
{
    return digits < 0 ? kStreamDefaultDigits : streamDigits(digits);
}

void appendChars(std::string& text, const char* begin, const char* end)
{
    text.append(begin, static_cast<std::string::size_type>(end - begin));
}

// NaN is the one value whose text differs between the C libraries under the
// stream: glibc writes "-nan" for a NaN with its sign set, the Windows
// runtime "nan" for both. The stream is asked once, on the first NaN.
std::string streamText(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << value;
    return text.str();
}

void appendNan(std::string& text, double value)
{
    static const std::string texts[2] = {streamText(std::numeric_limits<double>::quiet_NaN()),
                                         streamText(-std::numeric_limits<double>::quiet_NaN())};
    text.append(texts[std::signbit(value) ? 1 : 0]);
}

bool isBlankOrControlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// For a decimal text that std::from_chars found out of range: whether its
// magnitude is too large (rather than too small) for a double.
bool tooLarge(const char* p, const char* end)
{
    long long order = 0; // decimal position of the first significant digit
    bool significant = false;
    for (; p != end && isDigit(*p); ++p) {
        significant = significant || *p != '0';
        if (significant)
            ++order;
    }
    if (p != end && *p == '.') {
        for (++p; p != end && isDigit(*p); ++p) {
            if (significant)
                continue;
            if (*p != '0')
                significant = true;
            else
                --order;
        }
    }
    long long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        constexpr long long kSaturated = 1000000000LL;
        for (; p != end && isDigit(*p); ++p)
            exponent = std::min(kSaturated, exponent * 10 + (*p - '0'));
        if (negative)
            exponent = -exponent;
    }
    return order + exponent > 0;
}

// Clinger's fast path for the short texts the units write: up to 15 digits
// and no exponent make the digits an exact integer and the power of ten an
// exact double, so their one quotient is the correctly rounded value that
// std::from_chars gives too. False (value untouched) for any other text.
bool readShortDecimal(const char* p, const char* end, double& value)
{
    constexpr int kMostExactDigits = 15;
    constexpr double kPowersOfTen[kMostExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    long long digits = 0;
    int count = 0;
    int afterPoint = 0;
    const auto take = [&digits, &count](char c) {
        if (count <= kMostExactDigits) // beyond it the text is refused below
            digits = digits * 10 + (c - '0');
        ++count;
    };
    for (; p != end && isDigit(*p); ++p)
        take(*p);
    if (p != end && *p == '.') {
        for (++p; p != end && isDigit(*p); ++p, ++afterPoint)
            take(*p);
    }
    if (count > kMostExactDigits || (p != end && (*p == 'e' || *p == 'E')))
        return false;
    value = static_cast<double>(digits) / kPowersOfTen[afterPoint];
    return true;
}

// std::to_chars with a precision writes exactly what printf's "%.*f" and
// "%.*g" write, which is what the stream writes in the classic locale, NaN
// apart.
void appendFloating(std::string& text, double value, std::chars_format format, int digits)
{
    if (std::isnan(value))
        return appendNan(text, value);
    char buffer[kFixedRoom];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, format, streamPrecision(digits));
    appendChars(text, buffer, r.ptr);
}

} // namespace

void appendFixed(std::string& text, double value, int digits)
{
    appendFloating(text, value, std::chars_format::fixed, digits);
}

void appendGeneral(std::string& text, double value, int significant)
{
    appendFloating(text, value, std::chars_format::general, significant);
}

void appendInteger(std::string& text, long long value)
{
    char buffer[24];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    appendChars(text, buffer, r.ptr);
}

void appendFraction(std::string& text, int numerator, int denominator)
{
    text.push_back(' ');
    appendInteger(text, numerator);
    text.push_back('/');
    appendInteger(text, denominator);
}

double readPlainNumber(const char* p, const char* end)
{
    while (p != end && isBlankOrControlSpace(*p))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // Only digits may follow the sign: no second sign, no "inf", "nan" or hex.
    const bool startsNumber = p != end && (isDigit(*p) || (*p == '.' && p + 1 != end && isDigit(p[1])));
    if (!startsNumber)
        return 0.0;
    double value = 0.0;
    if (readShortDecimal(p, end, value))
        return negative ? -value : value;
    const std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        value = tooLarge(p, end) ? HUGE_VAL : 0.0;
    else if (r.ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

double readPlainNumber(const std::string& text)
{
    return readPlainNumber(text.data(), text.data() + text.size());
}

int truncateToInt(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int>(value);
    return INT_MIN;
}

int widened(int digits, int more)
{
    return digits <= INT_MAX - more ? digits + more : INT_MAX;
}

int streamDigits(int digits)
{
    return std::min(digits, kMostDigits);
}

} // namespace tarntools::units_internal
