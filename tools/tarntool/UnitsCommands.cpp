// tarntool units, length, parse, area, temp: lengths and temperatures as the
// library writes and reads them.
#include "Commands.h"
#include "LengthText.h"
#include "UsageMessage.h"

#include <tarntools/core/TarnConvert.h>
#include <tarntools/units/TarnUnit.h>
#include <tarntools/units/TarnUnits.h>
#include <tarntools/units/Temperature.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace tarntool {
namespace {

// The units that are no member of a set; callers create them directly.
struct LoneUnit {
    // A static function of the unit class, so a name can be compared without creating the unit.
    const char* (*name)();
    // Gives a new object on each call, which the caller owns.
    std::unique_ptr<TarnUnit> (*make)();
};

// Gives each unit class a creator of the same signature, so that its address fits the table below.
// The class must derive from TarnUnit and be constructible without arguments.
template <class Unit> std::unique_ptr<TarnUnit> make()
{
    return std::make_unique<Unit>();
}

// A row added here is at once listed by listUnits and accepted by the commands that allow fraction
// units.
const LoneUnit kFractionUnits[] = {
    {TarnUnitInchFraction::UnitName, make<TarnUnitInchFraction>},
    {TarnUnitFootFraction::UnitName, make<TarnUnitFootFraction>},
};

// This and kFahrenheitOption are both the values --unit of temp accepts and what its callback
// compares with. The check is exact, so a lower-case c is refused.
constexpr const char* kCelsiusOption = "C";
// A double holds 17 significant decimal digits; more would only show the
// binary fraction's noise.
constexpr int kMostDigits = 17;
constexpr const char* kFahrenheitOption = "F";

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A unit chosen by its library name, in any case: one of a fresh set's eight,
// or (where the command allows them) one of the fraction units.
class NamedUnit
{
public:
    // Looks through the set first, then through the fraction units, and throws a UsageError with
    // the valid names when neither has it. After a normal return unit_ is therefore never null.
    NamedUnit(const std::string& name, bool fractionsAllowed)
    {
        set_.Init(nullptr);
        const std::string wanted = lowerCase(name);
        std::vector<std::string> names;
        for (int i = 0; i < set_.Units(); ++i)
            names.push_back(set_[i].Name());
        for (const std::string& candidate : names) {
            // Change gets the library's own spelling, not the user's. It also makes the unit the
            // current one, which the area command relies on when it asks the set to write the
            // value.
            if (lowerCase(candidate) == wanted && set_.Change(candidate.c_str())) {
                unit_ = set_.CurrentPtr();
                return;
            }
        }
        for (const LoneUnit& lone : kFractionUnits) {
            // Checked before the name is added, so units that are not allowed are neither matched
            // nor offered in the error message.
            if (!fractionsAllowed)
                break;
            names.push_back(lone.name());
            if (lowerCase(lone.name()) == wanted) {
                own_ = lone.make();
                unit_ = own_.get();
                return;
            }
        }
        // Kept in step with names: the same index is the same unit, once in lower case for
        // comparing and once as the library writes it.
        std::vector<std::string> lowerNames;
        for (const std::string& candidate : names)
            lowerNames.push_back(lowerCase(candidate));
        const std::vector<std::string> close = closeWords(wanted, lowerNames);
        std::string valid;
        for (const std::string& candidate : names)
            valid.append(valid.empty() ? "" : ", ").append(candidate);
        const std::string unknown = "unknown unit '" + name + "'";
        if (close.empty())
            throw UsageError(unknown + "; valid units: " + valid);
        // Leads from the lower-case word back to the library's spelling. The search cannot fail,
        // since closeWords returns only words out of lowerNames. Of several equally close names
        // the first is suggested.
        const auto at = std::find(lowerNames.begin(), lowerNames.end(), close.front()) - lowerNames.begin();
        throw UsageError(unknown + "; did you mean '" + names[static_cast<std::size_t>(at)] +
                         "'? (valid units: " + valid + ")");
    }

