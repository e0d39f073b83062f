// The palette plot, checked on GIFs read back by Pillow.
#include <tarntools/core/TarnConvert.h>
#include <tarntools/plot/Plot.h>

#include "PlotTestSupport.h"

#include <gd.h>
#include <gdfontg.h>
#include <gdfontl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#  include <unistd.h>
#endif

using plottest::Gif;
using plottest::readGif;
using plottest::rgbOf;

namespace {

// Opens the colour tables to the tests.
class TablePlot : public Plot
{
public:
    using Plot::Col;
    using Plot::Idx2Col;
};

// Colours are plain 0xRRGGBB integers. rgbOf splits them into channels when a decoded pixel is
// compared, so 0x336699 is checked as (51, 102, 153).
constexpr int kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr int kLightGrey = 0xC0C0C0, kGrey = 0x808080, kYellowRgb = 0xFFFF00;

// The sixteen named colours in palette order, as allocated.
const int kNamed[16] = {0xFF0000, 0x800000, 0x0000FF, 0x000080, 0x00FF00, 0x008000, 0x000000, 0x00FFFF,
                        0x008080, 0xFF00FF, 0x800080, 0xFFFF00, 0x808000, 0xC0C0C0, 0x808080, 0xFFFFFF};

// GoogleTest builds a new fixture for each test, so each has its own folder and tests can reuse
// the same file names.
class PlotTest : public ::testing::Test
{
protected:
    // Saves the plot as GIF in the temporary folder and reads it back.
    Gif saved(Plot& plot, const std::string& name = "plot.gif")
    {
        // Keep a .gif ending in the names passed here: with format 0 Save replaces another
        // extension, and readGif would then look for a file that was not written.
        const std::string path = dir / name;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot stand in a function that returns a Gif.
        EXPECT_TRUE(plot.Save(path, 0));
        return readGif(path);
    }
    testsupport::TempDir dir;
};

// The leftmost and rightmost column holding the colour within rows [y0, y1); -1 when none.
std::pair<int, int> columnsOf(const Gif& gif, int rgb, int y0, int y1)
{
    // -1 can stand for "none" because real columns start at 0. Tests that expect an undrawn text
    // compare against it.
    int left = -1, right = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < gif.width; ++x)
            if (gif.is(x, y, rgb)) {
                // Rows are scanned one after another, so a lower row may hold the colour further
                // left than the rows above it. The minimum has to be taken over the whole band,
                // not from the first hit.
                if (left < 0 || x < left)
                    left = x;
                right = std::max(right, x);
            }
    return {left, right};
}

} // namespace

TEST_F(PlotTest, ColourImagePaletteHoldsBackgroundThenTheNamedColours)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(100, 50, 0x336699, false, 16));
    EXPECT_EQ(plot.Wd(), 100);
    EXPECT_EQ(plot.Hg(), 50);
    const Gif gif = saved(plot);
    ASSERT_EQ(gif.width, 100);
    ASSERT_EQ(gif.height, 50);
    EXPECT_EQ(gif.transparency, -1);
    // One background entry plus 16 named colours make 17. The check is a lower bound because a GIF
    // colour table has a power-of-two length, here 32, and may carry padding after the used
    // entries.
    ASSERT_GE(gif.palette.size(), 17u);
    EXPECT_EQ(gif.palette[0], rgbOf(0x336699));
    // The background takes entry 0, so named colour i sits at i + 1: red at 1, black at 7, white
    // at 16. The index tests below rely on this shift.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(gif.palette[i + 1], rgbOf(kNamed[i])) << "entry " << i + 1;
    EXPECT_EQ(gif.index(10, 10), 0) << "a new image shows its background";
}

TEST_F(PlotTest, TransparentBackgroundIsEntryZero)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(10, 10, 0xFFFFFF, true, 16));
    // The decoder reports the transparent palette index, and entry 0 is the background. Without
    // the flag, the test above gets -1.
    EXPECT_EQ(saved(plot).transparency, 0);
}

TEST_F(PlotTest, ColourCubeModeAddsSixtyFourEntriesRedSlowest)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(10, 10, 0x000000, false, 64));
    const Gif gif = saved(plot);
    // 1 background + 16 named + 64 cube entries = 81. The next power of two is 128, which bounds
    // the table from above.
    ASSERT_GE(gif.palette.size(), 81u);
    ASSERT_LE(gif.palette.size(), 128u);
    const int levels[] = {0, 85, 170, 255};
    // The cube starts after the background (0) and the named colours (1 to 16). With blue running
    // fastest, the entry for levels r, g, b is 17 + 16r + 4g + b, so (85, 85, 170) is 17 + 16 + 4
    // + 2 = 39.
    int i = 17;
    for (int r : levels)
        for (int g : levels)
            for (int b : levels)
                EXPECT_EQ(gif.palette[i++], (plottest::Rgb{r, g, b})) << "entry " << i - 1;
}

