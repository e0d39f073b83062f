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

struct Step {
    const char* what;
    void (*run)();
};

// One step per area, in the order of a typical session of the application.
const Step kSteps[] = {
    {"text conversion", demoTextConversion},

    // files

    // units

    // dxf

    // ftp

    {"undo file", demoUndo},      // undo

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
