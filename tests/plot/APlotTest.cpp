// The world-coordinate plot, checked on GIFs read back by Pillow.
#include <tarntools/plot/APlot.h>
#include <tarntools/plot/Plot.h>

#include "PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

using plottest::Gif;
using plottest::readGif;

namespace {

// Each test draws through an APlot, saves it as a GIF, reads the file back and counts or probes
// pixels by exact colour. Tests on the fixture share one 1100 x 1100 plot, so expected positions
// follow from column = 100 + x / 360 * 1000 and row = (5 - y) / 10 * 1000. Rendered text is
// checked against the same string drawn by a plain Plot at the expected pixel position. The tests
// outside the fixture build their own plots to reach the states before Create and after a refused
// one.
constexpr int kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr int kLightGrey = 0xC0C0C0, kGrey = 0x808080, kYellow = 0xFFFF00;

class APlotTest : public ::testing::Test
{
protected:
    // The default plot: window x 0..360, y 5..-5 on a 1000 x 1000 graph with 100-pixel margins.
    void SetUp() override { ASSERT_TRUE(plot.Create(1000, 1000, 100, 100, false)); }

    // Saving does not end the drawing: a test may save, draw more and save again. Reusing a name
    // replaces the earlier file, so tests that save twice pass distinct names.
    Gif saved(APlot& p, const std::string& name = "aplot.gif")
    {
        const std::string path = dir / name;
        EXPECT_TRUE(p.Save(path, 0));
        return readGif(path);
    }

    testsupport::TempDir dir;
    APlot plot;
};

// Whether the rectangle [x0, x1) x [y0, y1) of two images shows the same
// pixels of the colour: the way to compare rendered labels with their text.
bool sameInk(const Gif& a, const Gif& b, int rgb, int x0, int y0, int x1, int y1)
{
    // The rectangle is clipped to the first image, so callers may pass edges beyond it, such as
    // row -8 or column 1120. Both images must have the same size, since the second one's bounds
    // are not consulted.
    for (int y = std::max(0, y0); y < std::min(y1, a.height); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, a.width); ++x)
            if (a.is(x, y, rgb) != b.is(x, y, rgb))
                return false;
    // Two rectangles without the colour also count as equal, which is why callers first check that
    // the expected text left some ink.
    return true;
}

// The label text as the grid must have drawn it: large bitmap font, black.
Gif expectedText(const testsupport::TempDir& dir, int x, int y, const char* text, int align)
{
    // The size must equal that of the fixture's image, so that text running over an edge is cut
    // off at the same pixel in both.
    Plot p;
    EXPECT_TRUE(p.Create(1100, 1100, kWhite, false, 16));
    p.String(x, y, text, kBlack, align, false, 3);
    EXPECT_TRUE(p.Save(dir / "expected.gif", 0));
    return readGif(dir / "expected.gif");
}

} // namespace

TEST_F(APlotTest, CreateMakesTheImageWithAYellowFrame)
{
    const Gif gif = saved(plot);
    ASSERT_EQ(gif.width, 1100);
    ASSERT_EQ(gif.height, 1100);
    EXPECT_TRUE(gif.is(0, 500, kYellow));
    EXPECT_TRUE(gif.is(1099, 500, kYellow));
    EXPECT_TRUE(gif.is(500, 0, kYellow));
    EXPECT_TRUE(gif.is(500, 1099, kYellow));
    // The frame is one pixel wide: four sides of 1100 pixels share four corners, and 4 * 1100 - 4
    // = 4 * 1099. The white interior is then 1098 x 1098.
    EXPECT_EQ(gif.count(kYellow), 4 * 1099);
    EXPECT_EQ(gif.count(kWhite), 1098 * 1098);
    EXPECT_TRUE(plot.Ok());
}