TEST_F(PlotTest, GreyImageHas256Levels)
{
    Plot plot;
    ASSERT_TRUE(plot.CreateGrayImage(16, 16));
    // Each of the 256 levels gets its own pixel in the 16 x 16 image: level 37 goes to column 37 %
    // 16 = 5, row 37 / 16 = 2. The loop after saving uses the same mapping.
    for (int g = 0; g < 256; ++g)
        plot.SetGray(g % 16, g / 16, g);
    // Aimed at the pixel already holding level 0, so a value cut to 8 bits (300 & 255 = 44) or
    // clamped to 255 would show up in the check below.
    plot.SetGray(0, 0, 300); // no such entry: ignored
    // In a buffer laid out row by row, column 16 of row 0 would be column 0 of row 1. That pixel
    // must still read 16.
    plot.SetGray(16, 0, 5);  // outside: ignored
    const Gif gif = saved(plot);
    ASSERT_EQ(gif.palette.size(), 256u);
    for (int g = 0; g < 256; ++g) {
        EXPECT_EQ(gif.palette[g], (plottest::Rgb{g, g, g}));
        EXPECT_EQ(gif.index(g % 16, g / 16), g);
    }
}

TEST_F(PlotTest, CreateRefusesAnEmptyImage)
{
    Plot plot;
    EXPECT_FALSE(plot.Create(0, 10, kWhite, false, 16));
    EXPECT_FALSE(plot.Create(10, 0, kWhite, false, 16));
    EXPECT_FALSE(plot.CreateGrayImage(-1, 10));
    // The refused calls leave the plot without an image, so there is nothing to save.
    EXPECT_FALSE(plot.Save(dir / "none.gif", 0));
}

// A colour handed to Col and the palette index it must return.
struct ColCase {
    int rgb;
    int index;
};

