/*
 * Compares the drawings DxfFileWriter produces with texts assembled from the helpers in
 * DxfDrawing.h. Most tests pass a lambda to the fixture's write(), which opens a writer on a file
 * in a temporary folder, lets the lambda add layers and entities, destroys the writer and returns
 * the file's text. The tests on small stacks, failed creation and moves build their writers
 * themselves, because there the writer's own lifetime or thread is what matters. The unit set, the
 * code page and the C locale belong to the whole process, so whatever a test changes there has to
 * be put back before the next one runs.
 */
#include <tarntools/core/TarnConvert.h>
#include <tarntools/dxf/DxfFileWriter.h>
#include <tarntools/units/TarnUnits.h>

#include "dxf/DxfDrawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

using namespace dxftest;
using tarntools::DxfFace;
using tarntools::DxfFileWriter;
using tarntools::TarnVec3dDxf;
using testsupport::printed;

static_assert(!std::is_copy_constructible_v<DxfFileWriter> && !std::is_copy_assignable_v<DxfFileWriter>,
              "two writers must never hold one file");

namespace {

// The label defaults to empty, which the entity calls take as no label: a point made without one
// gets its POINT but no TEXT.
TarnVec3dDxf at(double x, double y, double z, const std::string& label = "")
{
    return TarnVec3dDxf{label, false, x, y, z};
}

std::wstring wide(const std::string& path)
{
    std::wstring w;
    tarnsdll::TarnConvert::CP_to_UTF16(path.c_str(), w);
    return w;
}

// Owns the temporary folder and the drawing's path, and resets the unit precisions between tests.
class DxfFileWriterTest : public ::testing::Test
{
protected:
    // Init runs only on a unit set that is already initialised. Calling it unconditionally would
    // initialise the set after the first test, and AnUninitialisedUnitSetGivesTheFallbackPrecision
    // could then never run in a shared process.
    void TearDown() override
    {
        if (units.Units() > 0)
            units.Init(nullptr); // default precisions for the next test in this process
    }

    // The file of a writer that `fill` was given, after the writer is gone.
    std::string write(const std::function<void(DxfFileWriter&)>& fill)
    {
        {
            // Starts as false so that a constructor that forgets to report success is noticed.
            bool ok = false;
            DxfFileWriter writer(wide(path), ok);
            EXPECT_TRUE(ok);
            EXPECT_TRUE(writer.isOk());
            fill(writer);
            EXPECT_TRUE(std::filesystem::exists(path)) << "the file is created at construction";
        }
        // Read only after the inner block has destroyed the writer. Entities come out grouped by
        // layer and kind whatever the order of the calls, so the text is final only once no more
        // can be added.
        return testsupport::readFile(path);
    }

    // Must stay declared before path: members are initialised in the order of declaration, and
    // path is built from dir.
    testsupport::TempDir dir;
    const std::string path = dir / "drawing.dxf";
};

} // namespace

// The frame is spelled out here instead of coming from drawing(), so a mistake in the shared
// constants shows up in this test. The 2 after group 70 is fixed: it is the same here with no
// layer as in the tests with one, four or six.
TEST_F(DxfFileWriterTest, EmptyWriterWritesTheFrameOnly)
{
    EXPECT_EQ(write([](DxfFileWriter&) {}),
              lines({"0", "SECTION", "2", "TABLES",  "0", "TABLE",    "2", "LAYER",  "70", "2",  "0", "ENDTAB",
                     "0", "ENDSEC",  "0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0",  "EOF"}));
}

