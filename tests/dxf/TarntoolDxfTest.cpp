/*
 * Runs the tarntool program's dxf command on small point files and checks its exit code, its
 * output and the drawing it leaves. The fixture's dxf() writes the points to a file in a temporary
 * folder and runs the command on it; the test then reads the drawing back and compares it with
 * texts built from DxfDrawing.h. Failures exit with 1 and bad usage with 2, and neither may leave
 * a new drawing behind. One test also has the drawing read by ezdxf and ogrinfo, to see what other
 * programs make of its text.
 */
#include "dxf/DxfDrawing.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

using namespace dxftest;
using testsupport::quote;

namespace {

// Keeps input and output in one temporary folder, which has to be declared before the two paths
// built from it.
class TarntoolDxfTest : public ::testing::Test
{
protected:
    // The options are appended as they stand, so a test quotes them itself where needed. An output
    // file that already exists is not removed, which the tests on old drawings and on quiet runs
    // have to take into account.
    testsupport::CommandResult dxf(const std::string& points, const std::string& options = "")
    {
        testsupport::writeFile(input, points);
        return testsupport::tarntool("dxf " + quote(input) + " " + quote(output) + " " + options);
    }

    testsupport::TempDir dir;
    const std::string input = dir / "points.txt";
    const std::string output = dir / "out.dxf";
};

// Four points that between them use blanks, commas, semicolons and tabs as separators, a CR LF
// ending, signs, an exponent and a comment after the data. Blanks around a semicolon do not make
// an extra field, so the third point is 7 8 9 with label P3. The last line reads as -15, 2 and
// 0.00005, which four decimals round to 0.0001. The empty line before it matters only with
// --polyline.
const char* const kScannerFile = "# exported by the scanner\n"
                                 "1 2 3 P1\n"
                                 "4,5,6\r\n"
                                 "  7;8;9 ; P3 # trailing comment\n"
                                 "\n"
                                 "\t-1.5e1\t+2\t0.00005\n";

} // namespace

TEST_F(TarntoolDxfTest, WritesPointsAndLabels)
{
    const auto r = dxf(kScannerFile, "--labels --layer 'Scan 1' --colour 4");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only P1 and P3 carry labels, so four points give two texts.
    EXPECT_EQ(r.out, "points: 4\npolylines: 0\nvertices: 0\nlabels: 2\n");
    EXPECT_EQ(testsupport::readFile(output),
              drawing(layerEntry("Scan_1", "4"), point("Scan_1", "4", "1.0000", "2.0000", "3.0000") +
                                                     point("Scan_1", "4", "4.0000", "5.0000", "6.0000") +
                                                     point("Scan_1", "4", "7.0000", "8.0000", "9.0000") +
                                                     point("Scan_1", "4", "-15.0000", "2.0000", "0.0001") +
                                                     text("Scan_1", "1.0000", "2.0000", "3.0000", "P1") +
                                                     text("Scan_1", "7.0000", "8.0000", "9.0000", "P3")));
    // No file under the output's name with .part added may be left after a successful run.
    EXPECT_FALSE(std::filesystem::exists(output + ".part"));
}

// The added text puts two more blank lines before the last point, and together they end only one
// polyline. The comment line at the top ends none. That leaves polylines of 3, 1 and 1 vertices,
// five in all. Without --labels the labels in the file are accepted but not written, and without
// --layer and --colour the layer is Points with colour 1.
TEST_F(TarntoolDxfTest, BlankLinesSeparatePolylines)
{
    const auto r = dxf(kScannerFile + std::string("\n\n10 10 10\n"), "--polyline");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "points: 0\npolylines: 3\nvertices: 5\nlabels: 0\n");
    EXPECT_EQ(testsupport::readFile(output),
              drawing(layerEntry("Points", "1"),
                      polylineHead("Points", "1") + vertex("Points", "1.0000", "2.0000", "3.0000") +
                          vertex("Points", "4.0000", "5.0000", "6.0000") +
                          vertex("Points", "7.0000", "8.0000", "9.0000") + kSequenceEnd + polylineHead("Points", "1") +
                          vertex("Points", "-15.0000", "2.0000", "0.0001") + kSequenceEnd +
                          polylineHead("Points", "1") + vertex("Points", "10.0000", "10.0000", "10.0000") +
                          kSequenceEnd));
}

// A vertex has no place for a label, so the label becomes a TEXT at the vertex's position, after
// the polyline. The unlabelled second vertex gets none.
TEST_F(TarntoolDxfTest, LabelledPolylineVerticesGetTexts)
{
    const auto r = dxf("1 1 1 A\n2 2 2\n", "--polyline --labels");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "points: 0\npolylines: 1\nvertices: 2\nlabels: 1\n");
    EXPECT_EQ(testsupport::readFile(output),
              drawing(layerEntry("Points", "1"), polylineHead("Points", "1") +
                                                     vertex("Points", "1.0000", "1.0000", "1.0000") +
                                                     vertex("Points", "2.0000", "2.0000", "2.0000") + kSequenceEnd +
                                                     text("Points", "1.0000", "1.0000", "1.0000", "A")));
}

