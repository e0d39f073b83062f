// The true-colour plot, checked on GIFs read back by Pillow.
#include <tarntools/plot/PlotTrueColor.h>

#include "PlotTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#ifndef _WIN32
#  include <unistd.h>
#endif

using plottest::canonicalName;
using plottest::canonicalWideName;
using plottest::Gif;
using plottest::readGif;

namespace {

constexpr int kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kFrame = 0xFFC023;

class TableTrueColor : public PlotTrueColor
{
public:
    using PlotTrueColor::checkPoint;
    using PlotTrueColor::Col;
    using PlotTrueColor::Idx2Col;
};

class PlotTrueColorTest : public ::testing::Test
{
protected:
    // The graph area is 1000 x 1000 and the margins add 100 each way, hence images of 1100 x 1100.
    // A failed ASSERT in SetUp makes GoogleTest skip the test body.
    void SetUp() override { ASSERT_TRUE(plot.Create(1000, 1000, 100, 100, kWhite)); }

    Gif saved(PlotTrueColor& p, const std::string& name = "true.gif")
    {
        // Not const: Save takes the name by reference and stores the name it really used, which is
        // then the one to read. An empty answer means no error.
        std::string path = dir / name;
        EXPECT_EQ(p.Save(path, 0), "");
        return readGif(path);
    }

    testsupport::TempDir dir;
    PlotTrueColor plot;
};

} // namespace

TEST_F(PlotTrueColorTest, CreateFillsAndFramesTheGraphArea)
{
    EXPECT_TRUE(plot.Ok());
    EXPECT_EQ(plot.Wd(), 1100);
    EXPECT_EQ(plot.Hg(), 1100);
    const Gif gif = saved(plot);
    ASSERT_EQ(gif.width, 1100);
    ASSERT_EQ(gif.height, 1100);
    EXPECT_TRUE(gif.is(0, 0, kFrame));
    EXPECT_TRUE(gif.is(999, 500, kFrame));
    EXPECT_TRUE(gif.is(500, 999, kFrame));
    // The frame runs along rows and columns 0 and 999. Four sides of 1000 pixels share their
    // corners, which leaves 4 * 999 = 3996.
    EXPECT_EQ(gif.count(kFrame), 4 * 999);
    EXPECT_TRUE(gif.is(1050, 500, kWhite)) << "the margins are not framed";
    EXPECT_EQ(plot.Get(999, 0), kFrame);
    EXPECT_EQ(plot.GetPixel(1099, 1099), kWhite);
}

// The data window here is 0 to 360 in x and 5 down to -5 in y. A point is clamped to it, then
// becomes pixel (100 + 2 * x, (5 - y) * 100): (180, 1) lands on (460, 400). checkPoint overwrites
// its arguments, so each case works on copies. Get and GetPixel take pixels, while Pt and Set take
// data points.
TEST_F(PlotTrueColorTest, IntegerScalesMapDataPoints)
{
    TableTrueColor p;
    ASSERT_TRUE(p.Create(1000, 1000, 100, 100, kWhite));
    struct MapCase {
        int x, y, px, py;
    };
    const MapCase cases[] = {
        {360, 0, 820, 500},                                           // scale x is 1000 / 360 = 2 in integers, y is 100
        {0, 5, 100, 0},       {180, -5, 460, 1000}, {400, 9, 820, 0}, // clamped to the window
        {-7, -70, 100, 1000},
    };
    for (const auto& c : cases) {
        int x = c.x, y = c.y;
        p.checkPoint(x, y);
        EXPECT_EQ(x, c.px) << c.x << "," << c.y;
        EXPECT_EQ(y, c.py) << c.x << "," << c.y;
    }
    p.Pt(360, 0, 0x123456);
    p.Set(180, 1, 0x654321);
    EXPECT_EQ(p.Get(820, 500), 0x123456);
    EXPECT_EQ(p.GetPixel(460, 400), 0x654321);
    const Gif gif = saved(p);
    EXPECT_TRUE(gif.is(820, 500, 0x123456));
    EXPECT_TRUE(gif.is(460, 400, 0x654321));
}

// The colour argument of Line has no effect; what SetColor stored counts. Each line covers columns
// 100 to 460, 361 pixels, and the total of 722 shows that smoothing a horizontal line puts no red
// on other rows.
TEST_F(PlotTrueColorTest, LineDrawsInTheColourOfSetColor)
{
    plot.SetColor(kRed);
    plot.Line(0, 0, 180, 0, 0x123456, false); // (100, 500) to (460, 500)
    plot.Line(0, 1, 180, 1, 0x123456, true);  // anti-aliased, row 400
    const Gif gif = saved(plot);
    EXPECT_EQ(gif.count(kRed, 100, 500, 461, 501), 361);
    EXPECT_EQ(gif.count(0x123456), 0);
    EXPECT_EQ(gif.count(kRed, 100, 400, 461, 401), 361);
    EXPECT_EQ(gif.count(kRed), 722);
}