// Names and labels come in the process's code page and are written in code
// page 1252, which readers take for a drawing that names none: unchanged when
// the process's code page is 1252; a character 1252 lacks as \U+XXXX.
TEST_F(DxfFileWriterTest, TextIsWrittenInCodePage1252)
{
    // The literals are split after some escapes because a hex escape takes in every hex digit that
    // follows, and 'e' and 'b' are such digits. In the second case the UTF-8 bytes E2 82 AC are
    // the euro sign U+20AC, which code page 1252 stores as the single byte 80. In the fourth,
    // U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits
    // 0x200 give DE00.
    const struct {
        const char* codePage;
        const char* given;
        const char* written;
    } cases[] = {
        {"CP1252",
         "Gr\xF6\xDF"
         "e \x80\x9F",
         "Gr\xF6\xDF"
         "e \x80\x9F"},
        {"UTF-8",
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC\xC5\xB8",
         "Gr\xF6\xDF"
         "e \x80\x9F"},
        {"UTF-8", "\xCE\xA9 \xE4\xB8\xAD", "\\U+03A9 \\U+4E2D"},
        // Beyond the Basic Multilingual Plane: one escape per UTF-16 unit.
        {"UTF-8", "\xF0\x9F\x98\x80", "\\U+D83D\\U+DE00"},
        // Bytes the code page cannot decode.
        {"UTF-8",
         "a\xFF"
         "b",
         "a\\U+FFFD"
         "b"},
    };
    // The code page is put back right after each file is written and before the comparison, so
    // neither the expectations nor later tests run under a case's code page.
    const std::string saved = tarnsdll::TarnConvert::CodePage();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.written);
        ASSERT_TRUE(tarnsdll::TarnConvert::SetCodePage(c.codePage));
        const std::string file = write([&c](DxfFileWriter& w) {
            w.addLayer(c.given, 2);
            w.addPointWithTextLabelToLayer(at(1, 2, 3, c.given), c.given);
        });
        ASSERT_TRUE(tarnsdll::TarnConvert::SetCodePage(saved.c_str()));
        // The blank is a forbidden character of layer names.
        std::string layer = c.written;
        // Only blanks are replaced here: the backslash of an escape such as \U+03A9 stays in the
        // layer name, although a backslash given by the caller becomes an underscore. Forbidden
        // characters therefore have to be replaced before the escapes are made, not after.
        std::replace(layer.begin(), layer.end(), ' ', '_');
        EXPECT_EQ(file, drawing(layerEntry(layer, "2"), point(layer, "2", "1.0000", "2.0000", "3.0000") +
                                                            text(layer, "1.0000", "2.0000", "3.0000", c.written)));
    }
}

// Each of the thirteen forbidden characters becomes one underscore, so the name keeps its length.
// Colours from 1 to 255 are kept, and anything outside becomes 1 rather than the nearest bound: 0,
// 256 and -3 all give 1. An empty name is still a layer, and names that differ only in case are
// separate layers.
TEST_F(DxfFileWriterTest, LayerNamesLoseForbiddenCharactersAndColoursStayInRange)
{
    const std::string file = write([](DxfFileWriter& w) {
        w.addLayer("my layer:1", 0);
        w.addLayer("<>/\\\":;?*|=' ", 256);
        w.addLayer("Keep-Case.ok", 255);
        w.addLayer("", -3);
        w.addLayer("abc", 7);
        w.addLayer("ABC", 8);
    });
    EXPECT_EQ(file, drawing(layerEntry("my_layer_1", "1") + layerEntry("_____________", "1") +
                                layerEntry("Keep-Case.ok", "255") + layerEntry("", "1") + layerEntry("abc", "7") +
                                layerEntry("ABC", "8"),
                            ""));
}