TEST(PlotColours, ColTableAndItsInverse)
{
    TablePlot plot;
    ASSERT_TRUE(plot.Create(4, 4, kWhite, false, 16));
    // Col needs an exact match in this mode, and everything else falls back to 7, black. The last
    // two cases show that the value is not masked to 24 bits: 0x1FF0000 would otherwise count as
    // red and -1 as white.
    const ColCase cases[] = {
        {0xFF0000, 1},  {0x800000, 2},  {0x0000FF, 3},  {0x000080, 4},  {0x00FF00, 5},  {0x008000, 6},
        {0x000000, 7},  {0x00FFFF, 8},  {0x008080, 9},  {0xFF00FF, 10}, {0x800080, 11}, {0xFFC023, 12},
        {0x808000, 13}, {0xC0C0C0, 14}, {0x808080, 15}, {0xFFFFFF, 16}, {0xFFFF00, 7}, // pure yellow is not in the Col
                                                                                       // table
        {0x123456, 7},  {-1, 7},        {0x1FF0000, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plot.Col(c.rgb), c.index) << std::hex << c.rgb;
    // Idx2Col gives back the Col value, which differs from the stored palette at entry 12: the
    // palette holds 0xFFFF00 there, the table 0xFFC023. Indices outside 1 to 16 give 0, the same
    // value as black.
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(plot.Idx2Col(i), i == 7 ? 0 : i == 12 ? 0xFFC023 : kNamed[i - 1]) << i;
    EXPECT_EQ(plot.Idx2Col(0), 0);
    EXPECT_EQ(plot.Idx2Col(17), 0);
    EXPECT_EQ(plot.Idx2Col(-3), 0);

    // Color shares the numbering of Idx2Col, as entries 7, 12 and 15 show, but stops below
    // Colors(). Index 16 therefore gives 0 here, while Idx2Col(16) is white.
    EXPECT_EQ(plot.Colors(), 16);
    EXPECT_EQ(plot.Color(0), 0);
    EXPECT_EQ(plot.Color(7), 0);
    EXPECT_EQ(plot.Color(12), 0xFFC023);
    EXPECT_EQ(plot.Color(15), 0x808080);
    EXPECT_EQ(plot.Color(16), 0); // white is not reachable
    EXPECT_EQ(plot.Color(-1), 0);
}

TEST(PlotColours, CubeModeFindsTheClosestEntry)
{
    TablePlot plot;
    ASSERT_TRUE(plot.Create(4, 4, kWhite, false, 64));
    EXPECT_EQ(plot.Col(0x5555AA), 17 + 1 * 16 + 1 * 4 + 2); // cube entry (85, 85, 170)
    // (86, 86, 171) is one step per channel from (85, 85, 170), and the neighbouring cube levels
    // are over 80 away. With the 16-colour palette an unlisted colour gives 7 instead of a nearest
    // match.
    EXPECT_EQ(plot.Col(0x5656AB), 17 + 1 * 16 + 1 * 4 + 2); // nearest to it
    // Black is stored twice in this mode, as named entry 7 and as the first cube entry, 17. The
    // lower index must win.
    EXPECT_EQ(plot.Col(0x000000), 7);                       // named black comes first
}

// The colour passed to Set and the colour the decoder must then find at that pixel.
struct SetCase {
    int given;
    int painted;
};

TEST_F(PlotTest, SetPaintsByItsOwnTableInBothModes)
{
    // Set does not follow Col. Pure yellow is painted as yellow although Col maps it to black, and
    // 0xFFC023 turns black although Col knows it as 12. Cyan and magenta, which Col also knows,
    // become black too.
    const SetCase cases[] = {
        {kYellowRgb, kYellowRgb}, {0xFFC023, kBlack},   {0x00FFFF, kBlack},
        {0xFF00FF, kBlack},       {0x800000, 0x800000}, {0x808000, 0x808000},
        {kLightGrey, kLightGrey}, {kWhite, kWhite},     {0x123456, kBlack},
    };
    for (int mode : {16, 64}) {
        Plot plot;
        ASSERT_TRUE(plot.Create(20, 2, 0x336699, false, mode));
        for (int i = 0; i < int(std::size(cases)); ++i)
            plot.Set(i, 0, cases[i].given);
        // These points lie one step beyond the left, right and bottom edges of the 20 x 2 image.
        // Row 1 gets no valid point, so a wrapped or clamped write there would lower the
        // background count below.
        plot.Set(-1, 1, kRed);
        plot.Set(20, 1, kRed);
        plot.Set(0, 2, kRed);
        const Gif gif = saved(plot, "set" + std::to_string(mode) + ".gif");
        for (int i = 0; i < int(std::size(cases)); ++i) {
            EXPECT_TRUE(gif.is(i, 0, cases[i].painted)) << "mode " << mode << " case " << i;
            // The cube repeats some named colours, such as black, white and yellow, so comparing
            // colours alone could not tell the two apart. White, at 16, is the highest named
            // entry.
            EXPECT_LE(gif.index(i, 0), 16) << "a named entry, not a cube entry";
        }
        EXPECT_EQ(gif.count(0x336699, 0, 1, 20, 2), 20) << "points outside were skipped";
    }
}

TEST(PlotColours, GetReadsTheNamedValueBack)
{
    Plot plot;
    EXPECT_EQ(plot.Get(0, 0), 0) << "no image";
    ASSERT_TRUE(plot.Create(10, 10, kWhite, false, 16));
    plot.Set(1, 1, kLightGrey);
    plot.Set(2, 2, kYellowRgb);
    plot.Set(3, 3, kBlack);
    EXPECT_EQ(plot.Get(1, 1), kLightGrey);
    // The pixel is palette entry 12, so the file shows pure yellow, but Get translates the index
    // back with the table value for 12. A Set and Get round trip therefore does not return
    // 0xFFFF00.
    EXPECT_EQ(plot.Get(2, 2), 0xFFC023) << "yellow reads back as its Col value";
    EXPECT_EQ(plot.Get(3, 3), 0);
    // The white background is stored as index 0, not as named white at 16, and reads as 0. Get's 0
    // can thus mean black, background or no image at all.
    EXPECT_EQ(plot.Get(0, 0), 0) << "the background is no named colour";
}

TEST_F(PlotTest, GraphOriginMovesGraphPoints)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(200, 100, kWhite, false, 16));
    // The origin lies 40 columns from the left and 20 rows from the bottom, which leaves 200 - 40
    // = 160 by 100 - 20 = 80. Graph point (x, y) lands on column 40 + x, row 80 - y, so y grows
    // upwards.
    plot.Graph(40, 20);
    EXPECT_EQ(plot.W(), 160);
    EXPECT_EQ(plot.H(), 80);
    plot.GSet(0, 0, kRed);
    plot.GSet(10, 30, kBlue);
    // Column 40 - 41 = -1. The next call misses by one as well, at row 80 - 81 = -1.
    plot.GSet(-41, 0, kRed); // outside: skipped
    plot.GSet(0, 81, kRed);
    const Gif gif = saved(plot);
    EXPECT_TRUE(gif.is(40, 80, kRed));
    EXPECT_TRUE(gif.is(50, 50, kBlue));
    // A single red pixel in the whole image shows that the outside points were dropped, not
    // clamped to an edge.
    EXPECT_EQ(gif.count(kRed), 1);
}