TEST_F(APlotTest, MappingAndClamping)
{
    plot.Pt(180, 0, kRed, 1);    // (600, 500)
    plot.Pt(0, 5, kBlue, 1);     // (100, 0)
    plot.Pt(90, -2.5, kBlue, 1); // (350, 750)
    // Points that map to the image's right edge (1100) are outside; crosses show where they lie.
    plot.Cross(360, -5, kBlack, 10);     // (1100, 1000)
    // Clamping works on each coordinate separately: 400 becomes 360 and 9 becomes 5, so the cross
    // sits at the nearest corner of the window.
    plot.Cross(400, 9, kGrey, 5);        // clamped to (360, 5): (1100, 0)
    plot.Cross(-50, -70, kLightGrey, 3); // clamped to (0, -5): (100, 1000)
    const Gif gif = saved(plot);
    EXPECT_TRUE(gif.is(600, 500, kRed));
    EXPECT_EQ(gif.count(kRed), 1);
    EXPECT_TRUE(gif.is(100, 0, kBlue));
    EXPECT_TRUE(gif.is(350, 750, kBlue));
    EXPECT_EQ(gif.count(kBlue), 2);
    EXPECT_TRUE(gif.is(1099, 999, kBlack));
    EXPECT_TRUE(gif.is(1095, 995, kBlack));
    EXPECT_TRUE(gif.is(1099, 1001, kBlack));
    EXPECT_TRUE(gif.is(1095, 1005, kBlack));
    // The arms reach from column 1090 to 1110, but the image ends at 1099. Ten columns remain on
    // each of the two diagonals, and their shared centre at column 1100 is cut off, so nothing is
    // counted twice.
    EXPECT_EQ(gif.count(kBlack), 20);
    EXPECT_TRUE(gif.is(1099, 1, kGrey));
    EXPECT_TRUE(gif.is(1096, 4, kGrey));
    EXPECT_TRUE(gif.is(100, 1000, kLightGrey));
    // 7 + 7 - 1 = 13, because the diagonals share the centre pixel.
    EXPECT_EQ(gif.count(kLightGrey), 13) << "two diagonals of 7 crossing at the point";
}

TEST_F(APlotTest, PointSizes)
{
    plot.Pt(90, 0, kRed, 3);
    plot.Pt(180, 0, kBlue, 2);
    plot.Pt(270, 0, kBlack, 7);
    const Gif gif = saved(plot);
    EXPECT_EQ(gif.count(kRed), 9);
    // Size 3 is centred on the point: columns 349 to 351 and rows 499 to 501 around (350, 500).
    EXPECT_EQ(gif.count(kRed, 349, 499, 352, 502), 9);
    EXPECT_EQ(gif.count(kBlue), 4);
    // Size 2 has no centre pixel, so the square starts at the point and grows right and down.
    EXPECT_EQ(gif.count(kBlue, 600, 500, 602, 502), 4);
    // A size of 7 falls back to a single pixel.
    EXPECT_EQ(gif.count(kBlack), 1);
    EXPECT_TRUE(gif.is(850, 500, kBlack));
}

TEST_F(APlotTest, LineSlotsContinueTheirPolyline)
{
    plot.LineDef(0, kRed);
    plot.LineDef(1, kBlue);
    plot.LineDef(-1, kBlack); // ignored
    plot.LineDef(10, kBlack); // ignored
    plot.Line(0, 0.0, 0.0);   // (100, 500)
    plot.Line(0, 90.0, 0.0);  // (350, 500)
    plot.Line(0, 90.0, 2.5);  // (350, 250)
    plot.Line(10, 0.0, 0.0);  // ignored
    plot.Line(-1, 0.0, 0.0);  // ignored
    const Gif three = saved(plot, "three.gif");
    // The first segment covers columns 100 to 350, which is 251 pixels. The second adds 250, as
    // the corner (350, 500) is already red.
    EXPECT_EQ(three.count(kRed), 251 + 250) << "three points: two segments";
    EXPECT_EQ(three.count(kRed, 100, 500, 351, 501), 251);
    EXPECT_EQ(three.count(kRed, 350, 250, 351, 501), 251);

    // The slot still remembers its last point after the save, so this single call adds a whole
    // segment.
    plot.Line(0, 180.0, 2.5); // continues from (350, 250) to (600, 250)
    // One line in slot 1 leaves its polyline alone: the next point is its first.
    plot.Line(1, 0.0, -5.0, 360.0, -5.0);
    // Were the end of the separate line kept as the slot's last point, this call would draw a blue
    // diagonal and raise the count above 1000.
    plot.Line(1, 270.0, 2.5);
    const Gif four = saved(plot, "four.gif");
    EXPECT_EQ(four.count(kRed), 251 + 250 + 250);
    EXPECT_EQ(four.count(kRed, 350, 250, 601, 251), 251);
    EXPECT_EQ(four.count(kBlue), 1000) << "row 1000 from column 100 to 1099; the single point draws nothing";
    EXPECT_EQ(four.count(kBlue, 100, 1000, 1100, 1001), 1000);
    EXPECT_EQ(four.count(kBlack), 0);
}