    TarnUnit& unit() { return *unit_; }
    // The set with this unit current (only for the set's own units).
    TarnUnits& set() { return set_; }

private:
    TarnUnits set_;
    std::unique_ptr<TarnUnit> own_;
    // Borrowed, never deleted through this pointer: it is the set's current unit or the object in
    // own_, so it must not be used after this NamedUnit is gone.
    TarnUnit* unit_ = nullptr;
};

// A finite number argument, '.' as the decimal point whatever the locale.
double numberArgument(const std::string& text, const char* what)
{
    double value = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const std::from_chars_result r = std::from_chars(begin, end, value);
    // from_chars skips no leading blanks and takes no leading '+'. The test of r.ptr refuses
    // "1.5m" and "1,5", where reading stops early; r.ec refuses "1e999", which is out of range;
    // isfinite refuses "inf" and "nan", which from_chars does read.
    if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        throw UsageError(std::string(what) + " is not a finite number: '" + text + "'");
    return value;
}

// The shortest text that reads back as the same double, independent of the
// locale.
std::string shortestText(double value)
{
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating null, so the length comes from r.ptr. The shortest form of a
    // double is far below 64 characters, so the call cannot run out of space. 0.1 gives "0.1".
    return std::string(buffer, r.ptr);
}

// The units' readers are lenient and read a text without any number as 0; the
// command refuses such a text, as the user surely did not mean a length of 0.
void requireNumber(const std::string& text)
{
    // One digit anywhere is enough to pass; whether the text is a length up to its end is judged
    // later, from lengthTextEnd.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw Failure("not a length: " + text);
}

std::string narrow(const std::wstring& wide)
{
    std::string text;
    return tarnsdll::TarnConvert::UTF16_to_CP(wide.c_str(), text);
}

void printUnitRow(const std::string& index, const TarnUnit& unit)
{
    // setw holds for the next item only and is therefore repeated; the widths must be the same as
    // in the heading of listUnits. An empty small unit is shown as "-" so that the row keeps its
    // number of columns.
    std::cout << std::left << std::setw(6) << index << std::setw(26) << unit.Name() << std::setw(7) << unit.Unit()
              << std::setw(7) << (*unit.UnitSmall() ? unit.UnitSmall() : "-") << std::setw(19) << unit.digitsKey()
              << unit.precision() << "\n";
}

void listUnits()
{
    std::cout << std::left << std::setw(6) << "index" << std::setw(26) << "name" << std::setw(7) << "unit"
              << std::setw(7) << "small" << std::setw(19) << "digits key"
              << "precision\n";
    TarnUnits set;
    set.Init(nullptr);
    for (int i = 0; i < set.Units(); ++i)
        printUnitRow(std::to_string(i), set[i]);
    // These units have no index in a set, hence the "-". The temporary unit lives until the call
    // has returned, so passing a reference to it is fine.
    for (const LoneUnit& lone : kFractionUnits)
        printUnitRow("-", *lone.make());
}

// The number stays text here and in the area and temp options, so that numberArgument reads it,
// independent of the locale and with its own message.
struct LengthOptions {
    std::string metres;
    std::string unit;
    bool small = false;
    // Used only when --precision was given; this 0 is no default for the output.
    int precision = 0;
    bool noSymbol = false;
};

struct ParseOptions {
    std::string text;
    std::string unit;
    bool small = false;
    bool lenient = false;
};

struct AreaOptions {
    std::string squareMetres;
    std::string unit;
};

struct TempOptions {
    std::string celsius;
    std::string unit = kCelsiusOption;
    int precision = 1;
    bool difference = false;
};

} // namespace

