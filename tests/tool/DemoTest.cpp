// tarntool demo, run into a temporary folder: every file it says it wrote is
// there and opens in an independent reader.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

using testsupport::quote;

// Asks Debian's Python for what an independent reader makes of a file.
testsupport::CommandResult python(const std::string& script, const std::string& file)
{
    return testsupport::run("/usr/bin/python3 -c " + quote(script) + " " + quote(file));
}

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        result = testsupport::tarntool("demo --out " + quote(out.str()) + " --unit Meter");
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    }
    std::string file(const char* name) const { return out / name; }

    testsupport::TempDir out;
    testsupport::CommandResult result;
};

TEST_F(DemoTest, ListsEveryFileItWrote)
{
    const char* const files[] = {"scan-profile.xyz", "scan-profile.dxf", "profile.gif",
                                 "report.html", "demo.log", "undo.xml"};
    EXPECT_NE(result.out.find("output folder: " + out.str() + "\n"), std::string::npos) << result.out;
    for (const char* name : files) {
        const auto size = std::filesystem::file_size(file(name));
        EXPECT_GT(size, 0u) << name;
        EXPECT_NE(result.out.find(std::string("  ") + name + " (" + std::to_string(size) + " bytes)\n"),
                  std::string::npos) << name << "\n" << result.out;
    }
}

TEST_F(DemoTest, DownloadedFileIsTheServersProfile)
{
    const std::string points = testsupport::readFile(file("scan-profile.xyz"));
    EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 242) << "a comment and 241 points";
    EXPECT_EQ(points.rfind("\n0.000 "), points.find('\n')) << "the first point follows the comment";
    EXPECT_NE(points.find("\n120.000 "), std::string::npos) << "the last point at 120 m";
    EXPECT_NE(result.out.find("fetched " + std::to_string(points.size()) + " bytes"), std::string::npos) << result.out;
}

TEST_F(DemoTest, DrawingReadsInEzdxf)
{
    const auto r = python("import sys, ezdxf\n"
                          "doc = ezdxf.readfile(sys.argv[1])\n"
                          "msp = doc.modelspace()\n"
                          "kinds = [e.dxftype() for e in msp]\n"
                          "print(kinds.count('POINT'), kinds.count('POLYLINE'), kinds.count('TEXT'))\n"
                          "line = msp.query('POLYLINE')[0]\n"
                          "print(len(list(line.vertices)), sorted(t.dxf.text for t in msp.query('TEXT')))\n",
                          file("scan-profile.dxf"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "241 1 7\n241 ['S1', 'S2', 'S3', 'S4', 'S5', 'S6', 'S7']\n");
}

TEST_F(DemoTest, PlotReadsAsGif)
{
    const auto r = python("import sys\nfrom PIL import Image\n"
                          "im = Image.open(sys.argv[1])\nim.load()\n"
                          "rgb = im.convert('RGB')\n"
                          "colours = {c for _, c in rgb.getcolors(1 << 16)}\n"
                          "print(im.format, im.size, (0, 0, 255) in colours, (255, 0, 0) in colours)\n",
                          file("profile.gif"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "GIF (800, 424) True True\n") << "the profile in blue, the stations in red";
}

TEST_F(DemoTest, UndoFileIsValidXmlWithEveryStep)
{
    const auto lint = testsupport::run("xmllint --noout " + quote(file("undo.xml")));
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    const std::string xml = testsupport::readFile(file("undo.xml"));
    EXPECT_EQ(xml.rfind("<UndoList>\r\n", 0), 0u) << xml;
    for (const char* step : {"download", "dxf", "plot", "report", "log"})
        EXPECT_NE(xml.find(std::string("name=\"DemoStep\" step=\"") + step + "\""), std::string::npos) << step;
    const auto shown = testsupport::tarntool("undo show " + quote(file("undo.xml")));
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("5 steps"), std::string::npos) << shown.out;
}

TEST_F(DemoTest, ReportShowsThePlotAndTheLengthsInTheChosenUnit)
{
    const std::string page = testsupport::readFile(file("report.html"));
    EXPECT_NE(page.find("<img src=\"profile.gif\">"), std::string::npos);
    EXPECT_NE(page.find("<h2>Lengths in Meter</h2>"), std::string::npos);
    EXPECT_NE(page.find("<TR><TD>profile length</TD><TD>120.0000</TD><TD>120.0000 m</TD></TR>"), std::string::npos)
        << page;
    EXPECT_NE(page.find("<TR><TD>points</TD><TD>241</TD></TR>"), std::string::npos);
    EXPECT_NE(page.find("</body>\n</html>"), std::string::npos);
}

TEST_F(DemoTest, LogHoldsOneLineAStep)
{
    const std::string log = testsupport::readFile(file("demo.log"));
    std::istringstream lines(log);
    std::string line, firstWords;
    while (std::getline(lines, line))
        firstWords += line.substr(0, line.find(':')) + " ";
    EXPECT_EQ(firstWords, "server download points dxf plot report log ");
    EXPECT_EQ(log.find('\r'), std::string::npos) << "LF only";
}

TEST(DemoCommandTest, UnknownUnitIsAUsageError)
{
    testsupport::TempDir out;
    const auto r = testsupport::tarntool("demo --out " + quote(out.str()) + " --unit Furlong");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tarntool: unknown unit 'Furlong'; valid units: Meter, Milimeter, Yard, Inch, Feet, "
                     "Feet and Inches, USSurveyFeet, USSurveyFeet and Inch\n");
    EXPECT_TRUE(std::filesystem::is_empty(out.path())) << "nothing written";
}

} // namespace