TEST_F(PlotTest, GLineDrawsOnlyInsideAndByItsTable)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(200, 100, kWhite, false, 16));
    plot.Graph(40, 20);
    plot.GLine(0, 0, 10, 0, kGrey);      // row 80, columns 40..50
    plot.GLine(0, 10, 10, 10, 0x800000); // dark red is not in the table: black
    plot.GLine(0, 20, 10, 20, kLightGrey);
    // The right end would be column 240 in an image 200 wide. The visible part is not drawn
    // either: GLine refuses the line instead of clipping it.
    plot.GLine(0, 30, 200, 30, kRed); // right end outside: nothing
    plot.GLine(-41, 40, 0, 40, kRed); // left end outside: nothing
    const Gif gif = saved(plot);
    // Both ends are drawn, so graph x from 0 to 10 covers 11 pixels. The rectangle is half open,
    // hence 51 and 81 as its far edges. An equal count over the whole image then rules out stray
    // pixels.
    EXPECT_EQ(gif.count(kGrey, 40, 80, 51, 81), 11);
    EXPECT_EQ(gif.count(kGrey), 11);
    EXPECT_EQ(gif.count(kBlack, 40, 70, 51, 71), 11);
    EXPECT_EQ(gif.count(kLightGrey, 40, 60, 51, 61), 11);
    EXPECT_EQ(gif.count(kRed), 0);
}

TEST_F(PlotTest, FrameAndGridLines)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(20, 10, kWhite, false, 16));
    plot.Frame(kRed);
    const Gif gif = saved(plot, "frame.gif");
    for (int x = 0; x < 20; ++x) {
        EXPECT_TRUE(gif.is(x, 0, kRed));
        EXPECT_TRUE(gif.is(x, 9, kRed));
    }
    for (int y = 0; y < 10; ++y) {
        EXPECT_TRUE(gif.is(0, y, kRed));
        EXPECT_TRUE(gif.is(19, y, kRed));
    }
    // The two full rows already contain the corners, so each side column adds 10 - 2 = 8 pixels:
    // 40 + 16 = 56. The interior is 18 x 8.
    EXPECT_EQ(gif.count(kRed), 2 * 20 + 2 * 8);
    EXPECT_EQ(gif.count(kWhite), 18 * 8);

    // The grid crosses the middle row and column, over the frame.
    plot.Grid(3, 7);
    const Gif grid = saved(plot, "grid.gif");
    // The lines run at row 10 / 2 = 5 and column 20 / 2 = 10 over the full size. The arguments 3
    // and 7 do not change where they lie.
    EXPECT_EQ(grid.count(kLightGrey, 0, 5, 20, 6), 20);
    EXPECT_EQ(grid.count(kLightGrey, 10, 0, 11, 10), 10);
    // The two lines share one pixel where they cross: 20 + 10 - 1 = 29. Each also covers two frame
    // pixels, one at either end, which explains the 4 missing red ones below.
    EXPECT_EQ(grid.count(kLightGrey), 29);
    EXPECT_EQ(grid.count(kRed), 2 * 20 + 2 * 8 - 4);
}

// The line count given to GGrid and the image rows that must turn light grey.
struct GGridCase {
    int n;
    std::vector<int> rows;
};

TEST_F(PlotTest, GGridDrawsNLinesFromTheAxisUp)
{
    std::vector<int> everyRow;
    for (int y = 0; y <= 80; ++y)
        everyRow.push_back(y);
    // Line i lies at 80 - i * 80 / n, truncated after the subtraction: n = 3 gives 80, 53.3 and
    // 26.7, so rows 80, 53 and 26. The top row is left out, as with n = 4, unless the spacing is
    // below one pixel; a million lines then fill rows 0 to 80. Zero and negative counts draw
    // nothing.
    const GGridCase cases[] = {
        {4, {80, 60, 40, 20}}, {3, {80, 53, 26}}, {1, {80}}, {0, {}}, {-2, {}}, {1000000, everyRow},
    };
    for (const auto& c : cases) {
        Plot plot;
        ASSERT_TRUE(plot.Create(200, 100, kWhite, false, 16));
        plot.Graph(40, 20);
        plot.GGrid(99, c.n);
        const Gif gif = saved(plot, "ggrid" + std::to_string(c.n) + ".gif");
        for (int y = 0; y < 100; ++y) {
            const bool expected = std::find(c.rows.begin(), c.rows.end(), y) != c.rows.end();
            // A drawn line spans the graph's 200 - 40 = 160 columns. Requiring 0 in the other rows
            // also shows that the first argument, 99, adds no vertical lines.
            EXPECT_EQ(gif.count(kLightGrey, 40, y, 200, y + 1), expected ? 160 : 0) << "n " << c.n << " row " << y;
        }
        EXPECT_EQ(gif.count(kLightGrey, 0, 0, 40, 100), 0) << "nothing left of the graph origin";
    }
}

