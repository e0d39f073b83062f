// tarntool demo: walks through what the library offers, step by step, and says
// what each step did.
#include "Commands.h"

#include <tarntools/tarntools.h>

#include <iostream>

namespace tarntool {
namespace {

void demoTextConversion()
{
    const std::wstring wide = L"Scan \u00e9t\u00e9 \u20ac 3\u00b0";
    std::string utf8;
    tarnsdll::TarnConvert::UTF16_to_UTF8(wide, utf8);
    std::wstring back;
    tarnsdll::TarnConvert::UTF8_to_UTF16(utf8, back);
    std::cout << "text: " << wide.size() << " UTF-16 units became " << utf8.size()
              << " UTF-8 bytes and came back " << (back == wide ? "unchanged" : "CHANGED") << "\n";
    if (back != wide)
        throw Failure("text conversion did not round-trip");
}

// A few lengths in a few units of the shared set, and one text read back.
void demoUnits()
{
    const double lengths[] = {1.0, 0.3048, 12.5};
    const char* const shown[] = {"Meter", "Feet", "Feet and Inches", "Yard"};
    TarnUnits& set = getInitializedUnits();
    for (const char* name : shown) {
        set.Change(name);
        std::cout << "units: " << name << ":";
        for (double metres : lengths)
            std::cout << "  " << set.fromMeterToString(metres, true);
        std::cout << "\n";
    }
    set.Change("Feet and Inches");
    const std::string text = "5' 3''";
    const double metres = set.toMeter(text);
    std::cout << "units: " << text << " reads as " << set.fromMeterToString(metres, true) << " = "
              << units[0].fromMeterToString(metres, true) << "\n";
    if (set.fromMeterToString(metres, true) != "5' 3''")
        throw Failure("feet and inches did not round-trip");
    set.Change("Meter");
}

struct Step {
    const char* what;
    void (*run)();
};

// One step per area, in the order of a typical session of the application.
const Step kSteps[] = {
    {"text conversion", demoTextConversion},

    // files

    // units
    {"lengths in units", demoUnits},

    // dxf

    // ftp

    // undo

    // plot

    // report

    // brand
};

} // namespace

void addDemoCommand(CLI::App& app)
{
    auto* demo = app.add_subcommand("demo", "Run every part of the library once and report what it did");
    demo->callback([] {
        for (const Step& step : kSteps) {
            std::cout << "== " << step.what << "\n";
            step.run();
        }
        std::cout << "demo: " << std::size(kSteps) << " steps done\n";
    });
}

} // namespace tarntool
