// Number texts of the length and temperature units, independent of the locale
// the application sets: '.' is always the decimal point, there is no grouping.
#pragma once

#include <string>

namespace tarntools::units_internal {

// The writers append to a text and know no locale: '.' is the decimal point,
// there is no grouping, whatever locale the application sets. Each writes
// the bytes the standard stream writes for the same value and precision (the
// classic locale imbued); a negative precision means the stream's default, 6.

// Fixed-point with exactly `digits` digits after the point, as "%1$f" writes it
// with the stream's precision set to digits.
void appendFixed(std::string& text, double value, int digits);

// The stream's general notation with `significant` significant digits:
// trailing zeros dropped, exponent form where the stream chooses it.
void appendGeneral(std::string& text, double value, int significant);

// A whole number as "%d" writes it.
void appendInteger(std::string& text, long long value);

// The fraction part of an inch fraction, as " %d/%d" writes it: ‹ 3/8›.
void appendFraction(std::string& text, int numerator, int denominator);

// A plain number by the atof rule, with '.' as the decimal point: leading white
// space, an optional sign, digits with an optional point and an optional
// exponent; reading stops at the first character that does not fit, and a text
// without a number gives 0. Too large a number gives infinity, too small zero.
double readPlainNumber(const char* begin, const char* end);
double readPlainNumber(const std::string& text);

// The conversion toward zero to a 32-bit integer that the original platform
// performs, defined for every value: NaN and values outside the int range give
// the "integer indefinite" INT_MIN, as the processor's truncating conversion does.
int truncateToInt(double value);

// digits + more, kept at INT_MAX rather than overflowing: the precisions are
// unchecked settings.
int widened(int digits, int more);

// The digits handed to the stream, at most kMostDigits: a double has no
// nonzero digit beyond the 1074th after the point, and far larger precisions
// would overrun the stack of the C++ library's number formatting.
constexpr int kMostDigits = 1074;
int streamDigits(int digits);

} // namespace tarntools::units_internal
