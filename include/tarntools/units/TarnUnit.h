// Length units: the TarnUnit family converts lengths between metres and one unit
// (and its small companion unit), names the unit, and writes and reads its texts.
#pragma once

#include <tarntools/Export.h>

#include <memory>
#include <string>

// The abstract length unit. Every length crosses the interface in metres.
//
// Names, symbols and validator patterns are constants of the library, valid as
// long as it is loaded and never to be freed; digitsKey() lives as long as the
// unit. Texts are narrow and always use '.' as the decimal point, whatever
// locale the application sets. Readers are lenient: a text without a number
// reads as 0 and nothing throws (apart from std::bad_alloc).
//
// A unit's only changeable state is its precision; reading from several
// threads is safe, changing the precision while another thread writes is not.
class TARNTOOLS_API TarnUnit
{
public:
    // The kind of text a unit writes.
    enum eFormat { eDecimal = 0, eFeetInch = 1, eFraction = 2 };

    // A unit whose digits key is a copy of digitsKey.
    TarnUnit(const std::string& digitsKey, int precision);
    TarnUnit(const TarnUnit& other);
    virtual ~TarnUnit();

    virtual const char* Name() const = 0;
    virtual const char* Unit() const = 0;
    virtual const wchar_t* UnitW() const = 0;
    virtual const char* UnitSmall() const = 0;
    virtual const wchar_t* UnitSmallW() const = 0;
    virtual double fromMeter(double meter) const = 0;
    virtual double smallFromMeter(double meter) const = 0;
    virtual double toMeter(const std::string& text) const = 0;
    virtual double toMeter(double value) const = 0;
    virtual double smallToMeter(double value) const = 0;
    virtual double smallToMeter(const std::string& text) const = 0;
    // The length in this unit; withUnit appends one blank and the symbol
    // (feet-and-inches texts carry their own marks and ignore it).
    virtual std::string fromMeterToString(double meter, bool withUnit) const = 0;
    virtual std::string fromMeterToStringSmall(double meter, bool withUnit) const = 0;
    virtual const char* getValidatorRegEx() const = 0;
    virtual eFormat getFormat() const = 0;
    virtual int precisionSmall() const = 0;
    // The name under which the application keeps this unit's precision.
    virtual const char* digitsKey() const;

    int precision() const { return precision_; }
    // Stores the new precision (unchecked) and returns the previous one.
    int setPrecision(int precision);

    static const char* UnitName();

protected:
    // The built-in units name their digits key by a constant of the library, so
    // that a unit can be built with no code running (constant initialisation).
    // The text is not copied: it must outlive the unit (a string literal).
    struct BuiltinKey {
        const char* text;
    };
    constexpr TarnUnit(BuiltinKey key, int precision) noexcept : key_(key.text), ownedKey_(), precision_(precision) {}

private:
    TarnUnit& operator=(const TarnUnit&) = delete;

    const char* key_;                  // the built-in constant or ownedKey_
    std::unique_ptr<char[]> ownedKey_; // a caller's key text, copied
    int precision_;
};

class TARNTOOLS_API TarnUnitMeter : public TarnUnit
{
public:
    constexpr TarnUnitMeter() noexcept : TarnUnit(BuiltinKey{"DigMeter"}, 4) {}
    TarnUnitMeter(const TarnUnitMeter& other) = default;

    const char* Name() const override;
    const char* Unit() const override;
    const wchar_t* UnitW() const override;
    const char* UnitSmall() const override;
    const wchar_t* UnitSmallW() const override;
    double fromMeter(double meter) const override;
    double smallFromMeter(double meter) const override;
    double toMeter(const std::string& text) const override;
    double toMeter(double value) const override;
    double smallToMeter(double value) const override;
    double smallToMeter(const std::string& text) const override;
    std::string fromMeterToString(double meter, bool withUnit) const override;
    std::string fromMeterToStringSmall(double meter, bool withUnit) const override;
    const char* getValidatorRegEx() const override;
    eFormat getFormat() const override;
    int precisionSmall() const override;

    static const char* UnitName();
};

// Named "Milimeter"; its small unit has an empty symbol.
class TARNTOOLS_API TarnUnitMM : public TarnUnit
{
public:
    constexpr TarnUnitMM() noexcept : TarnUnit(BuiltinKey{"DigMM"}, 1) {}
    TarnUnitMM(const TarnUnitMM& other) = default;

