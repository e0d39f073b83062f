// tarntool units, length, parse, area, temp: lengths and temperatures as the
// library writes and reads them.
#include "Commands.h"

#include <tarntools/core/TarnConvert.h>
#include <tarntools/units/TarnUnit.h>
#include <tarntools/units/TarnUnits.h>
#include <tarntools/units/Temperature.h>

#include <algorithm>
#include <charconv>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

namespace tarntool {
namespace {

// The units that are no member of a set; callers create them directly.
struct LoneUnit {
    // Functions instead of objects, so that every use creates its own unit and a precision set on
    // one does not carry over to another.
    const char* (*name)();
    std::unique_ptr<TarnUnit> (*make)();
};

// Gives all unit classes a factory of the same function type, which is what lets them share one
// table.
template <class Unit> std::unique_ptr<TarnUnit> make()
{
    return std::make_unique<Unit>();
}

// Name look-up, the error message and the unit list all walk this table, so an entry added here
// appears in all three.
const LoneUnit kFractionUnits[] = {
    {TarnUnitInchFraction::UnitName, make<TarnUnitInchFraction>},
    {TarnUnitFootFraction::UnitName, make<TarnUnitFootFraction>},
};

// Used for the default, the parser's check and the comparison in temp, which therefore agree.
constexpr const char* kCelsiusOption = "C";
constexpr const char* kFahrenheitOption = "F";

std::string setUnitNames(TarnUnits& set)
{
    std::string names;
    for (int i = 0; i < set.Units(); ++i)
        names.append(i == 0 ? "" : ", ").append(set[i].Name());
    return names;
}

// A unit chosen by its library name: one of a fresh set's eight, or (where the
// command allows them) one of the fraction units.
class NamedUnit
{
public:
    // Either leaves unit_ pointing at a unit or throws UsageError, so unit() needs no null test.
    NamedUnit(const std::string& name, bool fractionsAllowed)
    {
        set_.Init(nullptr);
        // The set is tried first, and a match also makes the unit current there, which set()
        // relies on.
        if (set_.Change(name.c_str())) {
            unit_ = set_.CurrentPtr();
            return;
        }
        if (fractionsAllowed) {
            for (const LoneUnit& lone : kFractionUnits) {
                if (name == lone.name()) {
                    // own_ keeps the fraction unit alive; unit_ only points to it. The set's
                    // current unit is not changed on this path.
                    own_ = lone.make();
                    unit_ = own_.get();
                    return;
                }
            }
        }
        // Lists only what this command accepts: the fraction units are named just when they are
        // allowed.
        std::string valid = setUnitNames(set_);
        if (fractionsAllowed)
            for (const LoneUnit& lone : kFractionUnits)
                valid.append(", ").append(lone.name());
        throw UsageError("unknown unit '" + name + "'; valid units: " + valid);
    }

