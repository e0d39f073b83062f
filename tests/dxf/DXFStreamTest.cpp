/*
 * Drives the DXF stream functions, which share one process-wide state: the current stream and a
 * list of layers with their points. DXFStart writes the head, DXFAddLayer writes a table entry at
 * once and records the layer, and DXFAddDataToLayer only stores points. DXFBeginData then ends the
 * table and writes the entities of the stored layers, and DXFEnde writes the end of the file.
 * DXFClose lets go of the stream but keeps the layers, while DXFDestroy drops both. The tests
 * compare the output with text put together by the dxftest helpers.
 */
#include <tarntools/dxf/DXFStream.h>
#include <tarntools/units/TarnUnits.h>

#include "dxf/DxfDrawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

using namespace dxftest;
using namespace tarntools;

namespace {

// The coordinates come first here so that label and mark can be left out. The braces follow the
// member order of TarnVec3dDxf, so a change of that order has to be made here too.
TarnVec3dDxf at(double x, double y, double z, const std::string& label = "", bool isPoint = false)
{
    return TarnVec3dDxf{label, isPoint, x, y, z};
}

// The table entry is named after the colour, "ML3" for colour 3, and not after the layer, whose
// name appears in the entities.
std::string streamLayerEntry(const std::string& colour)
{
    return layerEntry("ML" + colour, colour);
}

// A whole drawing of the stream functions: its table entries and entities.
std::string streamDrawing(const std::string& layerEntries, const std::string& entities)
{
    return kTableHead + layerEntries + kTableEnd + kEntitiesHead + entities + kFileEnd;
}

// The process-wide state starts and ends empty in every test.
class DXFStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { DXFDestroy(); }
    void TearDown() override
    {
        DXFDestroy();
        // A test may have set another metre precision, and units outlives the test object. Units
        // that were never set up are left alone.
        if (units.Units() > 0)
            units.Init(nullptr); // default precisions for the next test in this process
    }

    // The whole drawing of one layer holding the given point lists.
    std::string drawLayer(const char* name, int colour, const std::vector<std::vector<TarnVec3dDxf>>& lists)
    {
        std::ostringstream out;
        // EXPECT is used because the function returns a string, and ASSERT needs a void function.
        EXPECT_TRUE(DXFStart(&out));
        DXFAddLayer(name, colour);
        for (const auto& list : lists)
            EXPECT_TRUE(DXFAddDataToLayer(name, list));
        DXFBeginData();
        DXFEnde();
        // Ends the use of out, which is local to this helper, before the function returns.
        DXFClose();
        return out.str();
    }

    testsupport::TempDir dir;
};

} // namespace

// A labelled, unmarked point is written three times: as a vertex of the polyline, as a point and
// as a text. Polylines come before points and texts.
TEST_F(DXFStreamTest, TableEntriesAreNamedByColourAndEntitiesByLayer)
{
    EXPECT_EQ(drawLayer("Scan", 3, {{at(1, 2, 3, "S1")}}),
              streamDrawing(streamLayerEntry("3"), polylineHead("Scan", "3") +
                                                       vertex("Scan", "1.0000", "2.0000", "3.0000") + kSequenceEnd +
                                                       point("Scan", "0", "1.0000", "2.0000", "3.0000") +
                                                       text("Scan", "1.0000", "2.0000", "3.0000", "S1")));
}

// A point at the origin ends the polyline and starts the next, and is not written itself: 1,
// origin, 2, 3 gives one polyline with 1 and another with 2 and 3.
TEST_F(DXFStreamTest, PointsAtTheOriginSeparatePolylines)
{
    EXPECT_EQ(drawLayer("L", 2, {{at(1, 1, 1), at(0, 0, 0), at(2, 2, 2), at(3, 3, 3)}, {at(4, 4, 4), at(0, 0, 0)}}),
              streamDrawing(streamLayerEntry("2"),
                            polylineHead("L", "2") + vertex("L", "1.0000", "1.0000", "1.0000") + kSequenceEnd +
                                polylineHead("L", "2") + vertex("L", "2.0000", "2.0000", "2.0000") +
                                vertex("L", "3.0000", "3.0000", "3.0000") + kSequenceEnd +
                                // the list ends with the origin: the last polyline holds it alone
                                polylineHead("L", "2") + vertex("L", "4.0000", "4.0000", "4.0000") + kSequenceEnd +
                                polylineHead("L", "2") + vertex("L", "0.0000", "0.0000", "0.0000") + kSequenceEnd));
}