    const char* Name() const override;
    const char* Unit() const override;
    const wchar_t* UnitW() const override;
    const char* UnitSmall() const override;
    const wchar_t* UnitSmallW() const override;
    double fromMeter(double meter) const override;
    double smallFromMeter(double meter) const override;
    double toMeter(const std::string& text) const override;
    double toMeter(double value) const override;
    double smallToMeter(double value) const override;
    double smallToMeter(const std::string& text) const override;
    std::string fromMeterToString(double meter, bool withUnit) const override;
    std::string fromMeterToStringSmall(double meter, bool withUnit) const override;
    const char* getValidatorRegEx() const override;
    eFormat getFormat() const override;
    int precisionSmall() const override;

    static const char* UnitName();
};

// The international inch (0.0254 m), its own small unit. Reads ‹3 1/2›, ‹7.5in›.
class TARNTOOLS_API TarnUnitInch : public TarnUnit
{
public:
    constexpr TarnUnitInch() noexcept : TarnUnit(BuiltinKey{"DigInch"}, 2) {}
    TarnUnitInch(const TarnUnitInch& other) = default;

    const char* Name() const override;
    const char* Unit() const override;
    const wchar_t* UnitW() const override;
    const char* UnitSmall() const override;
    const wchar_t* UnitSmallW() const override;
    double fromMeter(double meter) const override;
    double smallFromMeter(double meter) const override;
    double toMeter(const std::string& text) const override;
    double toMeter(double value) const override;
    double smallToMeter(double value) const override;
    double smallToMeter(const std::string& text) const override;
    std::string fromMeterToString(double meter, bool withUnit) const override;
    std::string fromMeterToStringSmall(double meter, bool withUnit) const override;
    const char* getValidatorRegEx() const override;
    eFormat getFormat() const override;
    int precisionSmall() const override;

    static const char* UnitName();

protected:
    // For subclasses that bring their own digits key and precision.
    TarnUnitInch(const std::string& digitsKey, int precision) : TarnUnit(digitsKey, precision) {}
    constexpr TarnUnitInch(BuiltinKey key, int precision) noexcept : TarnUnit(key, precision) {}
};

// Inches written as a mixed fraction to the nearest 1/32 (‹39 3/8›).
class TARNTOOLS_API TarnUnitInchFraction : public TarnUnitInch
{
public:
    constexpr TarnUnitInchFraction() noexcept : TarnUnitInch(BuiltinKey{"DigInchFraction"}, 2) {}
    TarnUnitInchFraction(const TarnUnitInchFraction& other) = default;

    const char* Name() const override;
    std::string fromMeterToString(double meter, bool withUnit) const override;
    std::string fromMeterToStringSmall(double meter, bool withUnit) const override;
    const char* getValidatorRegEx() const override;
    eFormat getFormat() const override;

    static const char* UnitName();

    // Fractions are written with denominators below this limit.
    int denominatorLimit = 33;
};

// The international foot (0.3048 m); its small unit is the inch.
class TARNTOOLS_API TarnUnitFoot : public TarnUnit
{
public:
    constexpr TarnUnitFoot() noexcept : TarnUnit(BuiltinKey{"DigFoot"}, 4) {}
    TarnUnitFoot(const TarnUnitFoot& other) = default;

    const char* Name() const override;
    const char* Unit() const override;
    const wchar_t* UnitW() const override;
    const char* UnitSmall() const override;
    const wchar_t* UnitSmallW() const override;
    double fromMeter(double meter) const override;
    double smallFromMeter(double meter) const override;
    double toMeter(const std::string& text) const override;
    double toMeter(double value) const override;
    double smallToMeter(double value) const override;
    double smallToMeter(const std::string& text) const override;
    std::string fromMeterToString(double meter, bool withUnit) const override;
    std::string fromMeterToStringSmall(double meter, bool withUnit) const override;
    const char* getValidatorRegEx() const override;
    eFormat getFormat() const override;
    int precisionSmall() const override;

    static const char* UnitName();

protected:
    // For subclasses that bring their own digits key and precision.
    TarnUnitFoot(const std::string& digitsKey, int precision) : TarnUnit(digitsKey, precision) {}
    constexpr TarnUnitFoot(BuiltinKey key, int precision) noexcept : TarnUnit(key, precision) {}
};