// Adds the five commands to the parser. Nothing is converted here: the callbacks run while the
// command line is parsed, after this function has returned. A UsageError or Failure thrown in a
// callback passes through the parser to whoever started it.
void addUnitsCommands(CLI::App& app)
{
    app.add_subcommand("units", "List the units of a unit set and the two fraction units")->callback(listUnits);

    // The parser keeps references to these fields and fills them later, so they must outlive this
    // function; the callback's copy of the shared pointer keeps them alive. The other commands do
    // the same.
    auto length = std::make_shared<LengthOptions>();
    auto* lengthCommand = app.add_subcommand("length", "Write a length given in metres as a unit writes it");
    lengthCommand->add_option("METRES", length->metres, "The length in metres")->required();
    lengthCommand->add_option("--unit", length->unit, "Unit name, as 'tarntool units' lists it")->required();
    lengthCommand->add_flag("--small", length->small, "Write in the unit's small unit");
    lengthCommand
        ->add_option("--precision", length->precision,
                     "Digits, in place of the unit's default (0 to " + std::to_string(kMostDigits) + ")")
        ->check(CLI::Range(0, kMostDigits));
    lengthCommand->add_flag("--no-symbol", length->noSymbol, "Leave the unit symbol out");
    lengthCommand->callback([length, lengthCommand] {
        const double metres = numberArgument(length->metres, "METRES");
        NamedUnit named(length->unit, true);
        // Asks whether the option was given instead of looking at the value, since 0 is a valid
        // precision. Without the option the unit keeps its own.
        if (lengthCommand->count("--precision") > 0)
            named.unit().setPrecision(length->precision);
        const bool withUnit = !length->noSymbol;
        std::cout << (length->small ? named.unit().fromMeterToStringSmall(metres, withUnit)
                                    : named.unit().fromMeterToString(metres, withUnit))
                  << "\n";
    });

    auto parse = std::make_shared<ParseOptions>();
    auto* parseCommand = app.add_subcommand(
        "parse", "Read a length text in a unit and print it in metres; text left after the length is refused "
                 "unless --lenient");
    parseCommand->add_option("TEXT", parse->text, "The text, for example \"5' 3''\"")->required();
    parseCommand->add_option("--unit", parse->unit, "Unit name, as 'tarntool units' lists it")->required();
    parseCommand->add_flag("--small", parse->small, "Read the text in the unit's small unit");
    parseCommand->add_flag("--lenient", parse->lenient,
                           "Read the number at the start of the text and ignore what follows it");
    parseCommand->callback([parse] {
        NamedUnit named(parse->unit, true);
        // Comes after the unit is looked up, so a wrong unit name is reported first.
        requireNumber(parse->text);
        const std::size_t stop = lengthTextEnd(parse->text, named.unit(), parse->small);
        // stop is the index of the first byte not read, so anything below the text's size means
        // leftovers. The message counts from 1: a stop of 4 is shown as character 5.
        if (!parse->lenient && stop < parse->text.size())
            throw UsageError("'" + parse->text + "' is no length in " + named.unit().Name() + ": reading stopped at '" +
                             parse->text.substr(stop) + "' (character " + std::to_string(stop + 1) +
                             "; --lenient reads the length before it)");
        // The reader gets the whole text in either case; with --lenient that may include a tail.
        const double metres = parse->small ? named.unit().smallToMeter(parse->text) : named.unit().toMeter(parse->text);
        // Written so that reading the output back gives exactly the same double.
        std::cout << shortestText(metres) << "\n";
    });

    auto area = std::make_shared<AreaOptions>();
    auto* areaCommand = app.add_subcommand("area", "Write an area given in square metres in the square of a unit");
    areaCommand->add_option("SQUARE_METRES", area->squareMetres, "The area in square metres")->required();
    areaCommand->add_option("--unit", area->unit, "Name of a unit of the set")->required();
    areaCommand->callback([area] {
        const double squareMetres = numberArgument(area->squareMetres, "SQUARE_METRES");
        // Fraction units are not allowed because the area is written by the set from its current
        // unit, and they belong to no set.
        NamedUnit named(area->unit, false);
        std::cout << named.set().fromSquareMeterToString(squareMetres) << "\n";
    });

    auto temp = std::make_shared<TempOptions>();
    auto* tempCommand = app.add_subcommand("temp", "Write a temperature given in degrees Celsius");
    tempCommand->add_option("CELSIUS", temp->celsius, "Degrees Celsius (kelvin with --difference)")->required();
    tempCommand->add_option("--unit", temp->unit, "C or F")->check(CLI::IsMember({kCelsiusOption, kFahrenheitOption}));
    tempCommand
        ->add_option("--precision", temp->precision, "Number of decimals (0 to " + std::to_string(kMostDigits) + ")")
        ->check(CLI::Range(0, kMostDigits));
    tempCommand->add_flag("--difference", temp->difference, "The value is a temperature difference");
    tempCommand->callback([temp] {
        const double value = numberArgument(temp->celsius, "CELSIUS");
        // The check of --unit lets only C and F through, so whatever is not F is Celsius. Format
        // and precision are set through functions of their own, not passed with the value, so both
        // calls must come before the conversion.
        tarntools::TemperaturSetFormat(temp->unit == kFahrenheitOption ? tarntools::FAHRENHEIT : tarntools::CELSIUS);
        tarntools::setTemperaturePrecision(temp->precision);
        // A difference must not get the offset between the two scales: 10 kelvin are 18 Fahrenheit
        // degrees, whereas a temperature of 10 degrees Celsius is 50 degrees Fahrenheit.
        std::cout << narrow(temp->difference ? tarntools::TemperaturDifference2Str(value)
                                             : tarntools::Temperatur2Str(value))
                  << "\n";
    });
}

} // namespace tarntool
