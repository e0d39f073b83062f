// tarntool plot: a line diagram of columns of numbers, drawn with APlot.
#include "Commands.h"

#include <tarntools/tarntools.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarntool {
namespace {

const char* const kSeparators = " \t\r,;";
const char kComment = '#';
const char* const kGifEnding = ".gif";
const char* const kLabelFormat = "%.*f";

// One colour per line slot, chosen to stand apart on white.
const int kSlotColours[APlot::kSlots] = {0xFF0000, 0x0000FF, 0x008000, 0xFF00FF, 0x008080,
                                         0x800000, 0x000080, 0x808000, 0x800080, 0x000000};
constexpr int kGridColour = 0xC0C0C0;
constexpr int kTextColour = 0x000000;

// Layout, in pixels, around libgd's large bitmap font (8 x 16) used for labels
// and legend and its giant font (9 x 15) used for the title.
constexpr int kCharWidth = 8;
constexpr int kTitleFont = 4, kTitleHeight = 15, kLabelFont = 3;
constexpr int kBottomMargin = 22; // the x labels sit 2 pixels below the graph area
constexpr int kMarginGap = 8;
constexpr int kBandMinimum = 26; // room for the title and legend above the data
constexpr int kLegendGap = 2;    // characters between legend entries
constexpr int kDefaultWidth = 800, kDefaultHeight = 500;
constexpr int kMinimumSize = 50, kMaximumSize = 10000;
constexpr int kPixelsPerXStep = 100, kPixelsPerYStep = 60;
constexpr double kMaximumGridLines = 1000;
constexpr int kMaximumDecimals = 12;

struct Table {
    std::vector<std::string> names; // column names from a header line; empty without one
    std::vector<std::vector<double>> columns;
};

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(kSeparators, at)) != std::string::npos) {
        const std::size_t end = line.find_first_of(kSeparators, at);
        out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return out;
}

// The characters of narrow text, which the plot's bitmap fonts draw one cell each.
std::size_t characters(const std::string& text)
{
    std::wstring units;
    tarnsdll::TarnConvert::CP_to_UTF16(text.c_str(), units);
    return units.size();
}

std::optional<double> number(const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Reads "x y1 [y2 ...]" rows; a first row that is not all numbers names the columns.
Table readTable(const std::string& path)
{
    std::ifstream in(localPath(path));
    if (!in)
        throw Failure("cannot read " + path);
    Table table;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        line = line.substr(0, line.find(kComment));
        const auto words = fields(line);
        if (words.empty())
            continue;
        const std::string where = path + " line " + std::to_string(lineNumber) + ": ";
        if (table.columns.empty()) {
            if (words.size() < 2)
                throw Failure(where + "needs an x column and at least one y column");
            if (words.size() - 1 > APlot::kSlots)
                throw Failure(where + std::to_string(words.size() - 1) + " y columns; a plot holds at most " +
                              std::to_string(APlot::kSlots));
            table.columns.resize(words.size());
        }
        if (words.size() != table.columns.size())
            throw Failure(where + std::to_string(words.size()) + " columns, expected " +
                          std::to_string(table.columns.size()));
        std::vector<double> row;
        for (const auto& w : words)
            if (const auto v = number(w))
                row.push_back(*v);
        if (row.size() != words.size()) {
            if (table.names.empty() && table.columns[0].empty()) {
                table.names = words;
                continue;
            }
            throw Failure(where + "not a number in '" + line + "'");
        }
        for (std::size_t c = 0; c < row.size(); ++c)
            table.columns[c].push_back(row[c]);
    }
    if (table.columns.empty() || table.columns[0].empty())
        throw Failure(path + ": no data rows");
    return table;
}

// Splits "a,b,..." into exactly n finite numbers.
std::vector<double> numberList(const std::string& text, std::size_t n, const char* option)
{
    std::vector<double> out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        const auto v = number(part);
        if (!v)
            throw UsageError(std::string(option) + ": '" + part + "' is not a number");
        out.push_back(*v);
    }
    if (out.size() != n)
        throw UsageError(std::string(option) + " takes " + std::to_string(n) + " comma-separated numbers");
    return out;
}