TEST_F(PlotTrueColorTest, ClearFillsTheGraphAreaOnly)
{
    plot.Clear(kBlue);
    Gif gif = saved(plot, "blue.gif");
    // Clear includes row and column 1000, one more than the frame, which ends at 999. Without an
    // argument it fills with white, and it doesn't draw the frame again, so the whole image is
    // white afterwards.
    EXPECT_EQ(gif.count(kBlue, 0, 0, 1001, 1001), 1001 * 1001);
    EXPECT_EQ(gif.count(kBlue), 1001 * 1001);
    plot.Clear();
    gif = saved(plot, "white.gif");
    EXPECT_EQ(gif.count(kWhite), 1100 * 1100);
    plot.Frame(kRed);
    EXPECT_EQ(saved(plot, "frame.gif").count(kRed), 4 * 999);
}

TEST_F(PlotTrueColorTest, TextAlignment)
{
    plottest::installFont();
    struct TextCase {
        int align;
        int edge; // 0: left edge at px; 1: centred on px; 2: right edge at px; 5: left edge at 0
    };
    const TextCase cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 5}};
    for (const auto& c : cases) {
        PlotTrueColor p;
        ASSERT_TRUE(p.Create(1000, 1000, 100, 100, kWhite));
        p.String(180, 0, "Scan HHHH", kBlue, c.align, 20); // anchor (460, 500), baseline 500
        const Gif gif = saved(p, "text.gif");
        int left = gif.width, right = -1, top = gif.height, bottom = -1;
        // Starting at 1 and ending before 999 keeps out the frame, which isn't white either. The
        // text has no letters that reach below the baseline, so bottom can be held to row 501.
        for (int y = 1; y < 999; ++y)
            for (int x = 1; x < 999; ++x)
                if (!gif.is(x, y, kWhite)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "align " << c.align;
        EXPECT_LE(bottom, 501) << "the baseline is the data point's row";
        EXPECT_GE(top, 500 - 30);
        EXPECT_GT(right - left, 60) << "the text is drawn whole";
        switch (c.edge) {
        case 0: EXPECT_NEAR(left, 460, 3); break;
        case 1: EXPECT_NEAR((left + right) / 2, 460, 3); break;
        case 2: EXPECT_NEAR(right, 460, 3); break;
        default: EXPECT_LE(left, 3); break;
        }
    }
}

// Save takes a string, a wstring or a FileName, and each hands the name back through its argument.
// With format 0 a .dat becomes .gif, and a name without an extension gets .gif appended.
TEST_F(PlotTrueColorTest, SaveWritesGifAndReportsTheNameUsed)
{
    std::string narrow = dir / "plot.gif";
    EXPECT_EQ(plot.Save(narrow, 0), "");
    EXPECT_EQ(narrow, canonicalName(dir / "plot.gif"));
    EXPECT_EQ(readGif(dir / "plot.gif").width, 1100);

    std::wstring wide = std::filesystem::path(dir / "wide.dat").wstring();
    EXPECT_EQ(plot.Save(wide, 0), "");
    EXPECT_EQ(wide, canonicalWideName(dir / "wide.gif"));
    EXPECT_EQ(readGif(dir / "wide.gif").height, 1100);

    tarnsdll::FileName name(dir / "named");
    EXPECT_EQ(plot.Save(name, 0), "");
    EXPECT_EQ(name.String(), canonicalName(dir / "named.gif"));

    testsupport::writeFile(dir / "old.gif", std::string(5000000, 'x'));
    std::string old = dir / "old.gif";
    EXPECT_EQ(plot.Save(old, 0), "");
    EXPECT_EQ(readGif(old).width, 1100) << "the old content is replaced whole";
}

TEST_F(PlotTrueColorTest, SaveReplacesOnlyTheLastElementsExtensionAndHandsThatNameBack)
{
    struct Case {
        const char* path;
        const char* used; // the name handed back, and the file written below dir
    };
    const Case cases[] = {
        {"run.2/plot", "run.2/plot.gif"},
        {"run.2/plot.gif", "run.2/plot.gif"},
        {"run.2/plot.tar.png", "run.2/plot.tar.gif"},
        {"run.2/.hidden", "run.2/.hidden.gif"},
    };
    std::filesystem::create_directory(dir.path() / "run.2");
    for (const Case& c : cases) {
        std::string narrow = dir / c.path;
        EXPECT_EQ(plot.Save(narrow, 0), "") << c.path;
        EXPECT_EQ(narrow, canonicalName(dir / c.used));
        std::wstring wide = std::filesystem::path(dir / c.path).wstring();
        EXPECT_EQ(plot.Save(wide, 0), "") << c.path;
        EXPECT_EQ(wide, canonicalWideName(dir / c.used));
        // Exactly one entry means that nothing was written beside it under another name. The
        // narrow and the wide call write the same file, and removing it keeps the count right for
        // the next case.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "run.2"),
                                std::filesystem::directory_iterator()),
                  1)
            << c.path;
        EXPECT_TRUE(std::filesystem::remove(dir / c.used)) << c.path;
    }
    // Relative to the current folder: "./plot" is plot.gif, not ".gif".
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::string relative = "./plot";
    EXPECT_EQ(plot.Save(relative, 0), "");
    std::filesystem::current_path(before);
    EXPECT_EQ(relative, "./plot.gif");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "plot.gif"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".gif"));
}

