// The temperature settings, conversions and texts.
#include <tarntools/units/Temperature.h>

#include "units/NumberText.h"

#include <boost/format.hpp>

#include <iomanip>
#include <locale>

namespace tarntools {
namespace {

// The two process-wide settings; plain values, set before any code runs.
temperatur_t currentUnit = CELSIUS;
int temperaturePrecision = 1;

constexpr const wchar_t* kTextFormat = L"%1$f %2%";
constexpr const char* kIniKeyUnit = "TemperatureUnit";
constexpr const char* kIniKeyPrecision = "NumberTemperatureDigits";

struct UnitTexts {
    const wchar_t* symbol;
    const wchar_t* fullName;
};
const UnitTexts kCelsiusTexts = {L"\u00b0C", L"\u00b0Celsius"};
const UnitTexts kFahrenheitTexts = {L"\u00b0F", L"\u00b0Fahrenheit"};
const UnitTexts kNoUnitTexts = {L"", L""};

// A value outside the two enumerators falls through to empty texts, so callers get an empty string
// and not an error.
const UnitTexts& textsOf(temperatur_t unit)
{
    switch (unit) {
    case CELSIUS: return kCelsiusTexts;
    case FAHRENHEIT: return kFahrenheitTexts;
    }
    return kNoUnitTexts;
}

// Parsed once on first use; each text starts from a copy.
const boost::wformat& textPrototype()
{
    // The classic locale keeps the decimal point a dot whatever the global locale is.
    static const boost::wformat parsed(kTextFormat, std::locale::classic());
    return parsed;
}

// Expects a value already converted to the current unit; only the symbol is looked up here.
std::wstring temperatureText(double value)
{
    const int decimals = units_internal::streamDigits(temperaturePrecision);
    boost::wformat text(textPrototype());
    // The group binds precision and minimum width to the number alone; shorter numbers are padded,
    // and the symbol is printed as it is.
    text % boost::io::group(std::setprecision(decimals), std::setw(units_internal::widened(decimals, 4)), value) %
        getUnitString();
    return text.str();
}

} // namespace

void TemperaturSetFormat(temperatur_t unit)
{
    currentUnit = unit;
}
temperatur_t TemperaturGetFormat()
{
    return currentUnit;
}
// Stores the number unchecked; temperatureText passes it through streamDigits each time it is
// used.
void setTemperaturePrecision(int decimals)
{
    temperaturePrecision = decimals;
}
int getTemperaturePrecision()
{
    return temperaturePrecision;
}

// 100 degrees Celsius give 100 * 9 / 5 + 32 = 212 Fahrenheit. An unknown unit gives 0.0, as in the
// other two conversions.
double fromCelsiusToCurrentUnit(double celsius)
{
    switch (currentUnit) {
    case CELSIUS: return celsius;
    case FAHRENHEIT: return celsius * 9.0 / 5.0 + 32.0;
    }
    return 0.0;
}

double fromCurrentUnitToCelsius(double value)
{
    switch (currentUnit) {
    case CELSIUS: return value;
    case FAHRENHEIT: return (value - 32.0) / 9.0 * 5.0;
    }
    return 0.0;
}

// A difference has no zero point, so the 32 is left out: 10 kelvin are 18 Fahrenheit degrees, not
// 50.
double temperatureDifferencefromKelvinToCurrentUnit(double kelvin)
{
    switch (currentUnit) {
    case CELSIUS: return kelvin;
    case FAHRENHEIT: return kelvin * 9.0 / 5.0;
    }
    return 0.0;
}

std::wstring getUnitString()
{
    return textsOf(currentUnit).symbol;
}
// Takes the unit as an argument, so a name can be fetched without changing the current setting.
std::wstring getFullUnitName(temperatur_t unit)
{
    return textsOf(unit).fullName;
}

// Conversion and symbol lookup each read currentUnit, so it must not change between them or number
// and symbol disagree.
std::wstring Temperatur2Str(double celsius)
{
    return temperatureText(fromCelsiusToCurrentUnit(celsius));
}
std::wstring TemperaturDifference2Str(double kelvin)
{
    return temperatureText(temperatureDifferencefromKelvinToCurrentUnit(kelvin));
}

std::string getIniKeyTemperatureUnit()
{
    return kIniKeyUnit;
}
std::string getIniKeyTemperaturePrecision()
{
    return kIniKeyPrecision;
}

} // namespace tarntools