TEST_F(APlotTest, PointsThatMapToNoPixelAreLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    plot.LineDef(0, kRed);
    plot.Line(0, 0.0, 0.0);
    plot.Line(0, nan, 1.0);
    // The segment starts from (0, 0), the last valid point, giving columns 100 to 350 on row 500.
    plot.Line(0, 90.0, 0.0);
    plot.Pt(nan, nan, kBlue, 3);
    plot.Cross(1.0, nan, kBlue, 4);
    plot.String(nan, 0.0, "x", kBlue, 0, 3);
    const Gif gif = saved(plot);
    EXPECT_EQ(gif.count(kRed), 251) << "the NaN point neither drew nor broke the polyline";
    EXPECT_EQ(gif.count(kBlue), 0);
}

TEST_F(APlotTest, VerticalGridLinesEveryStepWithCentredLabels)
{
    // The arguments are the x step, the y step, whether to label, and the line colour. A step of 0
    // leaves out the lines of that direction.
    plot.Grid(90, 0, true, kBlack);
    const Gif gif = saved(plot);
    // Rows 0 to 998 are counted, because row 999 belongs to the grey x axis drawn over the grid.
    for (int column : {350, 600, 850})
        EXPECT_EQ(gif.count(kBlack, column, 0, column + 1, 999), 999) << column;
    // Column 100 is overdrawn by the grey axis; column 1100 lies outside the image.
    EXPECT_EQ(gif.count(kGrey, 100, 0, 101, 1000), 1000);
    EXPECT_EQ(gif.count(kGrey, 100, 999, 1100, 1000), 1000) << "the x axis";
    EXPECT_EQ(gif.count(kBlack, 0, 0, 1100, 1000), 3 * 999) << "no other grid lines (the axis row excepted)";
    const char* labels[] = {"0", "90", "180", "270", "360"};
    const int columns[] = {100, 350, 600, 850, 1100};
    for (int i = 0; i < 5; ++i) {
        const Gif expected = expectedText(dir, columns[i], 1002, labels[i], 1);
        // Without this check two blank areas would compare as equal and a missing label would
        // pass.
        EXPECT_GT(expected.count(kBlack, columns[i] - 20, 1002, columns[i] + 20, 1018), 0);
        EXPECT_TRUE(sameInk(gif, expected, kBlack, columns[i] - 20, 1000, columns[i] + 20, 1100)) << labels[i];
    }
}

TEST_F(APlotTest, HorizontalGridLinesEveryStepWithAGreyZeroLine)
{
    plot.Grid(0, 2.5, true, kLightGrey);
    const Gif gif = saved(plot);
    // Counting starts at column 101, since column 100 holds the grey y axis. Rows 0 and 1000 are
    // the window's limits 5 and -5, so both ends of the range get a line.
    for (int row : {0, 250, 750, 1000})
        EXPECT_EQ(gif.count(kLightGrey, 101, row, 1100, row + 1), 999) << row;
    EXPECT_EQ(gif.count(kGrey, 100, 500, 1100, 501), 1000) << "the zero line is grey";
    EXPECT_EQ(gif.count(kLightGrey, 101, 1, 1100, 999), 999 * 2) << "rows 250 and 750 only";
    const char* labels[] = {"5.000", "2.500", "0.000", "-2.500", "-5.000"};
    const int rows[] = {0, 250, 500, 750, 1000};
    for (int i = 0; i < 5; ++i) {
        // Labels end at column 100 and start 6 pixels above their line. The top one therefore
        // begins at row -6 and is partly cut off, in the expected image too.
        const Gif expected = expectedText(dir, 100, rows[i] - 6, labels[i], 2);
        EXPECT_GT(expected.count(kBlack, 40, rows[i] - 6, 100, rows[i] + 10), 0);
        EXPECT_TRUE(sameInk(gif, expected, kBlack, 0, rows[i] - 8, 100, rows[i] + 12)) << labels[i];
    }
}

