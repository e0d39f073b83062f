// tarntool plot, run as a program; its GIFs read back by Pillow.
#include "PlotTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using plottest::canonicalName;
using plottest::Gif;
using plottest::readGif;
using testsupport::quote;
using testsupport::tarntool;

namespace {

// Writes small data files, runs the plot command on them as a separate process and judges it from
// outside by exit code, output streams and the GIF it leaves. The fixture supplies a folder and a
// one-call way to write the input; each picture is then read back into a pixel grid and checked by
// size, by counts of exact colours or by single pixels. Failing runs are checked by exit code, 1
// for trouble with data or files and 2 for a bad command line, and mostly by error text as well.
constexpr int kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0x000000, kLightGrey = 0xC0C0C0;

class PlotCommandTest : public ::testing::Test
{
protected:
    std::string data(const std::string& content)
    {
        const std::string path = dir / "data.txt";
        testsupport::writeFile(path, content);
        return path;
    }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(PlotCommandTest, DrawsEachColumnAsALineWithGridLabelsAndTitle)
{
    // The rows mix commas, semicolons and blanks on purpose, with a comment line, a header and a
    // trailing comment, so one plot covers all accepted layouts.
    const std::string path = data("# two curves\n"
                                  "x, up, down\n"
                                  "0, 0, 10\n1; 2; 8\n2 4 6   # blank separated\n3,6,4\n4,8,2\n");
    const std::string out = dir / "curves.gif";
    const auto r = tarntool("plot " + quote(path) + " " + quote(out) + " --title " + quote("Two curves"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, canonicalName(out) + "\n");
    const Gif gif = readGif(out);
    EXPECT_EQ(gif.height, 500 + 22);
    EXPECT_GT(gif.width, 800);
    EXPECT_GT(gif.count(kRed), 500) << "the first y column";
    EXPECT_GT(gif.count(kBlue), 500) << "the second y column";
    EXPECT_GT(gif.count(kLightGrey), 5000) << "the grid";
    // What the picture has beyond the 800 pixels of the graph is the left margin, so black found
    // there can only come from the labels.
    EXPECT_GT(gif.count(kBlack, 0, 0, gif.width - 800, 500), 50) << "y labels in the left margin";
    EXPECT_GT(gif.count(kBlack, 0, 502, gif.width, 522), 50) << "x labels below the graph";
}

// A title or a column name with a character beyond ASCII is drawn as that
// character: the plot of "\xC3\xBC"ber differs from the one of "uber" in
// the first character's cell alone (the giant font is 9 pixels wide, the
// legend's large font 8), the rest of the text in place.
TEST_F(PlotCommandTest, NonAsciiTitlesAndNamesShowTheCharactersGiven)
{
    // The literals are split after \xBC because a hex escape swallows every hex digit that
    // follows, and b and e are such digits.
    const struct {
        const char* name;
        std::string data;
        std::string options;
        std::string otherData;
        std::string otherOptions;
        int cell;
    } cases[] = {
        {"title", "0 0\n1 1\n",
         "--title " + quote("\xC3\xBC"
                            "ber"),
         "0 0\n1 1\n", "--title uber", 9},
        {"legend",
         "x \xC3\xBC"
         "ber\n0 0\n1 1\n",
         "", "x uber\n0 0\n1 1\n", "", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = data(c.data), out = dir / "given.gif";
        auto r = tarntool("plot " + quote(path) + " " + quote(out) + " " + c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Gif given = readGif(out);
        // This replaces data.txt, which is harmless only because the first plot has already been
        // drawn and read.
        const std::string otherPath = data(c.otherData), otherOut = dir / "other.gif";
        r = tarntool("plot " + quote(otherPath) + " " + quote(otherOut) + " " + c.otherOptions);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Gif other = readGif(otherOut);
        // The pixel loop uses the first picture's bounds for both, so unequal sizes must stop the
        // test here.
        ASSERT_EQ(given.width, other.width);
        ASSERT_EQ(given.height, other.height);
        // Both bounds start inverted, so the first differing pixel sets them both.
        int left = given.width, right = -1, differing = 0;
        for (int y = 0; y < given.height; ++y)
            for (int x = 0; x < given.width; ++x)
                if (given.rgb(x, y) != other.rgb(x, y)) {
                    ++differing;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // Needed beside the width check: with identical pictures right - left is negative and
        // would pass it.
        EXPECT_GT(differing, 0) << "the dots of the u";
        EXPECT_LT(right - left, c.cell) << "from " << left << " to " << right;
    }
}

TEST_F(PlotCommandTest, WindowGridAndSizePlaceTheData)
{
    const std::string path = data("0 0\n10 10\n");
    const std::string out = dir / "line.gif";
    // The window is left, right, top, bottom: x from 0 to 10, y from 10 at the top to 0 at the
    // bottom.
    const auto r = tarntool("plot " + quote(path) + " " + quote(out) + " --window 0,10,10,0 --grid 1,1 --size 400x300");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Gif gif = readGif(out);
    // Labels "0" to "10": a 24-pixel left margin; the last label needs 12 pixels on the right,
    // so the data span 388 pixels; y maps 30 pixels per unit.
    EXPECT_EQ(gif.width, 424);
    EXPECT_EQ(gif.height, 322);
    // The midpoint (5, 5) lies at half of 388, which is 194, right of the margin and at 300 - 5 *
    // 30 = 150 down. The end point (10, 10) lands on the last data column in the top row.
    EXPECT_TRUE(gif.is(24 + 194, 150, kRed));
    EXPECT_TRUE(gif.is(24 + 388, 0, kRed));
    // A single y column uses only the first line colour.
    EXPECT_EQ(gif.count(kBlue), 0);
}

TEST_F(PlotCommandTest, OutputNameGetsTheGifExtension)
{
    const std::string path = data("1 2\n2 3\n");
    const auto r = tarntool("plot " + quote(path) + " " + quote(dir / "picture.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The printed name must be that of the file really written, not the one asked for.
    EXPECT_EQ(r.out, canonicalName(dir / "picture.gif") + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "picture.png"));
    EXPECT_GT(readGif(dir / "picture.gif").count(kRed), 0);
}

struct FailureCase {
    const char* what;
    std::string content;
    std::string options;
    int exitCode;
    std::string message;
};

TEST_F(PlotCommandTest, BadInputGivesOneClearLine)
{
    // Twelve numbers are one x and eleven y values, one more than a plot takes.
    const std::string twelve = "0 1 2 3 4 5 6 7 8 9 10 11\n";
    // Faults in the data exit with 1, faults in the options with 2. In the "too many lines" case y
    // runs from 0 to 1, so a step of 0.0001 would need about 10000 lines.
    const FailureCase cases[] = {
        {"not a number", "1 2\n3 x\n", "", 1, "data.txt line 2: not a number"},
        {"ragged rows", "1 2\n3 4 5\n", "", 1, "data.txt line 2: 3 columns, expected 2"},
        {"no y column", "1\n2\n", "", 1, "needs an x column and at least one y column"},
        {"eleven y columns", twelve, "", 1, "11 y columns; a plot holds at most 10"},
        {"no rows", "# nothing\n", "", 1, "no data rows"},
        {"infinite value", "1 2\n2 inf\n", "", 1, "line 2: not a number"},
        {"flat window", "1 2\n", "--window 1,1,2,0", 2, "must differ"},
        {"reversed window", "1 2\n", "--window 2,1,2,0", 2, "must lie left of"},
        {"short window", "1 2\n", "--window 1,2,3", 2, "--window takes 4"},
        {"zero step", "1 2\n", "--grid 0,1", 2, "the x step must be above 0"},
        {"too many lines", "0 0\n1 1\n", "--grid 1,0.0001", 2, "more than 1000 lines"},
        {"tiny size", "1 2\n", "--size 10x10", 2, "--size"},
        {"bad size", "1 2\n", "--size big", 2, "WIDTHxHEIGHT"},
    };
    for (const auto& c : cases) {
        const std::string path = data(c.content);
        const auto r = tarntool("plot " + quote(path) + " " + quote(dir / "bad.gif") + " " + c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        // Only a part of the message is compared; the newline count below then ensures that
        // nothing else is printed around that one line.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        // All cases share this output name, so a file left by one would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.gif")) << c.what;
    }
}

TEST_F(PlotCommandTest, MissingFilesFail)
{
    auto r = tarntool("plot " + quote(dir / "none.txt") + " " + quote(dir / "out.gif"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;

    // The output folder does not exist, and the command is expected to report that rather than
    // create it.
    r = tarntool("plot " + quote(data("1 2\n")) + " " + quote(dir / "no/folder/out.gif"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tarntool: cannot write " + canonicalName(dir / "no/folder/out.gif") + "\n");

    r = tarntool("plot " + quote(data("1 2\n")));
    EXPECT_EQ(r.exitCode, 2) << "OUT is required";
}