    TarnUnit& unit() { return *unit_; }
    // The set with this unit current (only for the set's own units).
    TarnUnits& set() { return set_; }

private:
    TarnUnits set_;
    std::unique_ptr<TarnUnit> own_;
    // Points into set_ or own_, so it is valid only as long as this object stays where it is.
    TarnUnit* unit_ = nullptr;
};

// A number argument, '.' as the decimal point whatever the locale.
double numberArgument(const std::string& text, const char* what)
{
    double value = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const std::from_chars_result r = std::from_chars(begin, end, value);
    // The whole text must be consumed: "1.5m" stops at the 'm' and is refused, as are "1,5", a
    // leading blank and a leading '+'. A value out of range such as "1e400" is refused through ec.
    if (text.empty() || r.ec != std::errc() || r.ptr != end)
        throw UsageError(std::string(what) + " is not a number: '" + text + "'");
    return value;
}

// Full precision, as "%.17g" writes it, independent of the locale.
std::string fullPrecision(double value)
{
    char buffer[64];
    // 17 significant digits are enough to read the same double back; 0.1 prints as
    // 0.10000000000000001. The longest result has 24 characters, well within the buffer.
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    // to_chars writes no terminating null, so the end comes from r.ptr.
    return std::string(buffer, r.ptr);
}

// The units' readers are lenient and read a text without any number as 0; the
// command refuses such a text, as the user surely did not mean a length of 0.
void requireNumber(const std::string& text)
{
    // One digit anywhere is enough: "5' 3''" and "0" pass, "abc" and an empty text do not. Whether
    // the rest makes sense is left to the unit's reader.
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
    // setw holds for the next output only and is repeated per column; the widths must match the
    // heading in listUnits(). UnitSmall() must not be null here, and an empty one is shown as "-".
    std::cout << std::left << std::setw(6) << index << std::setw(26) << unit.Name() << std::setw(7) << unit.Unit()
              << std::setw(7) << (*unit.UnitSmall() ? unit.UnitSmall() : "-") << std::setw(19) << unit.digitsKey()
              << unit.precision() << "\n";
}

void listUnits()
{
    std::cout << std::left << std::setw(6) << "index" << std::setw(26) << "name" << std::setw(7) << "unit"
              << std::setw(7) << "small" << std::setw(19) << "digits key"
              << "precision\n";
    // A new set, so the table shows the precisions units start with.
    TarnUnits set;
    set.Init(nullptr);
    for (int i = 0; i < set.Units(); ++i)
        printUnitRow(std::to_string(i), set[i]);
    for (const LoneUnit& lone : kFractionUnits)
        printUnitRow("-", *lone.make());
}

struct LengthOptions {
    // Kept as text so that numberArgument() reads it, with its own locale rule and error message.
    std::string metres;
    std::string unit;
    bool small = false;
    // Means nothing until the option is given; the callback asks the parser for that.
    int precision = 0;
    bool noSymbol = false;
};

struct ParseOptions {
    std::string text;
    std::string unit;
    bool small = false;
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

void addUnitsCommands(CLI::App& app)
{
    app.add_subcommand("units", "List the units of a unit set and the two fraction units")->callback(listUnits);

    // The parser keeps references to these fields and fills them after this function has returned.
    // The callback's copy of the pointer keeps them alive until then; parse, area and temp use the
    // same pattern.
    auto length = std::make_shared<LengthOptions>();
    auto* lengthCommand = app.add_subcommand("length", "Write a length given in metres as a unit writes it");
    lengthCommand->add_option("METRES", length->metres, "The length in metres")->required();
    lengthCommand->add_option("--unit", length->unit, "Unit name, as 'tarntool units' lists it")->required();
    lengthCommand->add_flag("--small", length->small, "Write in the unit's small unit");
    lengthCommand->add_option("--precision", length->precision, "Digits, in place of the unit's default");
    lengthCommand->add_flag("--no-symbol", length->noSymbol, "Leave the unit symbol out");
    lengthCommand->callback([length, lengthCommand] {
        // Read before the unit is looked up, so with both wrong the number is reported.
        const double metres = numberArgument(length->metres, "METRES");
        NamedUnit named(length->unit, true);
        // Asks whether the option was given instead of testing the value, since "--precision 0" is
        // a request of its own and differs from leaving the unit's default.
        if (lengthCommand->count("--precision") > 0)
            named.unit().setPrecision(length->precision);
        const bool withUnit = !length->noSymbol;
        std::cout << (length->small ? named.unit().fromMeterToStringSmall(metres, withUnit)
                                    : named.unit().fromMeterToString(metres, withUnit))
                  << "\n";
    });

    auto parse = std::make_shared<ParseOptions>();
    auto* parseCommand = app.add_subcommand(
        "parse", "Read a length text in a unit and print it in metres (a text without a digit is refused)");
    parseCommand->add_option("TEXT", parse->text, "The text, for example \"5' 3''\"")->required();
    parseCommand->add_option("--unit", parse->unit, "Unit name, as 'tarntool units' lists it")->required();
    parseCommand->add_flag("--small", parse->small, "Read the text in the unit's small unit");
    parseCommand->callback([parse] {
        // Comes before the digit test, so a wrong unit name is reported even when the text has no
        // number.
        NamedUnit named(parse->unit, true);
        requireNumber(parse->text);
        const double metres = parse->small ? named.unit().smallToMeter(parse->text) : named.unit().toMeter(parse->text);
        std::cout << fullPrecision(metres) << "\n";
    });

    auto area = std::make_shared<AreaOptions>();
    auto* areaCommand = app.add_subcommand("area", "Write an area given in square metres in the square of a unit");
    areaCommand->add_option("SQUARE_METRES", area->squareMetres, "The area in square metres")->required();
    areaCommand->add_option("--unit", area->unit, "Name of a unit of the set")->required();
    areaCommand->callback([area] {
        const double squareMetres = numberArgument(area->squareMetres, "SQUARE_METRES");
        // Fraction units are excluded because the conversion goes through the set, which would not
        // have such a unit current.
        NamedUnit named(area->unit, false);
        std::cout << named.set().fromSquareMeterToString(squareMetres) << "\n";
    });

    auto temp = std::make_shared<TempOptions>();
    auto* tempCommand = app.add_subcommand("temp", "Write a temperature given in degrees Celsius");
    tempCommand->add_option("CELSIUS", temp->celsius, "Degrees Celsius (kelvin with --difference)")->required();
    // The check lets only these two values through, so the callback can treat everything that is
    // not F as Celsius.
    tempCommand->add_option("--unit", temp->unit, "C or F")->check(CLI::IsMember({kCelsiusOption, kFahrenheitOption}));
    tempCommand->add_option("--precision", temp->precision, "Number of decimals");
    tempCommand->add_flag("--difference", temp->difference, "The value is a temperature difference");
    tempCommand->callback([temp] {
        const double value = numberArgument(temp->celsius, "CELSIUS");
        // Scale and precision are not arguments of the conversions below but are set beforehand,
        // so both calls must come first.
        tarntools::TemperaturSetFormat(temp->unit == kFahrenheitOption ? tarntools::FAHRENHEIT : tarntools::CELSIUS);
        tarntools::setTemperaturePrecision(temp->precision);
        // A difference has no zero offset: 10 degrees Celsius are 50 degrees Fahrenheit, but a
        // difference of 10 K is one of 18 degrees Fahrenheit. Hence two functions.
        std::cout << narrow(temp->difference ? tarntools::TemperaturDifference2Str(value)
                                             : tarntools::Temperatur2Str(value))
                  << "\n";
    });
}

} // namespace tarntool