TEST_F(DXFStreamTest, TheOriginIsEveryCoordinateWithinATolerance)
{
    units.Init(nullptr);
    // With fewer than five decimals the values around the tolerance would be printed as zero and
    // could not be told apart.
    units.getMeterUnit().setPrecision(6);
    // The first point, at 0.000009, still counts as the origin and separates at once, which leaves
    // an empty polyline in front. A distance of exactly 0.00001 no longer counts, with either
    // sign, so the other two points are vertices.
    EXPECT_EQ(drawLayer("L", 2, {{at(0.000009, -0.000009, 0), at(0.00001, 0, 0), at(0, 0, -0.00001)}}),
              streamDrawing(streamLayerEntry("2"), polylineHead("L", "2") + kSequenceEnd + polylineHead("L", "2") +
                                                       vertex("L", "0.000010", "0.000000", "0.000000") +
                                                       vertex("L", "0.000000", "0.000000", "-0.000010") +
                                                       kSequenceEnd));
}

TEST_F(DXFStreamTest, ThePointAfterASeparatorIsWrittenOnce)
{
    std::ostringstream out;
    ASSERT_TRUE(DXFStart(&out));
    DXFAddLayer("L", 1);
    ASSERT_TRUE(DXFAddDataToLayer("L", {at(1, 1, 1, "A"), at(0, 0, 0), at(2, 2, 2, "B")}));
    DXFBeginData();
    // The separator has no label and gives neither point nor text. A and B each have one vertex,
    // and their points and texts follow after both polylines.
    const std::string entities = polylineHead("L", "1") + vertex("L", "1.0000", "1.0000", "1.0000") + kSequenceEnd +
                                 polylineHead("L", "1") + vertex("L", "2.0000", "2.0000", "2.0000") + kSequenceEnd +
                                 point("L", "0", "1.0000", "1.0000", "1.0000") +
                                 text("L", "1.0000", "1.0000", "1.0000", "A") +
                                 point("L", "0", "2.0000", "2.0000", "2.0000") +
                                 text("L", "2.0000", "2.0000", "2.0000", "B");
    EXPECT_EQ(out.str(), kTableHead + streamLayerEntry("1") + kTableEnd + kEntitiesHead + entities);

    // The stored list is left as it was: writing it again gives the same entities.
    out.str("");
    // The stream was emptied just before, so only this call shows: the end of the table again, but
    // neither head nor layer entry, which come from DXFStart and DXFAddLayer.
    DXFBeginData();
    EXPECT_EQ(out.str(), kTableEnd + kEntitiesHead + entities);
}

TEST_F(DXFStreamTest, MarkedPointsAreNoVerticesAndLabelsMakePoints)
{
    // The four points cover each mix of mark and label: marked only gives a point, labelled only
    // gives vertex, point and text, neither gives just a vertex, and both give point and text
    // without a vertex.
    EXPECT_EQ(drawLayer("L", 4, {{at(1, 0, 0, "", true), at(2, 0, 0, "two"), at(3, 0, 0), at(4, 0, 0, "four", true)}}),
              streamDrawing(streamLayerEntry("4"), polylineHead("L", "4") + vertex("L", "2.0000", "0.0000", "0.0000") +
                                                       vertex("L", "3.0000", "0.0000", "0.0000") + kSequenceEnd +
                                                       point("L", "0", "1.0000", "0.0000", "0.0000") +
                                                       point("L", "0", "2.0000", "0.0000", "0.0000") +
                                                       text("L", "2.0000", "0.0000", "0.0000", "two") +
                                                       point("L", "0", "4.0000", "0.0000", "0.0000") +
                                                       text("L", "4.0000", "0.0000", "0.0000", "four")));
}

// The precision reaches the vertices only. Points and texts keep four decimals, so the same
// 1.23456 appears as 1.23 in the polyline and as 1.2346 after it.
TEST_F(DXFStreamTest, VerticesFollowTheMetrePrecision)
{
    units.Init(nullptr);
    units.getMeterUnit().setPrecision(2);
    EXPECT_EQ(drawLayer("L", 1, {{at(1.23456, 2.5, 10.005, "x")}}),
              streamDrawing(streamLayerEntry("1"), polylineHead("L", "1") + vertex("L", "1.23", "2.50", "10.01") +
                                                       kSequenceEnd + point("L", "0", "1.2346", "2.5000", "10.0050") +
                                                       text("L", "1.2346", "2.5000", "10.0050", "x")));
}

