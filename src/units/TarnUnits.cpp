// The unit set and the shared sets' helper.
#include <tarntools/units/TarnUnits.h>

#include "units/FallbackMeter.h"
#include "units/NumberText.h"

#include <cstring>
#include <memory>

using tarntools::units_internal::fallbackMeter;

namespace {

// Keeps one object per length unit in a fixed index order and forwards conversions, texts and
// precision calls to whichever unit is selected. Init builds the set and selects a unit, Change
// moves the selection by name, and the forwarding methods read it through current(), which falls
// back to a shared metre unit while nothing is selected. The set owns its units through raw
// pointers, with the selection pointing into the same array, so rebuilding or deleting units must
// also reset the selection. Copies rebuild their own units and take over just the selected name
// and the precisions.
constexpr const char* kSquarePrefix = " square ";

template <class Unit> std::unique_ptr<TarnUnit> make()
{
    return std::make_unique<Unit>();
}

// The set's units in index order; callers address units and copy precisions by index.
using MakeUnit = std::unique_ptr<TarnUnit> (*)();
// Index 0 must stay the metre: Init selects it by default and getMeterUnit returns it. The two
// fraction units are not in the set, so Change("Inch fraction") returns false.
const MakeUnit kSetUnits[TarnUnits::kUnitCount] = {
    make<TarnUnitMeter>, make<TarnUnitMM>,       make<TarnUnitYard>,         make<TarnUnitInch>,
    make<TarnUnitFoot>,  make<TarnUnitFootInch>, make<TarnUnitUSSurveyFoot>, make<TarnUnitUSSurveyFootInch>,
};

} // namespace

TarnUnits::TarnUnits(const TarnUnits& other) : TarnUnits()
{
    Init(other.Current());
    // Must follow Init, which replaces the units and with them their precisions.
    copyPrecisionValues(other);
}

TarnUnits& TarnUnits::operator=(const TarnUnits& other)
{
    // Without this check, self-assignment would rebuild the units and lose their precisions.
    if (this == &other)
        return *this;
    Init(other.Current());
    copyPrecisionValues(other);
    return *this;
}

TarnUnits::~TarnUnits()
{
    current_ = nullptr;
    deleteUnits();
}

int TarnUnits::Init(const char* name)
{
    // All new units exist before the old ones are deleted, so an exception while building leaves
    // the set as it was.
    std::unique_ptr<TarnUnit> fresh[kUnitCount];
    for (unsigned int i = 0; i < kUnitCount; ++i)
        fresh[i] = kSetUnits[i]();
    deleteUnits();
    for (unsigned int i = 0; i < kUnitCount; ++i)
        owned_[i] = fresh[i].release();
    count_ = kUnitCount;
    current_ = owned_[0];
    // An unknown name leaves the metre selected, and the result is still the unit count.
    if (name != nullptr)
        Change(name);
    return static_cast<int>(count_);
}

bool TarnUnits::Change(const char* name)
{
    if (name == nullptr)
        return false;
    for (unsigned int i = 0; i < count_; ++i) {
        // The match is exact, including case and spelling: "Milimeter" finds the millimetre unit,
        // "Millimeter" does not.
        if (std::strcmp(owned_[i]->Name(), name) == 0) {
            current_ = owned_[i];
            return true;
        }
    }
    return false;
}

void TarnUnits::copyPrecisionValues(const TarnUnits& other)
{
    for (unsigned int i = 0; i < count_ && i < other.count_; ++i)
        owned_[i]->setPrecision(other.owned_[i]->precision());
}

// Leaves current_ dangling, so callers clear or reassign it.
void TarnUnits::deleteUnits()
{
    for (unsigned int i = 0; i < count_; ++i) {
        delete owned_[i];
        owned_[i] = nullptr;
    }
    count_ = 0;
}

const TarnUnit& TarnUnits::current() const
{
    return current_ != nullptr ? *current_ : fallbackMeter;
}

int TarnUnits::Units() const
{
    return static_cast<int>(count_);
}

TarnUnit& TarnUnits::operator[](unsigned int i)
{
    return i < count_ ? *owned_[i] : fallbackMeter;
}

TarnUnit* TarnUnits::CurrentPtr()
{
    return current_ != nullptr ? current_ : &fallbackMeter;
}

TarnUnit& TarnUnits::getMeterUnit()
{
    return (*this)[0];
}

const char* TarnUnits::Current() const
{
    return current().Name();
}
const char* TarnUnits::Unit() const
{
    return current().Unit();
}
const wchar_t* TarnUnits::UnitW() const
{
    return current().UnitW();
}
const char* TarnUnits::UnitSmall() const
{
    return current().UnitSmall();
}
const wchar_t* TarnUnits::UnitSmallW() const
{
    return current().UnitSmallW();
}
double TarnUnits::fromMeter(double meter) const
{
    return current().fromMeter(meter);
}
double TarnUnits::toMeter(double value) const
{
    return current().toMeter(value);
}
double TarnUnits::toMeter(const std::string& text) const
{
    return current().toMeter(text);
}
double TarnUnits::smallFromMeter(double meter) const
{
    return current().smallFromMeter(meter);
}
double TarnUnits::smallToMeter(double value) const
{
    return current().smallToMeter(value);
}
double TarnUnits::smallToMeter(const std::string& text) const
{
    return current().smallToMeter(text);
}
TarnUnit::eFormat TarnUnits::getFormat() const
{
    return current().getFormat();
}
std::string TarnUnits::fromMeterToString(double meter, bool withUnit) const
{
    return current().fromMeterToString(meter, withUnit);
}
std::string TarnUnits::fromMeterToStringSmall(double meter, bool withUnit) const
{
    return current().fromMeterToStringSmall(meter, withUnit);
}
int TarnUnits::precision() const
{
    return current().precision();
}
int TarnUnits::precisionSmall() const
{
    return current().precisionSmall();
}
int TarnUnits::setPrecision(int precision)
{
    return CurrentPtr()->setPrecision(precision);
}

std::string TarnUnits::fromSquareMeterToString(double area) const
{
    const TarnUnit& unit = current();
    const double perMetre = unit.fromMeter(1.0);
    // An area scales by the square of the length factor: 2 square metres in millimetres give 1000
    // * 2 * 1000 = 2000000.
    const double value = perMetre * area * perMetre;
    std::string text;
    tarntools::units_internal::appendGeneral(text, value, tarntools::units_internal::widened(unit.precision(), 1));
    return text.append(kSquarePrefix).append(unit.Unit());
}

TarnUnits& getInitializedUnits()
{
    // Builds the set just once, so later calls keep the selected unit and precisions.
    if (units.Units() == 0)
        units.Init(nullptr);
    return units;
}