TEST_F(PlotTest, LabelledGGridDrawsAxesAndTexts)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(200, 100, kWhite, false, 16));
    plot.GGrid(40, 20, "Top", "axis", 1, 2, 3, 4);
    // This overload sets the graph origin itself: 40 and 20 have the same effect as in Graph(40,
    // 20), with no such call beforehand.
    EXPECT_EQ(plot.W(), 160);
    EXPECT_EQ(plot.H(), 80);
    const Gif gif = saved(plot);
    // Unlike the lines of the plain GGrid, the axes run across the whole image and not just the
    // graph area. In column 40, black text pixels are allowed to cover the axis.
    EXPECT_EQ(gif.count(kLightGrey, 0, 80, 200, 81), 200);
    EXPECT_EQ(gif.count(kLightGrey, 40, 0, 41, 100), 100 - gif.count(kBlack, 40, 0, 41, 100));
    // "Top" at (0, 0) in the large font, 8 x 16 per character.
    const auto top = columnsOf(gif, kBlack, 0, 16);
    // Three characters of 8 columns take up [0, 24). Glyphs need not touch their cell's edges, so
    // the first pixel is expected somewhere in the first cell and the last one somewhere in the
    // third.
    EXPECT_GE(top.first, 0);
    EXPECT_LT(top.first, 8);
    EXPECT_GE(top.second, 16);
    EXPECT_LT(top.second, 24);
    // "axis" ends at column 199, just below the axis.
    const auto axis = columnsOf(gif, kBlack, 81, 97);
    // Four characters of 8 columns start at 199 - 32 = 167. The first pixel must lie in [167, 175)
    // and the last in [191, 199).
    EXPECT_GE(axis.first, 199 - 32);
    EXPECT_LT(axis.first, 199 - 24);
    EXPECT_LT(axis.second, 199);
    EXPECT_GE(axis.second, 199 - 8);
    EXPECT_EQ(gif.count(kBlack, 0, 16, 200, 81), 0);
}

TEST_F(PlotTest, NullTextsAreLeftOut)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(100, 60, kWhite, false, 16));
    plot.GGrid(10, 10, nullptr, nullptr, 0, 0, 0, 0);
    plot.String(10, 10, nullptr, kBlack, 0, false, 3);
    // A null text is reported as 1; drawn text returns 0, as the 22-character test shows.
    EXPECT_EQ(plot.gdImageStringTTFGiant(10, 10, nullptr, 12), 1);
    EXPECT_EQ(saved(plot).count(kBlack), 0);
}

// One call of String with a four-letter text, and the columns its pixels may occupy.
struct AlignCase {
    int align;
    bool up;
    int font;
    int left, right; // the cells the text must lie in: [left, right); left == right: nothing drawn
};

// Bitmap text "HHHH" at x = 100: pixels start at, centre on or end at the anchor.
TEST_F(PlotTest, BitmapTextAlignment)
{
    // The offset comes from the text width. In the large font 4 * 8 = 32, so centring starts at
    // 100 - 16 = 84 and right alignment at 100 - 32 = 68; in the giant font 4 * 9 = 36 gives 82.
    // The case with align 7 shows that the fallback ignores the upward flag too, since its text
    // still lies flat across 32 columns.
    const AlignCase cases[] = {
        {0, false, 3, 100, 132}, // large font, 8 wide
        {1, false, 3, 84, 116},  {2, false, 3, 68, 100},
        {2, false, 1, 68, 100},                           // any other align: the large font whatever font says
        {7, true, 4, 68, 100},   {0, false, 1, 100, 120}, // tiny font, 5 wide
        {1, false, 4, 82, 118},                           // giant font, 9 wide
        {0, false, 0, 0, 0},                              // no such font
        {1, false, 5, 0, 0},                              // TrueType is never centred horizontally
    };
    for (const auto& c : cases) {
        Plot plot;
        ASSERT_TRUE(plot.Create(200, 40, kWhite, false, 16));
        plot.String(100, 10, "HHHH", kBlue, c.align, c.up, c.font);
        const Gif gif = saved(plot, "align.gif");
        const std::string what = "align " + std::to_string(c.align) + " font " + std::to_string(c.font);
        const auto cols = columnsOf(gif, kBlue, 0, 40);
        if (c.left == c.right) {
            EXPECT_EQ(cols.first, -1) << what;
            continue;
        }
        // The width of one character, 32 / 4 = 8 in the large font. It serves as tolerance at both
        // ends because a glyph may leave blank columns inside its cell.
        const int cell = (c.right - c.left) / 4;
        EXPECT_GE(cols.first, c.left) << what;
        EXPECT_LT(cols.first, c.left + cell) << what;
        EXPECT_LT(cols.second, c.right) << what;
        EXPECT_GE(cols.second, c.right - cell) << what;
    }
}