TEST_F(DXFStreamTest, DataGoesToTheFirstLayerOfItsName)
{
    std::ostringstream out;
    ASSERT_TRUE(DXFStart(&out));
    // Both layers of this name get their table entry, but the data goes to the first, so the
    // polyline has colour 5. The second layer has no data and writes no entity.
    DXFAddLayer("Same", 5);
    DXFAddLayer("Same", 6);
    // A layer without a name is not recorded: no entry of colour 7 appears in the expected text.
    DXFAddLayer(nullptr, 7);
    EXPECT_TRUE(DXFAddDataToLayer("Same", {at(1, 1, 1)}));
    EXPECT_FALSE(DXFAddDataToLayer("Other", {at(2, 2, 2)}));
    EXPECT_FALSE(DXFAddDataToLayer("same", {at(2, 2, 2)}));
    EXPECT_FALSE(DXFAddDataToLayer(nullptr, {at(2, 2, 2)}));
    DXFBeginData();
    EXPECT_EQ(out.str(), kTableHead + streamLayerEntry("5") + streamLayerEntry("6") + kTableEnd + kEntitiesHead +
                             polylineHead("Same", "5") + vertex("Same", "1.0000", "1.0000", "1.0000") + kSequenceEnd);
}

TEST_F(DXFStreamTest, LineBreaksInNamesAndLabelsBecomeBlanksButRawTextStaysRaw)
{
    std::ostringstream out;
    ASSERT_TRUE(DXFStart(&out));
    DXFAddLayer("a\r\nb", 1);
    // The layer is found by the name as it was given; the breaks are replaced on writing. CR and
    // LF become one blank each, so "a\r\nb" is written with two. The only point is marked, which
    // leaves an empty polyline.
    ASSERT_TRUE(DXFAddDataToLayer("a\r\nb", {at(1, 1, 1, "x\ny", true)}));
    DXFBeginData();
    // The percent sign shows that the text is not used as a format string. In a caller's stream
    // the lone line feed also stays as it is.
    DXFAdd("999\n100% raw\r\n");
    TarnVec3dDxf ignored = at(5, 5, 5, "ignored");
    // This overload writes nothing, as the expected text ends with the raw lines before it.
    DXFAdd(ignored, 3, "a\r\nb");
    EXPECT_EQ(out.str(), kTableHead + streamLayerEntry("1") + kTableEnd + kEntitiesHead + polylineHead("a  b", "1") +
                             kSequenceEnd + point("a  b", "0", "1.0000", "1.0000", "1.0000") +
                             text("a  b", "1.0000", "1.0000", "1.0000", "x y") + "999\n100% raw\r\n");
}

TEST_F(DXFStreamTest, RawTextInTheFileItOpenedEndsItsLinesWithCrLf)
{
    struct Case {
        const char* raw;
        const char* written;
    };
    // A line feed without a CR gets one and an existing CR LF is not doubled. A CR alone stays,
    // and no line end is added to a last line that has none.
    const Case cases[] = {
        {"999\n100% raw\n", "999\r\n100% raw\r\n"},
        {"999\r\nkept\r\n", "999\r\nkept\r\n"},
        {"\n\nno end", "\r\n\r\nno end"},
        {"lone\rCR\n", "lone\rCR\r\n"},
        {"", ""},
    };
    const std::string path = dir / "raw.dxf";
    for (const Case& c : cases) {
        // Each case starts the same path afresh, so the file holds the head and the text of this
        // case only.
        ASSERT_TRUE(DXFStart(path.c_str()));
        DXFAdd(c.raw);
        DXFClose();
        EXPECT_EQ(testsupport::readFile(path), kTableHead + c.written) << c.raw;
    }
}

// Every stream function on a thread whose whole stack is 64 KiB writes what
// it writes on the main thread.
TEST_F(DXFStreamTest, WritesOnAThreadWithASmallStack)
{
    // Uses no assertions and returns its outcome instead, so the same code can run on the small
    // thread while the checks stay in the test body.
    const auto draw = [](const std::string& path) {
        const bool started = DXFStart(path.c_str());
        DXFAddLayer("Scan", 3);
        const std::vector<TarnVec3dDxf> points = {at(1, 1, 1, "a"), at(0, 0, 0), at(2, 2, 2, "", true), at(3, 3, 3)};
        const bool added = DXFAddDataToLayer("Scan", points);
        DXFBeginData();
        DXFAdd("999\nraw\n");
        DXFEnde();
        DXFClose();
        // Empties the layer list, otherwise the second run would find the layer and points of the
        // first and write them as well.
        DXFDestroy();
        return started && added;
    };
    const std::string small = dir / "small-stack.dxf", main = dir / "main.dxf";
    bool drawn = false;
    ASSERT_TRUE(testsupport::runWithStackSize(64 * 1024, [&] { drawn = draw(small); }));
    EXPECT_TRUE(drawn);
    ASSERT_TRUE(draw(main));
    const std::string file = testsupport::readFile(small);
    EXPECT_EQ(file, testsupport::readFile(main));
    // Two equally wrong files would also be equal, so head, last vertex and end are looked for as
    // well.
    EXPECT_EQ(file.substr(0, kTableHead.size()), kTableHead);
    EXPECT_NE(file.find(vertex("Scan", "3.0000", "3.0000", "3.0000")), std::string::npos);
    EXPECT_NE(file.find("999\r\nraw\r\n" + kFileEnd), std::string::npos);
}