TEST_F(PlotTrueColorTest, SaveMessages)
{
    // Formats 1 and 2 change the extension, then refuse; the name is unchanged.
    std::string png = dir / "plot.dat";
    // The file is opened under the new extension before the format is refused, so an empty
    // plot.png stays behind. A file that exists already keeps its content, as keep.jpg shows.
    EXPECT_EQ(plot.Save(png, 2), "Format not supported");
    EXPECT_EQ(png, canonicalName(dir / "plot.dat"));
    EXPECT_TRUE(std::filesystem::exists(dir / "plot.png"));
    EXPECT_EQ(std::filesystem::file_size(dir / "plot.png"), 0u) << "created empty";

    testsupport::writeFile(dir / "keep.jpg", "old content");
    std::string jpg = dir / "keep.jpg";
    EXPECT_EQ(plot.Save(jpg, 1), "Format not supported");
    EXPECT_EQ(testsupport::readFile(dir / "keep.jpg"), "old content");

    std::string other = dir / "other.tif";
    EXPECT_EQ(plot.Save(other, 9), "Format not supported");
    EXPECT_TRUE(std::filesystem::exists(dir / "other.tif")) << "other formats keep the name";

    std::string missing = dir / "no/such/folder/plot.gif";
    EXPECT_EQ(plot.Save(missing, 0), "Can't open file " + canonicalName(dir / "no/such/folder/plot.gif"));
    EXPECT_EQ(missing, canonicalName(dir / "no/such/folder/plot.gif"));

#ifndef _WIN32
    // A device that takes no data (Windows has no device that refuses every write).
    ASSERT_EQ(symlink("/dev/full", (dir / "full.gif").c_str()), 0);
    std::string full = dir / "full.gif";
    EXPECT_EQ(plot.Save(full, 0), "Can't write File " + dir / "full.gif");
#endif

    PlotTrueColor none;
    std::string nothing = dir / "nothing.gif";
    // An empty answer doesn't prove that a file exists: a plot without an image gives it too,
    // where Save of Plot answers false.
    EXPECT_EQ(none.Save(nothing, 0), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing.gif")) << "no image: nothing written";
}

TEST(PlotTrueColorCreate, RefusesAnEmptyWindow)
{
    struct WindowCase {
        int x0, x1, y0, y1;
    };
    // Each window has no extent in one direction, x in the first and y in the second, so there's
    // no span to divide the pixels by.
    const WindowCase cases[] = {{5, 5, 1, 0}, {0, 10, 3, 3}};
    for (const auto& c : cases) {
        PlotTrueColor p;
        p.Def(c.x0, c.x1, c.y0, c.y1);
        EXPECT_FALSE(p.Create(100, 100, 10, 10, kWhite));
        EXPECT_FALSE(p.Ok());
        EXPECT_EQ(p.Get(0, 0), 0);
    }
    PlotTrueColor wide;
    // The span is 4294967295, and 100 pixels divided by it give an integer scale of 0, which is
    // accepted. In y the window runs from 1 down to 0, so y = 0 lies on row (1 - 0) * 100 = 100.
    wide.Def(-2147483647 - 1, 2147483647, 1, 0); // the span does not fit an int
    ASSERT_TRUE(wide.Create(100, 100, 10, 10, kWhite));
    wide.Pt(0, 0, kRed);
    EXPECT_EQ(wide.Get(10, 100), kRed) << "scale 0: every x maps to the margin";
}

// Entry 12 is pure yellow here and 0xFFC023 falls to black, the reverse of Plot. Color also
// differs: it reaches index 16, white, for which Plot answers 0.
TEST(PlotTrueColorColours, PaletteTablesWithPureYellow)
{
    TableTrueColor p;
    EXPECT_EQ(p.Col(0xFFFF00), 12);
    EXPECT_EQ(p.Col(0xFFC023), 7);
    EXPECT_EQ(p.Col(0x00FFFF), 8);
    EXPECT_EQ(p.Idx2Col(12), 0xFFFF00);
    EXPECT_EQ(p.Idx2Col(7), 0);
    EXPECT_EQ(p.Color(-1), 0);
    EXPECT_EQ(p.Color(16), 0xFFFFFF);
    EXPECT_EQ(p.Color(17), 0);
    EXPECT_EQ(p.Wd(), 0) << "no image yet";
}

TEST(PlotTrueColorMove, MovedPlotKeepsTheImage)
{
    testsupport::TempDir dir;
    PlotTrueColor source;
    ASSERT_TRUE(source.Create(100, 50, 10, 10, kWhite));
    source.Pt(0, 5, kRed);
    PlotTrueColor moved(std::move(source));
    EXPECT_FALSE(source.Ok());
    std::string name = dir / "source.gif";
    EXPECT_EQ(source.Save(name, 0), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "source.gif"));
    EXPECT_EQ(moved.Get(10, 0), kRed);
}