// Text in the process's code page is drawn as the characters it holds: the
// pixels are those of libgd drawing the same characters in its bitmap fonts'
// own set (ISO-8859-2), whatever the code page, and centring counts them.
TEST_F(PlotTest, BitmapTextShowsTheCharactersOfTheCodePage)
{
    // The literals are split because a hex escape takes in every hex digit that follows: written
    // in one piece, the b and e of "ber" would become part of the number.
    const struct {
        const char* codePage;
        const char* text;
        const char* fontBytes; // the same characters in ISO-8859-2
    } cases[] = {
        {"UTF-8",
         "\xC3\xBC"
         "ber",
         "\xFC"
         "ber"},
        {"CP1252",
         "\xFC"
         "ber",
         "\xFC"
         "ber"},
        {"UTF-8",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "\xA3\xF3"
         "d\xBC"},
        // Not in the fonts' set: one '?' for the character.
        {"UTF-8",
         "a\xE2\x82\xAC"
         "b",
         "a?b"},
    };
    // The code page belongs to the process, not to the plot, so the old one is kept and put back
    // after each drawing. The local name hides the fixture's saved(), which is why that is called
    // through this.
    const std::string saved = tarnsdll::TarnConvert::CodePage();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.fontBytes);
        for (const int font : {3, 4}) {
            ASSERT_TRUE(tarnsdll::TarnConvert::SetCodePage(c.codePage));
            Plot plot;
            ASSERT_TRUE(plot.Create(120, 30, kWhite, false, 16));
            plot.String(60, 5, c.text, kBlack, 1, false, font);
            const Gif gif = this->saved(plot, "text.gif");
            ASSERT_TRUE(tarnsdll::TarnConvert::SetCodePage(saved.c_str()));

            gdImagePtr reference = gdImageCreate(120, 30);
            ASSERT_NE(reference, nullptr);
            // In a gd palette image the first colour allocated becomes the background, so white
            // must come before black.
            gdImageColorAllocate(reference, 255, 255, 255);
            const int black = gdImageColorAllocate(reference, 0, 0, 0);
            gdFontPtr shape = font == 3 ? gdFontGetLarge() : gdFontGetGiant();
            std::string bytes = c.fontBytes;
            // One byte is one character in this set, so the size counts characters. The first text
            // has 5 bytes in UTF-8 but 4 characters: 60 - 32 / 2 = 44 is the right start in the
            // large font, while counting bytes would give 40.
            const int width = shape->w * static_cast<int>(bytes.size());
            gdImageString(reference, shape, 60 - width / 2, 5, reinterpret_cast<unsigned char*>(bytes.data()), black);
            int differing = 0, drawn = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 120; ++x) {
                    const bool expected = gdImageGetPixel(reference, x, y) == black;
                    drawn += expected;
                    differing += gif.is(x, y, kBlack) != expected;
                }
            gdImageDestroy(reference);
            // Two blank images would also agree pixel for pixel, so the reference must hold some
            // text before the comparison means anything.
            EXPECT_GT(drawn, 20);
            EXPECT_EQ(differing, 0) << "font " << font;
        }
    }
}

TEST_F(PlotTest, UpwardBitmapTextRunsBottomToTop)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(60, 120, kWhite, false, 16));
    plot.String(20, 100, "HHHH", kBlue, 0, true, 3);
    const Gif gif = saved(plot);
    // The counts below all expect zero and would pass on an empty image as well; this check shows
    // that the text was drawn.
    EXPECT_GT(gif.count(kBlue), 0);
    EXPECT_EQ(gif.count(kBlue, 0, 0, 20, 120), 0);
    EXPECT_EQ(gif.count(kBlue, 36, 0, 60, 120), 0) << "16 columns wide";
    EXPECT_EQ(gif.count(kBlue, 0, 101, 60, 120), 0) << "starts at y and runs up";
    // Turned upwards, the 16-pixel height becomes the width, columns 20 to 35, and the length 4 *
    // 8 = 32 runs from row 100 up to about row 68.
    EXPECT_EQ(gif.count(kBlue, 0, 0, 60, 100 - 32), 0) << "4 characters of 8";
}

TEST_F(PlotTest, ShapesAndLines)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(40, 30, kWhite, false, 16));
    plot.Clear(kLightGrey);
    plot.Rec(2, 2, 5, 5, kBlue);
    plot.Line(0, 10, 39, 10, kRed, false);
    plot.Line(0, 12, 39, 12, kRed, true);
    plot.DLine(0, 20, 39, 20, kBlack, false);
    plot.Pt(30, 25, 0x00FF00);
    plot.Pt(50, 50, kRed); // outside: clipped
    const Gif gif = saved(plot);
    // Both corners of Rec belong to it, so 2 to 5 is 4 pixels each way and 16 in all. The same
    // count inside the rectangle shows that none lie elsewhere.
    EXPECT_EQ(gif.count(kBlue), 16);
    EXPECT_EQ(gif.count(kBlue, 2, 2, 6, 6), 16);
    EXPECT_EQ(gif.count(kRed, 0, 10, 40, 11), 40);
    EXPECT_EQ(gif.count(kRed, 0, 12, 40, 13), 40) << "anti-aliased lines of a palette image are plain";
    // The bounds are loose so that the test does not depend on the exact dash pattern, just on
    // there being both dashes and gaps in the 40 columns.
    const int dashes = gif.count(kBlack, 0, 20, 40, 21);
    EXPECT_GT(dashes, 10);
    EXPECT_LT(dashes, 30) << "a dashed line leaves gaps";
    EXPECT_TRUE(gif.is(30, 25, 0x00FF00));
    // Two lines of 40 pixels. The point at (50, 50) must not add one.
    EXPECT_EQ(gif.count(kRed), 80);
    EXPECT_EQ(gif.count(kWhite), 0) << "Clear covered the image";
}