TEST_F(DXFStreamTest, WithoutAStreamNothingHappens)
{
    // The cast chooses the overload for streams, because a bare nullptr would fit the one for
    // paths too.
    EXPECT_FALSE(DXFStart(static_cast<std::ostream*>(nullptr)));
    EXPECT_FALSE(DXFStart((dir / "missing/drawing.dxf").c_str()));
    DXFAddLayer("L", 1);
    EXPECT_FALSE(DXFAddDataToLayer("L", {at(1, 1, 1)})) << "no layer was recorded without a stream";
    DXFBeginData();
    DXFAdd("text");
    DXFEnde();
    DXFClose();
    // The failed start must not have created the missing folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    std::ostringstream out;
    ASSERT_TRUE(DXFStart(&out));
    DXFEnde();
    EXPECT_EQ(out.str(), kTableHead + kFileEnd) << "nothing of the calls before reached the new stream";
}

TEST_F(DXFStreamTest, TheLayerListSurvivesCloseUntilDestroy)
{
    const std::string first = dir / "first.dxf", second = dir / "second.dxf", third = dir / "third.dxf";
    ASSERT_TRUE(DXFStart(first.c_str()));
    DXFAddLayer("Scan", 3);
    ASSERT_TRUE(DXFAddDataToLayer("Scan", {at(1, 2, 3)}));
    DXFBeginData();
    DXFEnde();
    DXFClose();
    const std::string entities = polylineHead("Scan", "3") + vertex("Scan", "1.0000", "2.0000", "3.0000") +
                                 kSequenceEnd;
    EXPECT_EQ(testsupport::readFile(first), streamDrawing(streamLayerEntry("3"), entities));

    // The layer is not added again here. Its points are still stored and give entities, but the
    // table stays empty because an entry is written only by DXFAddLayer itself.
    ASSERT_TRUE(DXFStart(second.c_str()));
    DXFBeginData();
    DXFEnde();
    DXFClose();
    EXPECT_EQ(testsupport::readFile(second), streamDrawing("", entities)) << "data again, table entry not";

    // Now the stored points are gone too, and the third file holds nothing but its fixed parts.
    DXFDestroy();
    ASSERT_TRUE(DXFStart(third.c_str()));
    DXFBeginData();
    DXFEnde();
    DXFClose();
    EXPECT_EQ(testsupport::readFile(third), streamDrawing("", ""));
}

TEST_F(DXFStreamTest, TheCallersStreamIsNeverClosed)
{
    const std::string path = dir / "caller.dxf";
    // Opened as binary so that the CR LF pairs reach the file unchanged on Windows as well.
    std::ofstream file(path, std::ios::binary);
    ASSERT_TRUE(DXFStart(&file));
    DXFClose();
    ASSERT_TRUE(file.is_open());
    file << "between\r\n";
    // The same stream can be started again after a close and gets a second head. DXFDestroy then
    // has to leave it open just as DXFClose did.
    ASSERT_TRUE(DXFStart(&file));
    DXFDestroy();
    ASSERT_TRUE(file.is_open());
    file << "after\r\n";
    file.close();
    EXPECT_EQ(testsupport::readFile(path), kTableHead + "between\r\n" + kTableHead + "after\r\n");
}

TEST_F(DXFStreamTest, StartingByPathClosesTheFileItOpenedBefore)
{
    const std::string first = dir / "first.dxf", second = dir / "second.dxf";
    ASSERT_TRUE(DXFStart(first.c_str()));
    DXFAdd("first\r\n");
    std::ostringstream caller;
    // Changing to a caller's stream has to close the file opened by path, otherwise its text could
    // still sit in a buffer when the file is read next.
    ASSERT_TRUE(DXFStart(&caller));
    EXPECT_EQ(testsupport::readFile(first), kTableHead + "first\r\n") << "written out when it was replaced";
    ASSERT_TRUE(DXFStart(second.c_str()));
    DXFAdd("second\r\n");
    DXFDestroy();
    EXPECT_EQ(testsupport::readFile(second), kTableHead + "second\r\n");
    // The caller's stream got its head only, since "second" was written after the change to the
    // other file.
    EXPECT_EQ(caller.str(), kTableHead);
}