// The calls are made in a mixed order on purpose. Within a layer the file holds points, then
// polylines, then texts, then faces, and each kind keeps the order in which it was added, so label
// T comes before P1. The two entities with an empty label add no TEXT.
TEST_F(DxfFileWriterTest, EntitiesAreGroupedPerLayerAndKind)
{
    const std::string file = write([](DxfFileWriter& w) {
        w.addLayer("L", 5);
        w.addFaceToLayer({at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)}, "L");
        w.addTextLabelToLayer(at(4, 4, 4, "T"), "L");
        w.addPointToPolygonalLine(at(3, 3, 3), "L");
        w.addPointWithTextLabelToLayer(at(1, 2, 3, "P1"), "L");
        w.addPointWithTextLabelToLayer(at(5, 6, 7), "L");
        w.addTextLabelToLayer(at(8, 8, 8), "L");
    });
    // The last digit of a group code numbers the corner and the first tells x, y or z, so 12, 22
    // and 32 are the third corner. A face is written with four corners, and 13, 23 and 33 repeat
    // the third.
    const std::string faceCorners = lines({"10", "0.000000", "20", "0.000000", "30", "0.000000", "11", "1.000000",
                                           "21", "0.000000", "31", "0.000000", "12", "0.000000", "22", "1.000000",
                                           "32", "0.000000", "13", "0.000000", "23", "1.000000", "33", "0.000000"});
    EXPECT_EQ(file,
              drawing(layerEntry("L", "5"),
                      point("L", "5", "1.0000", "2.0000", "3.0000") + point("L", "5", "5.0000", "6.0000", "7.0000") +
                          polylineHead("L", "5") + vertex("L", "3.0000", "3.0000", "3.0000") + kSequenceEnd +
                          text("L", "4.0000", "4.0000", "4.0000", "T") + text("L", "1.0000", "2.0000", "3.0000", "P1") +
                          lines({"0", "3DFACE", "8", "L"}) + faceCorners));
}

// Six decimals round 0.1234567 to 0.123457 and 1e-7 to 0.000000, while negative zero keeps its
// sign. Layer F was never added, so the call creates it with colour 1.
TEST_F(DxfFileWriterTest, FacesRepeatTheThirdCornerWithSixDecimals)
{
    const std::string file = write([](DxfFileWriter& w) {
        w.addFacesToLayer({{at(1.5, -2.25, 1234567.125), at(0.1234567, 1e-7, -0.0), at(7, 8, 9)}}, "F");
    });
    EXPECT_EQ(file, drawing(layerEntry("F", "1"),
                            lines({"0",  "3DFACE",         "8",  "F",        "10", "1.500000", "20", "-2.250000",
                                   "30", "1234567.125000", "11", "0.123457", "21", "0.000000", "31", "-0.000000",
                                   "12", "7.000000",       "22", "8.000000", "32", "9.000000", "13", "7.000000",
                                   "23", "8.000000",       "33", "9.000000"})));
}

TEST_F(DxfFileWriterTest, PolylineVerticesFollowTheMetrePrecision)
{
    // Init has to come before setPrecision, since it resets the precisions to their defaults.
    units.Init(nullptr);
    units.getMeterUnit().setPrecision(2);
    const std::string file = write([](DxfFileWriter& w) {
        w.addPointWithTextLabelToLayer(at(1.23456, 2.5, -3.33333, "A"), "M");
        w.addPolygonalLineToLayer({at(1.23456, 2.5, -3.33333), at(10.005, 0.125, 7)}, "M");
    });
    // Only the polyline vertices follow the precision of 2; points and texts keep four decimals.
    // The double nearest 10.005 lies slightly above it and rounds up to 10.01, whereas 0.125 is an
    // exact tie and goes to the even digit, 0.12.
    EXPECT_EQ(file, drawing(layerEntry("M", "1"), point("M", "1", "1.2346", "2.5000", "-3.3333") +
                                                      polylineHead("M", "1") + vertex("M", "1.23", "2.50", "-3.33") +
                                                      vertex("M", "10.01", "0.12", "7.00") + kSequenceEnd +
                                                      text("M", "1.2346", "2.5000", "-3.3333", "A")));
}