TEST_F(PlotTest, TrueTypeTextAlignment)
{
    plottest::installFont();
    // A String call with a TrueType font number and where its text must lie relative to x = 200.
    struct TrueTypeCase {
        int align;
        bool up;
        int font;
        int anchorSide; // -1: text right of the anchor, 0: centred on it, 2: nothing drawn
    };
    // Whether text appears depends on the combination. Align 0 draws flat text in both fonts but
    // upward text just for font 5; align 1 draws when the upward flag is set and nothing
    // otherwise.
    const TrueTypeCase cases[] = {
        {0, false, 5, -1}, {0, true, 5, -1}, {0, false, 24, -1}, {1, true, 5, 0},
        {1, true, 24, 0},  {0, true, 24, 2}, {1, false, 5, 2},   {1, false, 24, 2},
    };
    for (const auto& c : cases) {
        Plot plot;
        ASSERT_TRUE(plot.Create(400, 80, kWhite, false, 16));
        plot.String(200, 10, "HHHH", kBlue, c.align, c.up, c.font);
        const Gif gif = saved(plot, "tt.gif");
        const std::string what = "align " + std::to_string(c.align) + " up " + std::to_string(c.up) + " font " +
                                 std::to_string(c.font);
        EXPECT_EQ(gif.count(kBlue), 0) << "TrueType text is black: " << what;
        // The starting values lie outside the image, so an untouched right of -1 means that no
        // pixel was found. Every non-white pixel counts, whatever its shade.
        int left = gif.width, right = -1, top = gif.height;
        for (int y = 0; y < gif.height; ++y)
            for (int x = 0; x < gif.width; ++x)
                if (!gif.is(x, y, kWhite)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                }
        if (c.anchorSide == 2) {
            EXPECT_EQ(right, -1) << what;
            continue;
        }
        ASSERT_GE(right, 0) << what;
        EXPECT_GE(top, 10) << "the text hangs below y: " << what;
        if (c.anchorSide < 0) {
            EXPECT_GE(left, 199) << what;
            EXPECT_LE(left, 204) << what;
        } else {
            // Centred by the giant bitmap font's width: 4 * 9 / 2 = 18 left of the anchor.
            EXPECT_GE(left, 200 - 18 - 1) << what;
            EXPECT_LE(left, 200 - 18 + 4) << what;
        }
    }
}

TEST_F(PlotTest, TrueTypeTextKeepsTwentyTwoCharacters)
{
    plottest::installFont();
    Plot whole, cut;
    ASSERT_TRUE(whole.Create(600, 60, kWhite, false, 16));
    ASSERT_TRUE(cut.Create(600, 60, kWhite, false, 16));
    // The alphabet has 26 letters, and its first 22 end at V. Cutting the text is not an error:
    // the longer call returns 0 as well.
    EXPECT_EQ(
        whole.gdImageStringTTFGiant(5, 5, reinterpret_cast<const unsigned char*>("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 14), 0);
    EXPECT_EQ(cut.gdImageStringTTFGiant(5, 5, reinterpret_cast<const unsigned char*>("ABCDEFGHIJKLMNOPQRSTUV"), 14), 0);
    const Gif a = saved(whole, "whole.gif"), b = saved(cut, "cut.gif");
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    int differing = 0, inked = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // Colours are compared, not indices, since the same colour could sit at different
            // places in the two palettes.
            differing += a.rgb(x, y) != b.rgb(x, y);
            inked += !a.is(x, y, kWhite);
        }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(differing, 0);
}

TEST_F(PlotTest, SaveFixesTheExtensionOnlyForFormatZero)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(8, 8, kWhite, false, 16));
    // The name asked for must not appear on disk: format 0 writes plot.gif instead. Callers that
    // need the file afterwards have to look for the changed name.
    EXPECT_TRUE(plot.Save(dir / "plot.png", 0));
    EXPECT_FALSE(std::filesystem::exists(dir / "plot.png"));
    EXPECT_EQ(readGif(dir / "plot.gif").width, 8);

    EXPECT_TRUE(plot.Save(dir / "other.png", 1));
    EXPECT_FALSE(std::filesystem::exists(dir / "other.gif"));
    EXPECT_EQ(readGif(dir / "other.png").width, 8) << "GIF data under the given name";

    // The extension is recognised whatever its case, and the name stays as given.
    EXPECT_TRUE(plot.Save(dir / "UPPER.GIF", 0));
    EXPECT_EQ(readGif(dir / "UPPER.GIF").width, 8);

    // The old content is far longer than an 8 x 8 GIF, so the test covers overwriting a larger
    // file.
    testsupport::writeFile(dir / "old.gif", std::string(100000, 'x'));
    EXPECT_TRUE(plot.Save(dir / "old.gif", 0));
    EXPECT_EQ(readGif(dir / "old.gif").width, 8) << "an existing file is replaced whole";
}

