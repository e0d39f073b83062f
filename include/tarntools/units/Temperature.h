// Temperatures: one process-wide unit (Celsius or Fahrenheit) and number of
// decimals, the conversions from and to Celsius, and the texts.
#pragma once

#include <tarntools/Export.h>

#include <string>

namespace tarntools {

// Any other value may be stored (the type is int-based, so every int is a
// valid value); it then behaves as no unit at all: every conversion gives 0.0
// and every symbol or name is empty.
enum temperatur_t : int { CELSIUS = 0, FAHRENHEIT = 1 };

// The two settings start as CELSIUS and 1 at every load, are stored unchecked
// and are not synchronised: the application sets them from one thread.
TARNTOOLS_API void TemperaturSetFormat(temperatur_t unit);
TARNTOOLS_API temperatur_t TemperaturGetFormat();
TARNTOOLS_API void setTemperaturePrecision(int decimals);
TARNTOOLS_API int getTemperaturePrecision();

// Temperatures are held in degrees Celsius, differences in kelvin.
TARNTOOLS_API double fromCelsiusToCurrentUnit(double celsius);
TARNTOOLS_API double fromCurrentUnitToCelsius(double value);
TARNTOOLS_API double temperatureDifferencefromKelvinToCurrentUnit(double kelvin);

// L"°C" or L"°F" for the current unit.
TARNTOOLS_API std::wstring getUnitString();
// L"°Celsius" or L"°Fahrenheit" for the given unit (not the current one).
TARNTOOLS_API std::wstring getFullUnitName(temperatur_t unit);

// The value in the current unit with the set number of decimals, padded with
// blanks on the left to at least decimals + 4 characters, then a blank and the
// symbol: L" 20.5 °C". '.' is the decimal point whatever the locale.
TARNTOOLS_API std::wstring Temperatur2Str(double celsius);
TARNTOOLS_API std::wstring TemperaturDifference2Str(double kelvin);

// The names under which the application stores the two settings.
TARNTOOLS_API std::string getIniKeyTemperatureUnit();
TARNTOOLS_API std::string getIniKeyTemperaturePrecision();

} // namespace tarntools