// Without an initialised unit set the vertices get four decimals, so 1.23456 becomes 1.2346.
TEST_F(DxfFileWriterTest, AnUninitialisedUnitSetGivesTheFallbackPrecision)
{
    if (units.Units() != 0)
        GTEST_SKIP() << "an earlier test of this process initialised the unit set (ctest runs each test alone)";
    const std::string file = write([](DxfFileWriter& w) { w.addPointToPolygonalLine(at(1.23456, 0, 0), "M"); });
    EXPECT_EQ(file, drawing(layerEntry("M", "1"),
                            polylineHead("M", "1") + vertex("M", "1.2346", "0.0000", "0.0000") + kSequenceEnd));
}

// A single point joins the layer's latest polyline and starts one if there is none. An empty list
// always starts another polyline, which is written as a head and a SEQEND even if it stays empty.
// The calls therefore give three polylines with 2, 0 and 1 vertices.
TEST_F(DxfFileWriterTest, PolylinesStartEmptyOrOnTheFirstPoint)
{
    const std::string file = write([](DxfFileWriter& w) {
        w.addPointToPolygonalLine(at(1, 1, 1), "P");
        w.addPointToPolygonalLine(at(2, 2, 2), "P");
        w.addPolygonalLineToLayer({}, "P");
        w.addPolygonalLineToLayer({}, "P");
        w.addPointToPolygonalLine(at(3, 3, 3), "P");
    });
    EXPECT_EQ(file, drawing(layerEntry("P", "1"), polylineHead("P", "1") + vertex("P", "1.0000", "1.0000", "1.0000") +
                                                      vertex("P", "2.0000", "2.0000", "2.0000") + kSequenceEnd +
                                                      polylineHead("P", "1") + kSequenceEnd + polylineHead("P", "1") +
                                                      vertex("P", "3.0000", "3.0000", "3.0000") + kSequenceEnd));
}

// The name passed to an entity call is compared after its forbidden characters are replaced, so
// A_B finds the layer added as "A B". Of the two layers named Scan the later one, colour 4, takes
// the points, while the earlier one stays in the table without entities. The name scan differs in
// case and becomes a new layer at the end. A null layer name drops the points and creates nothing,
// so 5 and 6 appear nowhere.
TEST_F(DxfFileWriterTest, LayersAreFoundNewestFirstOrCreatedAfterTheOthers)
{
    const std::string file = write([](DxfFileWriter& w) {
        w.addLayer("A B", 2);
        w.addLayer("Scan", 3);
        w.addLayer("Scan", 4);
        w.addPointToLayer(at(1, 0, 0), "A_B");
        w.addPointsToLayer({at(2, 0, 0), at(3, 0, 0)}, "Scan");
        w.addPointToLayer(at(4, 0, 0), "scan");
        w.addPointToLayer(at(5, 0, 0), nullptr);
        w.addPointsWithTextLabelsToLayer({at(6, 0, 0, "six")}, nullptr);
    });
    EXPECT_EQ(
        file,
        drawing(layerEntry("A_B", "2") + layerEntry("Scan", "3") + layerEntry("Scan", "4") + layerEntry("scan", "1"),
                point("A_B", "2", "1.0000", "0.0000", "0.0000") + point("Scan", "4", "2.0000", "0.0000", "0.0000") +
                    point("Scan", "4", "3.0000", "0.0000", "0.0000") +
                    point("scan", "1", "4.0000", "0.0000", "0.0000")));
}

