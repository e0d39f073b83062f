// tarntool demo: walks through what the library offers, step by step, and says
// what each step did.
#include "Commands.h"

#include <tarntools/tarntools.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>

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

void demoDxf()
{
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("tarntool-demo-" + std::to_string(std::random_device{}()) + ".dxf");
    std::wstring widePath;
    tarnsdll::TarnConvert::CP_to_UTF16(path.string().c_str(), widePath);
    {
        bool ok = false;
        tarntools::DxfFileWriter writer(widePath, ok);
        if (!ok)
            throw Failure("cannot create " + path.string());
        writer.addLayer("Scan positions", 3);
        writer.addPointWithTextLabelToLayer({"S1", false, 0.0, 0.0, 1.6}, "Scan positions");
        writer.addPointWithTextLabelToLayer({"S2", false, 12.5, 3.0, 1.6}, "Scan positions");
        writer.addPolygonalLineToLayer({{"", false, 0.0, 0.0, 1.6}, {"", false, 12.5, 3.0, 1.6}}, "Traverse");
        writer.addFaceToLayer({{"", false, 0, 0, 0}, {"", false, 1, 0, 0}, {"", false, 0, 1, 0}}, "Surface");
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    const std::string drawing = text.str();
    fs::remove(path);
    const std::string end = "0\r\nEOF\r\n";
    const bool complete = drawing.size() >= end.size() && drawing.compare(drawing.size() - end.size(), end.size(), end) == 0;
    const bool renamed = drawing.find("\r\nScan_positions\r\n") != std::string::npos;
    std::cout << "dxf: 2 labelled points, 1 polyline and 1 face on 3 layers took "
              << std::count(drawing.begin(), drawing.end(), '\n') << " CR LF lines (" << drawing.size()
              << " bytes); the layer 'Scan positions' is named 'Scan_positions' in it\n";
    if (!complete || !renamed)
        throw Failure("the drawing is not as written");
}

// A damped oscillation of a scanner's mirror axis over one turn, as a diagram
// with a labelled grid, and the same curve in the true-colour plot.
void demoPlots()
{
    constexpr int kPoints = 361;
    constexpr double kTop = 1.0, kStep = 0.5, kPixelsPerY = 240;
    APlot diagram;
    // Ten degrees beyond the turn leave room for the last x label.
    diagram.Def(0, 370, kTop, -kTop);
    diagram.GridDef(0, 1);
    diagram.LineDef(0, 0xFF0000);
    diagram.LineDef(1, 0x0000FF);
    if (!diagram.Create(740, 480, 40, 22, false))
        throw Failure("cannot create the diagram");
    // The y labels are written here, level with their lines (the top one stays
    // inside the image), instead of by the grid.
    diagram.Grid(0, kStep, false, 0xC0C0C0);
    for (double v = kTop; v >= -kTop; v -= kStep) {
        char label[16];
        std::snprintf(label, sizeof label, "%.1f", v);
        diagram.String(0, v + 6 / kPixelsPerY, label, 0x000000, 2, 3);
    }
    diagram.Grid(45, 0, true, 0xC0C0C0);
    PlotTrueColor colour;
    colour.Def(0, 360, 120, -120);
    if (!colour.Create(720, 480, 20, 20, 0xFFFFFF))
        throw Failure("cannot create the true-colour plot");
    colour.SetColor(0x1F6FB4);
    int lastX = 0, lastY = 0;
    for (int i = 0; i < kPoints; ++i) {
        const double a = i * 3.141592653589793 / 180;
        const double y = std::exp(-i / 240.0) * std::sin(3 * a);
        diagram.Line(0, i, y);
        diagram.Line(1, i, std::exp(-i / 240.0));
        const int yScaled = static_cast<int>(std::lround(100 * y));
        if (i > 0)
            colour.Line(lastX, lastY, i, yScaled, 0, true);
        lastX = i;
        lastY = yScaled;
    }
    if (!diagram.Save("demo-plot.gif", 0))
        throw Failure("cannot write demo-plot.gif");
    std::string colourName = "demo-truecolor";
    const std::string message = colour.Save(colourName, 0);
    if (!message.empty())
        throw Failure(message);
    std::cout << "plot: drew 2 lines of " << kPoints << " points with a labelled grid into demo-plot.gif (780 x 502)\n"
              << "plot: drew the curve anti-aliased in true colour into " << colourName << " (740 x 500)\n";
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
    {"file names and free space", demoFileNames},

    // units
    {"lengths in units", demoUnits},

    // dxf
    {"DXF drawing", demoDxf},

    // ftp

    {"undo file", demoUndo},      // undo

    // plot
    {"plots", demoPlots},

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