TEST_F(TarntoolDxfTest, AMalformedLineStopsWithItsNumberAndLeavesNoDrawing)
{
    struct Case {
        const char* points;
        const char* message;
    };
    const Case cases[] = {
        {"1 2 3\n# note\n1 2 x\n", "line 3: 'x' is not a finite number"},
        {"1 2\n", "line 1: expected x y z and an optional label, found 2 fields"},
        {"\n1 2 3 a b\n", "line 2: expected x y z and an optional label, found 5 fields"},
        {"1 2 nan\n", "line 1: 'nan' is not a finite number"},
        {"1 2 1e999\n", "line 1: '1e999' is not a finite number"},
        {"1 2 3.5.1\n", "line 1: '3.5.1' is not a finite number"},
        // A point file can come from a server (the demo's): no control character reaches the terminal.
        {"1 2 \x1b[2J\xe2\x80\xae\n", "line 1: '\\x1b[2J\\xe2\\x80\\xae' is not a finite number"},
    };
    for (const Case& c : cases) {
        // An older drawing is put in place first: a run that fails must leave it as it was, so the
        // output may not be replaced before the whole input has been read.
        testsupport::writeFile(output, "the old drawing");
        const auto r = dxf(c.points);
        EXPECT_EQ(r.exitCode, 1) << c.points;
        EXPECT_EQ(r.err, std::string("tarntool: ") + c.message + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(testsupport::readFile(output), "the old drawing");
        EXPECT_FALSE(std::filesystem::exists(output + ".part"));
    }
}

TEST_F(TarntoolDxfTest, FailuresAndBadUsage)
{
    // This input is valid, so the cases that use it can fail only because of their output path.
    testsupport::writeFile(input, "1 2 3\n");
    // Each message names the real reason.
    std::filesystem::create_directory(dir / "folder");
    // The messages contain the temporary folder's path and so are built at run time. The operator
    // / binds more tightly than +, so each path is complete before it is joined to the text.
    const struct {
        std::string points;
        std::string out;
        std::string message;
    } failures[] = {
        {dir / "missing.txt", output, "cannot read " + dir / "missing.txt" + ": no such file"},
        {dir / "folder", output, "cannot read " + dir / "folder" + ": not a regular file"},
        {input, dir / "no-folder/out.dxf",
         "cannot create " + dir / "no-folder/out.dxf" + ": " + dir / "no-folder" + " does not exist"},
        {input, dir / "folder", "cannot create " + dir / "folder" + ": it is a folder"},
    };
    for (const auto& c : failures) {
        const auto r = testsupport::tarntool("dxf " + quote(c.points) + " " + quote(c.out));
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_EQ(r.err, "tarntool: " + c.message + "\n");
        EXPECT_EQ(r.out, "");
    }
    // None of the failed runs may have created the drawing or put anything into the folder given
    // as the output.
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));

    // The command refuses colours outside 1 to 255, whereas DxfFileWriter itself would quietly
    // write them as 1.
    for (const char* arguments : {"--colour 0", "--colour 256", "--colour red", "--bogus"}) {
        const auto r = testsupport::tarntool("dxf " + quote(input) + " " + quote(output) + " " + arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_FALSE(r.err.empty());
    }
    // Leaving out the output path is a usage error as well.
    EXPECT_EQ(testsupport::tarntool("dxf " + quote(input)).exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(TarntoolDxfTest, NamesBeyondTheAnsiCodePageReachTheFileSystem)
{
    // Greek and the euro sign: outside code page 1252 in part, so a Windows
    // build that handed the name on as ANSI would read or write another file.
    const std::string points = dir / "\xCE\xA9mega \xE2\x82\xAC.txt";
    const std::string drawingName = dir / "\xCE\x94\xCF\x84.dxf";
    testsupport::writeFile(points, "1 2 3\n");
    const auto r = testsupport::tarntool("dxf " + quote(points) + " " + quote(drawingName));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testsupport::readFile(drawingName),
              drawing(layerEntry("Points", "1"), point("Points", "1", "1.0000", "2.0000", "3.0000")));
    // The name is UTF-8, and u8path says so; a path made from a plain string would be read in the
    // platform's narrow encoding, and on Windows the check could look for another file.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(drawingName + ".part")));
}

// Labels and layer names are written in code page 1252, the one readers take
// for a drawing that names none; a character it lacks is written as AutoCAD's
// escape. ezdxf and GDAL's ogrinfo read the characters given.
TEST_F(TarntoolDxfTest, LabelsAndLayerNamesReachTheReadersAsTheCharactersGiven)
{
    // The third label is the euro sign followed by a Greek capital omega. Code page 1252 has the
    // first as byte 80 but lacks the second, so the drawing holds that byte and then \U+03A9. The
    // layer name and the second label are the same word, so one expected string serves for both.
    const auto r = dxf("1 2 3 \xC3\xBC"
                       "ber\n4 5 6 Gr\xC3\xB6\xC3\x9F"
                       "e\n7 8 9 \xE2\x82\xAC\xCE\xA9\n",
                       "--labels --layer " + quote("Gr\xC3\xB6\xC3\x9F"
                                                   "e"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string layer = "Gr\xF6\xDF"
                              "e";
    EXPECT_EQ(testsupport::readFile(output),
              drawing(layerEntry(layer, "1"), point(layer, "1", "1.0000", "2.0000", "3.0000") +
                                                  point(layer, "1", "4.0000", "5.0000", "6.0000") +
                                                  point(layer, "1", "7.0000", "8.0000", "9.0000") +
                                                  text(layer, "1.0000", "2.0000", "3.0000",
                                                       "\xFC"
                                                       "ber") +
                                                  text(layer, "4.0000", "5.0000", "6.0000", layer) +
                                                  text(layer, "7.0000", "8.0000", "9.0000", "\x80\\U+03A9")));

    // The script prints through ascii(), so the result does not depend on the encoding of the
    // output stream. It leaves out the layers 0 and Defpoints, which the drawing does not name
    // itself.
    const auto ezdxf = testsupport::run(
        "/usr/bin/python3 -c " +
        quote("import ezdxf,sys\n"
              "d=ezdxf.readfile(sys.argv[1])\n"
              "print(ascii(sorted(l.dxf.name for l in d.layers if l.dxf.name not in ('0', 'Defpoints'))))\n"
              "print(ascii([(e.dxf.layer, e.dxf.text) for e in d.modelspace().query('TEXT')]))\n") +
        " " + quote(output));
    ASSERT_EQ(ezdxf.exitCode, 0) << ezdxf.err;
    // ascii() doubles a backslash, so the last text is the euro sign followed by the seven
    // characters of the escape.
    EXPECT_EQ(ezdxf.out, "['Gr\\xf6\\xdfe']\n"
                         "[('Gr\\xf6\\xdfe', '\\xfcber'), ('Gr\\xf6\\xdfe', 'Gr\\xf6\\xdfe'), "
                         "('Gr\\xf6\\xdfe', '\\u20ac\\\\U+03A9')]\n");

    // Reached only after the ezdxf checks have passed. A missing ogrinfo fails the test in CI,
    // where a skip could go unnoticed, and skips the rest elsewhere.
    if (testsupport::run("command -v ogrinfo").exitCode != 0) {
        if (ftptest::inCI())
            FAIL() << "ogrinfo (gdal-bin) is missing";
        GTEST_SKIP() << "ogrinfo (gdal-bin) is missing";
    }
    const auto ogr = testsupport::run("ogrinfo -ro -al -q " + quote(output));
    ASSERT_EQ(ogr.exitCode, 0) << ogr.err;
    // ogrinfo prints UTF-8, so the words are looked up in that encoding and not as the bytes
    // stored in the drawing.
    for (const char* shown : {"Layer (String) = Gr\xC3\xB6\xC3\x9F"
                              "e\n",
                              "Text (String) = \xC3\xBC"
                              "ber\n",
                              "Text (String) = Gr\xC3\xB6\xC3\x9F"
                              "e\n"})
        EXPECT_NE(ogr.out.find(shown), std::string::npos) << shown << " in\n" << ogr.out;
}

TEST_F(TarntoolDxfTest, ALocaleWithDecimalCommasChangesNothing)
{
    if (!testsupport::germanLocaleExists())
        GTEST_SKIP() << "the locale " << testsupport::kGermanLocale << " is not installed";
    // The locale has to reach the child process through its environment, so the command line is
    // put together here instead of by dxf(). Both directions are tested: a parser that followed
    // the locale would stop at the point in 1.5, and a locale-bound formatter would write 1,5000.
    testsupport::writeFile(input, "1.5 2.25 -3.125\n");
    const auto r = testsupport::run("LC_ALL=" + std::string(testsupport::kGermanLocaleForTarntool) + " " +
                                    TARNTOOL_PATH + " dxf " + quote(input) + " " + quote(output));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testsupport::readFile(output),
              drawing(layerEntry("Points", "1"), point("Points", "1", "1.5000", "2.2500", "-3.1250")));
}

TEST_F(TarntoolDxfTest, QuietWritesTheDrawingAndPrintsNothing)
{
    for (const char* quiet : {"-q", "--quiet"}) {
        // Removed before each run, because otherwise the second option could pass on the drawing
        // left by the first.
        std::filesystem::remove(output);
        const auto r = dxf("1 2 3\n", quiet);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "") << quiet;
        EXPECT_EQ(r.err, "") << quiet;
        // EOF is the last value of a drawing, so finding it shows that the file was written to its
        // end.
        EXPECT_NE(testsupport::readFile(output).find("\r\nEOF\r\n"), std::string::npos) << quiet;
    }
}
