// The unit set: owns one object of each selectable length unit, marks one of
// them current and forwards the length operations to it.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/units/TarnUnit.h>

#include <string>

// A set is empty (no units; the current unit is the library's fallback metre
// unit, precision 4) until Init builds its eight units, in this fixed order:
// 0 Meter, 1 Milimeter, 2 Yard, 3 Inch, 4 Feet, 5 Feet and Inches,
// 6 USSurveyFeet, 7 USSurveyFeet and Inch.
// Unit references and pointers taken from a set stay valid until the next
// Init, assignment to the set, or its destruction. No locks: one thread at a
// time uses a set.
class TARNTOOLS_API TarnUnits
{
public:
    static constexpr unsigned int kUnitCount = 8;

    // An empty set; needs no code to run, so a set may be used from any static
    // constructor.
    constexpr TarnUnits() noexcept : owned_{}, count_(0), current_(nullptr) {}
    // Init with the name of other's current unit, then other's precisions.
    TarnUnits(const TarnUnits& other);
    // The same as the copy constructor; assigning a set to itself changes nothing.
    TarnUnits& operator=(const TarnUnits& other);
    virtual ~TarnUnits();

    // Rebuilds the eight units with default precisions, makes the metre current,
    // then Change(name) if name is not null. Returns 8.
    int Init(const char* name);
    // Makes the first unit whose Name() equals name (exactly) current; false,
    // with nothing changed, when none matches or the set is empty.
    bool Change(const char* name);

    int Units() const;
    // Unit i; an index at or beyond Units() yields the fallback metre unit.
    TarnUnit& operator[](unsigned int i);
    TarnUnit* CurrentPtr();
    // Unit 0, the metre after Init; the fallback metre unit on an empty set.
    TarnUnit& getMeterUnit();
    const char* Current() const;

    // Forwarders to the current unit.
    const char* Unit() const;
    const wchar_t* UnitW() const;
    const char* UnitSmall() const;
    const wchar_t* UnitSmallW() const;
    double fromMeter(double meter) const;
    double toMeter(double value) const;
    double toMeter(const std::string& text) const;
    double smallFromMeter(double meter) const;
    double smallToMeter(double value) const;
    double smallToMeter(const std::string& text) const;
    TarnUnit::eFormat getFormat() const;
    std::string fromMeterToString(double meter, bool withUnit) const;
    std::string fromMeterToStringSmall(double meter, bool withUnit) const;
    int precision() const;
    int precisionSmall() const;
    // Sets the current unit's precision and returns the previous one.
    int setPrecision(int precision);

    // An area in square metres, in the square of the current unit:
    // ‹10.764 square ft› for 1 m² with "Feet" current.
    std::string fromSquareMeterToString(double area) const;

private:
    void copyPrecisionValues(const TarnUnits& other);
    void deleteUnits();
    const TarnUnit& current() const;

    TarnUnit* owned_[kUnitCount];
    unsigned int count_;
    TarnUnit* current_; // null while the set is empty: the fallback metre unit
};

// The three process-wide sets for general use, import and export; empty until
// the application calls Init.
extern TARNTOOLS_API TarnUnits units;
extern TARNTOOLS_API TarnUnits unitsImport;
extern TARNTOOLS_API TarnUnits unitsExport;

// units, initialised with the metre current if it was still empty.
TARNTOOLS_API TarnUnits& getInitializedUnits();
