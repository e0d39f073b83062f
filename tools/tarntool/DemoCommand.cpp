// tarntool demo: walks through what the library offers, step by step, and says
// what each step did.
#include "Commands.h"

#include <tarntools/tarntools.h>

#include <iomanip>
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

void demoFileNames()
{
    const std::wstring written = L"C:\\scans\\.\\site 4//station.v2.ptx";
    tarnsdll::FileName name(written);
    std::string narrow;
    tarnsdll::TarnConvert::UTF16_to_CP(written.c_str(), narrow);
    std::cout << "files: '" << narrow << "' is held as '" << name.String() << "', extension '"
              << name.getExtC() << "'\n";
    if (name.WString() != L"C:/scans/site 4/station.v2.ptx")
        throw Failure("file name was not brought into canonical form");

    // The demo writes into the current folder.
    const float kiB = CheckFreeSpace::getFreeSpace(std::wstring(L"."));
    if (kiB < 0.0f)
        throw Failure("free space of the output folder cannot be determined");
    std::cout << "files: the output folder (the current folder) has " << std::fixed
              << std::setprecision(0) << kiB << " KiB free\n";
}

struct Step {
    const char* what;
    void (*run)();
};

// One step per area, in the order of a typical session of the application.
const Step kSteps[] = {
    {"text conversion", demoTextConversion},

    // files
    {"file names and free space", demoFileNames},

    // units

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