// A step of 1, 2 or 5 times a power of ten that splits span into about `parts`.
double niceStep(double span, int parts)
{
    const double raw = span / std::max(parts, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    return (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
}

// Decimals that show every value origin + k * step exactly enough.
int decimalsFor(double step, double origin)
{
    for (int d = 0; d < kMaximumDecimals; ++d) {
        const double scale = std::pow(10.0, d);
        auto whole = [&](double v) {
            return std::fabs(v * scale - std::round(v * scale)) < 1e-6 * std::max(1.0, std::fabs(v * scale));
        };
        if (whole(step) && whole(origin))
            return d;
    }
    return kMaximumDecimals;
}

std::string formatted(double v, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, kLabelFormat, decimals, std::fabs(v) < 1e-12 ? 0.0 : v);
    return buffer;
}

struct Axis {
    double low = 0, high = 0, step = 0;
};

void checkSteps(const Axis& axis, const char* which)
{
    if (!(axis.step > 0))
        throw UsageError(std::string("--grid: the ") + which + " step must be above 0");
    if ((axis.high - axis.low) / axis.step > kMaximumGridLines)
        throw UsageError(std::string("--grid: the ") + which + " step gives more than " +
                         std::to_string(int(kMaximumGridLines)) + " lines");
}

// The data's range, widened when flat, its low end rounded down to a whole
// step (the grid starts there) and, when roundHigh, its high end rounded up.
Axis dataAxis(const std::vector<std::vector<double>>& columns, std::size_t first, std::size_t last, int parts,
              std::optional<double> step, bool roundHigh)
{
    Axis a;
    a.low = a.high = columns[first][0];
    for (std::size_t c = first; c <= last; ++c)
        for (double v : columns[c]) {
            a.low = std::min(a.low, v);
            a.high = std::max(a.high, v);
        }
    if (a.high == a.low) {
        const double widen = a.low == 0 ? 1 : std::fabs(a.low) / 2;
        a.low -= widen;
        a.high += widen;
    }
    a.step = step ? *step : niceStep(a.high - a.low, parts);
    if (a.step > 0) {
        a.low = std::floor(a.low / a.step + 1e-9) * a.step;
        if (roundHigh)
            a.high = std::ceil(a.high / a.step - 1e-9) * a.step;
    }
    return a;
}

struct PlotOptions {
    std::string data, out;
    std::string window, grid, size, title;
};

void plotCommand(const PlotOptions& o)
{
    int graphWidth = kDefaultWidth, graphHeight = kDefaultHeight;
    if (!o.size.empty()) {
        char x = 0, rest = 0;
        if (std::sscanf(o.size.c_str(), "%d%c%d%c", &graphWidth, &x, &graphHeight, &rest) != 3 ||
            (x != 'x' && x != 'X'))
            throw UsageError("--size takes WIDTHxHEIGHT, for example 800x500");
        if (graphWidth < kMinimumSize || graphHeight < kMinimumSize || graphWidth > kMaximumSize ||
            graphHeight > kMaximumSize)
            throw UsageError("--size: width and height must lie between " + std::to_string(kMinimumSize) + " and " +
                             std::to_string(kMaximumSize));
    }
    std::optional<double> stepX, stepY;
    if (!o.grid.empty()) {
        const auto g = numberList(o.grid, 2, "--grid");
        stepX = g[0];
        stepY = g[1];
    }
    const Table table = readTable(o.data);
    const std::size_t series = table.columns.size() - 1;

    // The window: as given, or the data's range in whole grid steps. x runs from
    // x.low to x.high; y from y.high (top) to y.low (bottom).
    Axis x, y;
    if (!o.window.empty()) {
        const auto w = numberList(o.window, 4, "--window");
        if (w[0] == w[1] || w[2] == w[3])
            throw UsageError("--window: X0 and X1, and YTOP and YBOTTOM, must differ");
        if (w[0] > w[1] || w[2] < w[3])
            throw UsageError("--window: X0 must lie left of X1 and YTOP above YBOTTOM");
        x = {w[0], w[1], stepX ? *stepX : niceStep(w[1] - w[0], graphWidth / kPixelsPerXStep)};
        y = {w[3], w[2], stepY ? *stepY : niceStep(w[2] - w[3], graphHeight / kPixelsPerYStep)};
    } else {
        // x ends where the data ends; y is rounded out at both ends, since its
        // grid runs down from the top.
        x = dataAxis(table.columns, 0, 0, graphWidth / kPixelsPerXStep, stepX, false);
        y = dataAxis(table.columns, 1, series, graphHeight / kPixelsPerYStep, stepY, true);
    }
    checkSteps(x, "x");
    checkSteps(y, "y");

    const int xDecimals = decimalsFor(x.step, x.low);
    const int yDecimals = decimalsFor(y.step, y.high);

    // Margins fit the labels: y labels end at the graph's left edge, x labels are
    // centred on their lines (so the last needs room on the right).
    std::size_t yLabelChars = 0;
    for (double v = y.high; v >= y.low - y.step * 1e-9; v -= y.step)
        yLabelChars = std::max(yLabelChars, formatted(v, yDecimals).size());
    const int firstXLabelHalf = int(formatted(x.low, xDecimals).size()) * kCharWidth / 2;
    const double lastLine = x.low + std::floor((x.high - x.low) / x.step + 1e-9) * x.step;
    const int lastXLabelHalf = int(formatted(lastLine, xDecimals).size()) * kCharWidth / 2;
    const int marginX = std::max(int(yLabelChars) * kCharWidth, firstXLabelHalf) + kMarginGap;
    const int rightPad = lastXLabelHalf + kMarginGap / 2;
    const int dataWidth = graphWidth - rightPad;

    // A band of whole y steps above the data holds the title and the legend.
    const bool legend = series > 1 || !table.names.empty();
    const bool band = !o.title.empty() || legend;
    const double stepPixels = graphHeight * y.step / (y.high - y.low);
    const int bandSteps = band ? std::max(1, int(std::ceil(kBandMinimum / stepPixels))) : 0;
    const double dataHeight = graphHeight - bandSteps * stepPixels;
    if (dataWidth < kMinimumSize / 2 || dataHeight < kMinimumSize / 2)
        throw UsageError("--size is too small for the labels and the title");
    const double top = y.high + bandSteps * y.step;
    const double right = x.low + (x.high - x.low) * graphWidth / dataWidth;

    APlot plot;
    plot.Def(x.low, right, top, y.low);
    plot.GridDef(xDecimals, yDecimals);
    for (std::size_t s = 0; s < series; ++s)
        plot.LineDef(int(s), kSlotColours[s]);
    if (!plot.Create(graphWidth, graphHeight, marginX, kBottomMargin, false))
        throw Failure("cannot create a " + std::to_string(graphWidth) + "x" + std::to_string(graphHeight) + " image");

    // Horizontal lines, labelled here so that the top label stays inside the
    // image (the plot's own labels sit 6 pixels higher); then the vertical
    // lines with the plot's labels below the graph.
    const double pixelsPerY = graphHeight / (top - y.low);
    plot.Grid(0, y.step, false, kGridColour);
    for (double v = y.high; v >= y.low - y.step * 1e-9; v -= y.step)
        plot.String(x.low, v + 6 / pixelsPerY, formatted(v, yDecimals).c_str(), kTextColour, 2, kLabelFont);
    plot.Grid(x.step, 0, true, kGridColour);

    const double pixelsPerX = dataWidth / (x.high - x.low);
    if (band) {
        const double textY = top - (bandSteps * stepPixels / 2 - kTitleHeight / 2.0) / pixelsPerY;
        if (!o.title.empty())
            plot.String(x.low + kMarginGap / pixelsPerX, textY, o.title.c_str(), kTextColour, 0, kTitleFont);
        // Legend entries, right-aligned at the end of the data area, when there
        // is more than one line or the columns have names.
        std::vector<std::string> names;
        for (std::size_t s = 0; s < series; ++s)
            names.push_back(s + 1 < table.names.size() ? table.names[s + 1] : "y" + std::to_string(s + 1));
        double end = x.high;
        for (std::size_t s = series; legend && s-- > 0;) {
            const double width = double(characters(names[s])) * kCharWidth / pixelsPerX;
            plot.String(end - width, textY, names[s].c_str(), kSlotColours[s], 0, kLabelFont);
            end -= width + kLegendGap * kCharWidth / pixelsPerX;
        }
    }

    const auto& xs = table.columns[0];
    for (std::size_t s = 0; s < series; ++s)
        for (std::size_t i = 0; i < xs.size(); ++i)
            plot.Line(int(s), xs[i], table.columns[s + 1][i]);

    tarnsdll::FileName written(o.out);
    if (!written.endsWith(kGifEnding))
        written.ReplaceExt(kGifEnding);
    if (!plot.Save(o.out, 0))
        throw Failure("cannot write " + written.String());
    std::cout << written.String() << "\n";
}

} // namespace

void addPlotCommands(CLI::App& app)
{
    auto options = std::make_shared<PlotOptions>();
    auto* plot = app.add_subcommand("plot", "Draw the columns of DATA (x y1 [y2 ...]) as a line diagram into a GIF");
    plot->add_option("DATA", options->data,
                     "Text file of rows 'x y1 [y2 ...]' (blank, comma or semicolon separated, # comments, "
                     "an optional first row of column names)")
        ->required();
    plot->add_option("OUT", options->out, "The GIF to write (its extension becomes .gif)")->required();
    plot->add_option("--window", options->window, "X0,X1,YTOP,YBOTTOM: the data window (default: the data's range)");
    plot->add_option("--grid", options->grid, "DX,DY: grid steps (default: 1, 2 or 5 times a power of ten)");
    plot->add_option("--size", options->size, "WxH: the graph area in pixels (default 800x500)");
    plot->add_option("--title", options->title, "Title above the data");
    plot->callback([options] { plotCommand(*options); });
}

} // namespace tarntool