// Feet and inches (‹3' 3.3701''›); never writes 12 inches, carrying them into
// the feet. Reads ‹5' 3''›, ‹5ft 3in›, ‹5 3›, "5-3" and ‹5 3 1/2› with the
// international foot and inch.
class TARNTOOLS_API TarnUnitFootInch : public TarnUnitFoot
{
public:
    constexpr TarnUnitFootInch() noexcept : TarnUnitFoot(BuiltinKey{"DigFootInch"}, 4) {}
    TarnUnitFootInch(const TarnUnitFootInch& other) = default;

    using TarnUnitFoot::toMeter;
    const char* Name() const override;
    double toMeter(const std::string& text) const override;
    std::string fromMeterToString(double meter, bool withUnit) const override;
    eFormat getFormat() const override;

    static const char* UnitName();

protected:
    // For subclasses that bring their own digits key and precision.
    TarnUnitFootInch(const std::string& digitsKey, int precision) : TarnUnitFoot(digitsKey, precision) {}
    constexpr TarnUnitFootInch(BuiltinKey key, int precision) noexcept : TarnUnitFoot(key, precision) {}
};

// Feet and fractional inches (‹3 3 3/8›); small texts are the same as main texts
// and precisionSmall() follows precision().
class TARNTOOLS_API TarnUnitFootFraction : public TarnUnitFootInch
{
public:
    constexpr TarnUnitFootFraction() noexcept : TarnUnitFootInch(BuiltinKey{"DigFootFraction"}, 4) {}
    TarnUnitFootFraction(const TarnUnitFootFraction& other) = default;

    const char* Name() const override;
    std::string fromMeterToString(double meter, bool withUnit) const override;
    std::string fromMeterToStringSmall(double meter, bool withUnit) const override;
    int precisionSmall() const override;

    static const char* UnitName();
};

// Feet and inches of the US survey foot (1200/3937 m); reading uses the
// international foot and inch, as the feet-and-inches reader always does.
class TARNTOOLS_API TarnUnitUSSurveyFootInch : public TarnUnitFootInch
{
public:
    constexpr TarnUnitUSSurveyFootInch() noexcept : TarnUnitFootInch(BuiltinKey{"DigSurveyFootInch"}, 4) {}
    TarnUnitUSSurveyFootInch(const TarnUnitUSSurveyFootInch& other) = default;

    using TarnUnitFootInch::toMeter;
    const char* Name() const override;
    double fromMeter(double meter) const override;
    double toMeter(double value) const override;

    static const char* UnitName();
};

// The US survey foot, exactly 1200/3937 m.
class TARNTOOLS_API TarnUnitUSSurveyFoot : public TarnUnitFoot
{
public:
    constexpr TarnUnitUSSurveyFoot() noexcept : TarnUnitFoot(BuiltinKey{"DigSurveyFoot"}, 4) {}
    TarnUnitUSSurveyFoot(const TarnUnitUSSurveyFoot& other) = default;

    using TarnUnitFoot::toMeter;
    const char* Name() const override;
    double fromMeter(double meter) const override;
    double toMeter(double value) const override;

    static const char* UnitName();
};

// The yard (0.9144 m), its own small unit; its digits key is "Yard".
class TARNTOOLS_API TarnUnitYard : public TarnUnit
{
public:
    constexpr TarnUnitYard() noexcept : TarnUnit(BuiltinKey{"Yard"}, 3) {}
    TarnUnitYard(const TarnUnitYard& other) = default;

    const char* Name() const override;
    const char* Unit() const override;
    const wchar_t* UnitW() const override;
    const char* UnitSmall() const override;
    const wchar_t* UnitSmallW() const override;
    double fromMeter(double meter) const override;
    double smallFromMeter(double meter) const override;
    double toMeter(const std::string& text) const override;
    double toMeter(double value) const override;
    double smallToMeter(double value) const override;
    double smallToMeter(const std::string& text) const override;
    std::string fromMeterToString(double meter, bool withUnit) const override;
    std::string fromMeterToStringSmall(double meter, bool withUnit) const override;
    const char* getValidatorRegEx() const override;
    eFormat getFormat() const override;
    int precisionSmall() const override;

    static const char* UnitName();
};