// Run from dir/sub, beside dir/run.2 and dir/x: only the last element's
// extension is replaced, ".gif" is appended where it has none.
TEST_F(PlotTest, SaveFixesOnlyTheExtensionOfTheLastElement)
{
    struct Case {
        const char* path;
        const char* written; // below dir
    };
    // Each path has a dot that a plain search for the last one could mistake for an extension: in
    // "run.2", in "." or "..", or at the start of ".hidden", where it belongs to the name. "plain"
    // has none at all.
    const Case cases[] = {
        {"../run.2/plot", "run.2/plot.gif"},
        {"./plot", "sub/plot.gif"},
        {"../x/plot", "x/plot.gif"},
        {"../run.2/plot.png", "run.2/plot.gif"},
        {"../run.2/.hidden", "run.2/.hidden.gif"},
        {"plain", "sub/plain.gif"},
    };
    Plot plot;
    ASSERT_TRUE(plot.Create(8, 8, kWhite, false, 16));
    for (const char* folder : {"sub", "run.2", "x"})
        std::filesystem::create_directory(dir.path() / folder);
    // The working directory is shared by the whole process, so it is put back at the end; later
    // tests and the removal of the temporary folder should not run from inside it.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path() / "sub");
    for (const Case& c : cases) {
        EXPECT_TRUE(plot.Save(c.path, 0)) << c.path;
        // The whole tree is listed, not just the expected file, so that a file written to a wrong
        // folder is noticed too. It is removed afterwards so that the next case starts from empty
        // folders.
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file())
                files.push_back(std::filesystem::relative(entry.path(), dir.path()).generic_string());
        EXPECT_EQ(files, std::vector<std::string>{c.written}) << c.path;
        for (const std::string& file : files)
            std::filesystem::remove(dir.path() / file);
    }
    std::filesystem::current_path(before);
}

TEST_F(PlotTest, SaveReportsFailures)
{
    Plot none;
    EXPECT_FALSE(none.Save(dir / "none.gif", 0)) << "no image";
    EXPECT_FALSE(std::filesystem::exists(dir / "none.gif"));

    Plot plot;
    ASSERT_TRUE(plot.Create(8, 8, kWhite, false, 16));
    // Save does not create missing folders.
    EXPECT_FALSE(plot.Save(dir / "missing/plot.gif", 0));

#ifndef _WIN32
    // A device that takes no data: the GIF cannot be written, so Save fails.
    // (Windows has no device that refuses every write.)
    ASSERT_EQ(symlink("/dev/full", (dir / "full.gif").c_str()), 0);
    // The link can be opened like an ordinary file and fails when data is written, so Save has to
    // report write errors and not just a failed open.
    EXPECT_FALSE(plot.Save(dir / "full.gif", 0));
#endif

    // Destroy leaves the plot as if no image had been created: Save reports failure again.
    plot.Destroy();
    EXPECT_FALSE(plot.Save(dir / "destroyed.gif", 0));
}

TEST_F(PlotTest, MovedPlotKeepsTheImageAndTheSourceHasNone)
{
    Plot source;
    ASSERT_TRUE(source.Create(30, 20, kWhite, false, 16));
    source.Set(1, 1, kRed);
    Plot moved(std::move(source));
    EXPECT_FALSE(source.Save(dir / "source.gif", 0));
    Plot assigned;
    // The target already owns a 5 x 5 image, so the move assignment has to replace it. The width
    // of 30 and the red pixel prove that the image came through both moves.
    ASSERT_TRUE(assigned.Create(5, 5, kBlack, false, 16));
    assigned = std::move(moved);
    const Gif gif = saved(assigned);
    EXPECT_EQ(gif.width, 30);
    EXPECT_TRUE(gif.is(1, 1, kRed));
    EXPECT_FALSE(moved.Save(dir / "moved.gif", 0));
}

TEST_F(PlotTest, CreateAgainReplacesTheImage)
{
    Plot plot;
    ASSERT_TRUE(plot.Create(30, 20, kWhite, false, 16));
    ASSERT_TRUE(plot.Create(12, 7, kBlue, false, 16));
    const Gif gif = saved(plot);
    EXPECT_EQ(gif.width, 12);
    EXPECT_EQ(gif.height, 7);
    // 12 * 7 = 84, the full area of the second image, so nothing of the first white one is left.
    EXPECT_EQ(gif.count(kBlue), 84);
}
