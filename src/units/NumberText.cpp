// Number texts of the units: boost::format imbued with the classic locale for
// writing, std::from_chars (which knows no locale) for reading.
#include "units/NumberText.h"

#include <boost/format.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <iomanip>
#include <locale>

namespace tarntools::units_internal {
namespace {

constexpr const char* kFixedFormat = "%1$f";
constexpr const char* kGeneralFormat = "%1%";
constexpr const char* kIntegerFormat = "%d";
constexpr const char* kFractionFormat = " %d/%d";

// boost::format parses its format string on construction; each text starts
// from a copy of one of these, parsed once on first use. Imbuing a stream
// costs more than writing the number, so the classic locale is imbued only
// while the application's global locale is another one.
struct Prototype {
    explicit Prototype(const char* text) : imbued(text, std::locale::classic()), plain(text) {}

    const boost::format& get() const { return std::locale() == std::locale::classic() ? plain : imbued; }

    boost::format imbued;
    boost::format plain;
};

struct Prototypes {
    Prototype fixed{kFixedFormat};
    Prototype general{kGeneralFormat};
    Prototype integer{kIntegerFormat};
    Prototype fraction{kFractionFormat};
};

const Prototypes& prototypes()
{
    static const Prototypes parsed;
    return parsed;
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

} // namespace

std::string fixedText(double value, int digits)
{
    boost::format text(prototypes().fixed.get());
    text % boost::io::group(std::setprecision(streamDigits(digits)), value);
    return text.str();
}

std::string generalText(double value, int significant)
{
    boost::format text(prototypes().general.get());
    text % boost::io::group(std::setprecision(streamDigits(significant)), value);
    return text.str();
}

std::string integerText(long long value)
{
    boost::format text(prototypes().integer.get());
    text % value;
    return text.str();
}

std::string fractionText(int numerator, int denominator)
{
    boost::format text(prototypes().fraction.get());
    text % numerator % denominator;
    return text.str();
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