TEST(PlotTrueColorGif, ExactColoursUpTo256AndReducedBeyond)
{
    testsupport::TempDir dir;
    PlotTrueColor few, many;
    // A window as wide as the image makes the x scale 1, so data x is the pixel column; y = 1 is
    // the top of the window and lands on row 0.
    few.Def(0, 400, 1, 0);
    many.Def(0, 400, 1, 0);
    ASSERT_TRUE(few.Create(400, 1, 0, 0, kWhite));
    ASSERT_TRUE(many.Create(400, 1, 0, 0, kWhite));
    for (int x = 0; x < 254; ++x) // with the frame colour of the rest: 255 colours
        few.Pt(x, 1, 0x010203 * x);
    // All 400 pixels get a colour of their own, the multiples of 256 up to 0x018F00. That's more
    // than a GIF palette holds, so only width and palette size are checked below, not exact
    // colours.
    for (int x = 0; x < 400; ++x)
        many.Pt(x, 1, 0x000100 * x);
    std::string fewName = dir / "few.gif", manyName = dir / "many.gif";
    ASSERT_EQ(few.Save(fewName, 0), "");
    ASSERT_EQ(many.Save(manyName, 0), "");
    const Gif a = readGif(fewName);
    for (int x = 0; x < 254; ++x)
        EXPECT_TRUE(a.is(x, 0, 0x010203 * x)) << x;
    const Gif b = readGif(manyName);
    EXPECT_EQ(b.width, 400);
    EXPECT_LE(b.palette.size(), 256u);
}

// Line_ works in pixels and uses its own colour argument, unlike Line. Red, not the background,
// becomes the transparent colour. Ok stays false, yet Save writes the file, so Save doesn't depend
// on Ok.
TEST(PlotTrueColorGif, TransparentRedOfCreate_)
{
    class Transparent : public PlotTrueColor
    {
    public:
        using PlotTrueColor::Create_;
        using PlotTrueColor::Line_;
    };
    testsupport::TempDir dir;
    Transparent p;
    ASSERT_TRUE(p.Create_(20, 10, kWhite, true));
    EXPECT_FALSE(p.Ok()) << "Create_ does not set Ok";
    EXPECT_EQ(p.Wd(), 0) << "nor the sizes";
    p.Line_(0, 5, 19, 5, kRed, false);
    std::string name = dir / "transparent.gif";
    ASSERT_EQ(p.Save(name, 0), "");
    const Gif gif = readGif(name);
    ASSERT_GE(gif.transparency, 0);
    EXPECT_EQ(gif.palette.at(gif.transparency), plottest::rgbOf(kRed));
    EXPECT_EQ(gif.count(kRed), 20);
}

// libgd takes negative colours for its pseudo-colours; -7 as the anti-aliasing
// colour made it loop for ever. The top bit, which no colour has, is dropped.
TEST_F(PlotTrueColorTest, ColoursWithTheTopBitSetDrawAsTheirLowBits)
{
    // As signed ints the first four are -7, -2, -3 and -5. With the top bit gone, 0x80FF0000
    // further down is plain red and 0x800000FF plain blue.
    for (unsigned int c : {0xFFFFFFF9u, 0xFFFFFFFEu, 0xFFFFFFFDu, 0xFFFFFFFBu, 0x80000000u}) {
        plot.SetColor(c);
        plot.Line(0, 0, 360, 5, 0, true);
        plot.Line(0, 0, 360, -5, 0, false);
        plot.Frame(c);
    }
    plot.Pt(180, 0, 0x80FF0000u);
    EXPECT_EQ(plot.Get(460, 500), kRed);
    plot.SetColor(0x800000FFu);
    plot.Line(0, 2, 360, 2, 0, true);
    const Gif gif = saved(plot);
    EXPECT_TRUE(gif.is(460, 500, kRed));
    // y = 2 is row (5 - 2) * 100 = 300, and x from 0 to 360 covers columns 100 to 820, 721 pixels.
    EXPECT_EQ(gif.count(kBlue, 100, 300, 821, 301), 721);
}