TEST_F(APlotTest, GridDecimalsAndSteps)
{
    // The first argument sets the decimals of the x labels and the second those of the y labels:
    // 180 shows as "180.0" and 0 as "0".
    plot.GridDef(1, 0);
    plot.Grid(180, 5, true, kBlack);
    plot.Grid(-1, 0, false, kRed); // not positive: nothing
    plot.Grid(0, -1, false, kRed);
    const Gif gif = saved(plot);
    EXPECT_EQ(gif.count(kRed), 0);
    for (const auto& [x, text] : {std::pair<int, const char*>{600, "180.0"}, {350, ""}}) {
        // An empty text marks a column that must have no grid line. Row 0 is skipped because the
        // horizontal line at y = 5 is black there.
        if (*text == 0) {
            EXPECT_EQ(gif.count(kBlack, x, 1, x + 1, 499), 0);
            continue;
        }
        const Gif expected = expectedText(dir, x, 1002, text, 1);
        EXPECT_TRUE(sameInk(gif, expected, kBlack, x - 30, 1001, x + 30, 1100)) << text;
    }
    const Gif zero = expectedText(dir, 100, 500 - 6, "0", 2);
    EXPECT_TRUE(sameInk(gif, zero, kBlack, 0, 490, 100, 515));
}

TEST(APlotSteps, TinyStepEndsWhereItNoLongerAdvances)
{
    testsupport::TempDir dir;
    APlot plot;
    // Doubles near 1e17 are 16 apart, so 1e17 + 1 rounds back to 1e17. A loop that only waited for
    // x to pass the right edge would never end.
    plot.Def(1e17, 1e17 + 1000, 5, -5);
    ASSERT_TRUE(plot.Create(100, 100, 10, 0, false)); // no bottom margin: no axes over the line
    plot.Grid(1.0, 0, false, kRed);                   // 1 is below the spacing of doubles near 1e17
    ASSERT_TRUE(plot.Save(dir / "tiny.gif", 0));
    // The one line lies at the window's left edge, column 10 just after the margin, and fills all
    // 100 rows.
    EXPECT_EQ(readGif(dir / "tiny.gif").count(kRed, 10, 0, 11, 100), 100);
}

TEST(APlotCreate, RefusesAnEmptyOrUnboundedWindow)
{
    testsupport::TempDir dir;
    struct WindowCase {
        double x0, x1, y0, y1;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // In order: no width, no height, an infinite edge and a NaN edge.
    const WindowCase cases[] = {{5, 5, 1, 0}, {0, 1, 2, 2}, {0, inf, 1, 0}, {0, 1, std::nan(""), 0}};
    for (const auto& c : cases) {
        APlot plot;
        plot.Def(c.x0, c.x1, c.y0, c.y1);
        EXPECT_FALSE(plot.Create(100, 100, 10, 10, false));
        EXPECT_FALSE(plot.Ok());
        EXPECT_FALSE(plot.Save(dir / "refused.gif", 0));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "refused.gif"));

    APlot sized;
    EXPECT_FALSE(sized.Create(0, 100, 0, 10, false)) << "an image without columns";
    // The graph width plus the 10-pixel margin exceeds the largest 32-bit int.
    EXPECT_FALSE(sized.Create(2147483647, 100, 10, 10, false)) << "wider than an int";
}

TEST(APlotCreate, SaveBeforeCreateFails)
{
    testsupport::TempDir dir;
    APlot plot;
    EXPECT_FALSE(plot.Ok());
    EXPECT_FALSE(plot.Save(dir / "early.gif", 0));
    EXPECT_FALSE(std::filesystem::exists(dir / "early.gif"));
}

TEST_F(APlotTest, TextAtADataPoint)
{
    plot.String(180, 0, "HHHH", kBlue, 1, 3);
    const Gif gif = saved(plot);
    const Gif expected = [&] {
        Plot p;
        EXPECT_TRUE(p.Create(1100, 1100, kWhite, false, 16));
        p.String(600, 500, "HHHH", kBlue, 1, false, 3);
        EXPECT_TRUE(p.Save(dir / "expected.gif", 0));
        return readGif(dir / "expected.gif");
    }();
    EXPECT_GT(gif.count(kBlue), 0);
    // The whole image is compared, so stray blue pixels away from the text would fail as well.
    EXPECT_TRUE(sameInk(gif, expected, kBlue, 0, 0, 1100, 1100));
}

TEST_F(APlotTest, MovedPlotKeepsDrawing)
{
    plot.LineDef(2, kRed);
    plot.Line(2, 0.0, 0.0);
    APlot moved(std::move(plot));
    // The moved-from plot is used on purpose: it must report that it holds no image and refuse to
    // save.
    EXPECT_FALSE(plot.Ok());
    EXPECT_FALSE(plot.Save(dir / "source.gif", 0));
    ASSERT_TRUE(moved.Ok());
    moved.Line(2, 90.0, 0.0);
    // The 251 pixels from column 100 to 350 show that slot 2's last point moved along with the
    // image.
    EXPECT_EQ(saved(moved).count(kRed), 251);
}