// In a drawing each code and each value takes one line, so a raw line break inside a value would
// shift every pair after it. Each break character is replaced separately: CR LF gives two
// underscores, and both spellings of the name reach the same layer. The label of 140001 characters
// must come out whole, not cut to some buffer size.
TEST_F(DxfFileWriterTest, LineBreaksBecomeUnderscoresInLayerNamesAndBlanksInLabels)
{
    const std::string file = write([](DxfFileWriter& w) {
        w.addLayer("two\r\nlines", 9);
        w.addPointsWithTextLabelsToLayer({at(1, 1, 1, "a\nb"), at(2, 2, 2, "c\rd")}, "two\r\nlines");
        w.addTextLabelToLayer(at(3, 3, 3, std::string(70000, 'x') + "\n" + std::string(70000, 'y')), "two__lines");
        w.addPointToLayer(at(4, 4, 4), "lf\nonly");
    });
    EXPECT_EQ(file, drawing(layerEntry("two__lines", "9") + layerEntry("lf_only", "1"),
                            point("two__lines", "9", "1.0000", "1.0000", "1.0000") +
                                point("two__lines", "9", "2.0000", "2.0000", "2.0000") +
                                text("two__lines", "1.0000", "1.0000", "1.0000", "a b") +
                                text("two__lines", "2.0000", "2.0000", "2.0000", "c d") +
                                text("two__lines", "3.0000", "3.0000", "3.0000",
                                     std::string(70000, 'x') + " " + std::string(70000, 'y')) +
                                point("lf_only", "1", "4.0000", "4.0000", "4.0000")));
}

// Every writing call on a thread whose whole stack is 64 KiB.
TEST_F(DxfFileWriterTest, WritesOnAThreadWithASmallStack)
{
    std::string onSmallStack;
    // The same calls run once on the small stack and once through write() on the test's own
    // thread, and both files must be equal.
    const auto fill = [](DxfFileWriter& w) {
        w.addLayer("L", 2);
        w.addPointWithTextLabelToLayer(at(1, 2, 3, "p"), "L");
        w.addPolygonalLineToLayer({at(1, 1, 1), at(2, 2, 2)}, "L");
        w.addFaceToLayer({at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)}, "L");
    };
    ASSERT_TRUE(testsupport::runWithStackSize(64 * 1024, [&] {
        {
            bool ok = false;
            DxfFileWriter writer(wide(path), ok);
            fill(writer);
        }
        onSmallStack = testsupport::readFile(path);
    }));
    EXPECT_EQ(onSmallStack, write(fill));
    // Two empty files would be equal too, so this makes sure that the calls got as far as the last
    // kind of entity.
    EXPECT_NE(onSmallStack.find("3DFACE"), std::string::npos);
}

// The numbers must be printf's to the last digit; snprintf is the reference.
TEST_F(DxfFileWriterTest, NumbersAreWrittenAsPrintfWritesThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Holds exact ties (2.5 at precision 0, 0.125 at precision 2), negative values that round to
    // zero, the smallest denormal, very large numbers, infinities and NaN.
    const std::vector<double> values = {0.00005, 0.00015,   2.5,     0.125, -0.0, -0.00004, 1e300,       -123456.78905,
                                        5e-324,  0.1 + 0.2, 9.99995, 1e22,  inf,  -inf,     std::nan("")};
    // At 1100 decimals 1e300 takes 301 digits, a point and 1100 more digits, 1402 characters in
    // all, which a small fixed buffer could not hold. A negative precision counts as omitted for
    // printf, so -1 means six decimals.
    const int precisions[] = {0, 2, 10, 17, 1100, -1};
    for (int precision : precisions) {
        units.Init(nullptr);
        units.getMeterUnit().setPrecision(precision);
        const std::string file = write([&](DxfFileWriter& w) {
            for (double v : values) {
                w.addPointToLayer(at(v, v, v), "N");
                w.addPointToPolygonalLine(at(v, v, v), "N");
                w.addFaceToLayer({at(v, v, v), at(v, v, v), at(v, v, v)}, "N");
            }
        });
        std::string points, vertices, faces;
        for (double v : values) {
            // The face format is %4f, a minimum width of four with the default six decimals, not
            // four decimals. The width shows only in short results: positive infinity is written
            // as " inf" with a leading blank.
            const std::string p = printed("%.4f", v), q = printed("%.*f", precision, v), f = printed("%4f", v);
            points += point("N", "1", p, p, p);
            vertices += vertex("N", q, q, q);
            faces += lines({"0",  "3DFACE", "8",  "N", "10", f, "20", f, "30", f, "11", f, "21", f,
                            "31", f,        "12", f,   "22", f, "32", f, "13", f, "23", f, "33", f});
        }
        EXPECT_EQ(file,
                  drawing(layerEntry("N", "1"), points + polylineHead("N", "1") + vertices + kSequenceEnd + faces))
            << "precision " << precision;
    }
}

