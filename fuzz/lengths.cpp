// The length readers on any text: the inch, foot, feet-and-inches and decimal
// readers must neither crash nor hang, and a length they read must survive the
// feet-and-inches writer and reader to the written digits.
#include <tarntools/units/TarnUnit.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const TarnUnitInch inch;
    static const TarnUnitInchFraction inchFraction;
    static const TarnUnitFoot foot;
    static const TarnUnitUSSurveyFoot surveyFoot;
    static const TarnUnitFootInch feetInches;
    static const TarnUnitFootFraction feetFraction;
    static const TarnUnitMeter meter;

    const TarnUnit* const readers[] = {&inch, &inchFraction, &foot, &surveyFoot, &feetInches, &feetFraction, &meter};
    for (const TarnUnit* unit : readers) {
        const double metres = unit->toMeter(text) + unit->smallToMeter(text);
        // Within the feet that fit the writer's whole-feet integer, five
        // significant inch digits are exact to 0.0005 in.
        if (std::isfinite(metres) && std::fabs(metres) < 1e6) {
            const std::string written = feetInches.fromMeterToString(metres, true);
            if (std::fabs(feetInches.toMeter(written) - metres) > 0.0005 * 0.0254 + 1e-9)
                std::abort();
            feetFraction.toMeter(feetFraction.fromMeterToString(metres, true));
        }
    }
    return 0;
}