// A writer without a file accepts every call and does nothing, even when it is destroyed, and it
// does not create the missing folder. Here ok starts as true so that the constructor has to clear
// it.
TEST_F(DxfFileWriterTest, AFileThatCannotBeCreatedLeavesAnInertWriter)
{
    const std::string missing = dir / "no-such-folder/drawing.dxf";
    {
        bool ok = true;
        DxfFileWriter writer(wide(missing), ok);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(writer.isOk());
        writer.addLayer("L", 2);
        writer.addPointToLayer(at(1, 1, 1), "L");
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
}

TEST_F(DxfFileWriterTest, MovingHandsTheDrawingAndTheFileOn)
{
    const std::string second = dir / "second.dxf";
    {
        bool ok = false;
        DxfFileWriter first(wide(path), ok);
        first.addPointToLayer(at(1, 1, 1), "First");
        DxfFileWriter moved(std::move(first));
        EXPECT_FALSE(first.isOk());
        // A writer that was moved from ignores further calls: layer Lost must appear in neither
        // file.
        first.addPointToLayer(at(9, 9, 9), "Lost");
        moved.addPointToLayer(at(2, 2, 2), "First");

        DxfFileWriter other(wide(second), ok);
        other.addPointToLayer(at(3, 3, 3), "Other");
        other = std::move(moved);
        EXPECT_TRUE(other.isOk());
        EXPECT_FALSE(moved.isOk());
        // Read while other is still alive, so the replaced drawing must have been completed by the
        // assignment itself and not by a destructor.
        EXPECT_EQ(testsupport::readFile(second),
                  drawing(layerEntry("Other", "1"), point("Other", "1", "3.0000", "3.0000", "3.0000")))
            << "assignment finishes the drawing it replaces";
        other.addPointToLayer(at(4, 4, 4), "First");
    }
    // At the end of the block other is destroyed first, then moved and first. The two emptied
    // writers go after the drawing is written and must not touch its file. All three points share
    // one layer, which shows that the layers move along with the file.
    EXPECT_EQ(testsupport::readFile(path),
              drawing(layerEntry("First", "1"), point("First", "1", "1.0000", "1.0000", "1.0000") +
                                                    point("First", "1", "2.0000", "2.0000", "2.0000") +
                                                    point("First", "1", "4.0000", "4.0000", "4.0000")));
}

// An application that sets a locale with a decimal comma still gets a readable drawing.
TEST_F(DxfFileWriterTest, NumbersIgnoreTheLocale)
{
    if (std::setlocale(LC_ALL, testsupport::kGermanLocale) == nullptr)
        GTEST_SKIP() << "the locale " << testsupport::kGermanLocale << " is not installed";
    // Checks the premise first: if printf wrote no comma under this locale, the rest of the test
    // would prove nothing.
    char comma[16];
    std::snprintf(comma, sizeof comma, "%.1f", 1.5);
    EXPECT_STREQ(comma, "1,5") << "the locale writes decimal commas";
    const std::string file = write([](DxfFileWriter& w) {
        w.addPointToLayer(at(1.5, 0, 0), "L");
        w.addFaceToLayer({at(1.5, 0, 0), at(0, 0, 0), at(0, 0, 0)}, "L");
    });
    // Restored before the checks, because the locale holds for the whole process.
    std::setlocale(LC_ALL, "C");
    EXPECT_NE(file.find("10\r\n1.5000\r\n"), std::string::npos);
    EXPECT_NE(file.find("10\r\n1.500000\r\n"), std::string::npos);
    EXPECT_EQ(file.find(','), std::string::npos);
}
