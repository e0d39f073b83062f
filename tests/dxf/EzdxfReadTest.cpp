// Larger drawings of both writers, opened by an independent reader: Debian's
// python3-ezdxf with its strict readfile.
#include <tarntools/core/TarnConvert.h>
#include <tarntools/dxf/DXFStream.h>
#include <tarntools/dxf/DxfFileWriter.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tarntools;
using testsupport::printed;

namespace {

const char* const kPython = "/usr/bin/python3";

// Shares the reader and a temporary folder between the tests of both writers. The stream functions
// take no handle and so keep their state between calls; DXFDestroy before and after each test
// keeps one drawing from leaking into the next.
class EzdxfReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Importing the module tests the interpreter and ezdxf at once: if either is missing, the
        // exit code is not 0.
        const bool present = testsupport::run(std::string(kPython) + " -c 'import ezdxf'").exitCode == 0;
        const char* ci = std::getenv("CI");
        // A missing reader fails the test where CI is "true", so the check cannot silently vanish
        // there; elsewhere it skips. Both macros return from SetUp, and the test body does not
        // run.
        if (!present && ci != nullptr && std::string(ci) == "true")
            FAIL() << "python3-ezdxf is missing under " << kPython;
        if (!present)
            GTEST_SKIP() << "python3-ezdxf is missing under " << kPython;
        DXFDestroy();
    }
    void TearDown() override { DXFDestroy(); }

    // What the reader saw, one sorted line per finding (see dxf_counts.py).
    std::vector<std::string> read(const std::string& drawing)
    {
        const testsupport::CommandResult r = testsupport::run(
            std::string(kPython) + " " + testsupport::quote(std::string(TEST_SOURCE_DIR) + "/dxf_counts.py") + " " +
            testsupport::quote(drawing));
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> found;
        std::size_t start = 0;
        // Cuts the output at each line feed, so "a\nb\n" gives "a" and "b"; text after the last
        // line feed would be dropped.
        for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
            found.push_back(r.out.substr(start, end - start));
        return found;
    }

    testsupport::TempDir dir;
};

// Takes its list by value and sorts the copy. The tests collect their expectations in building
// order, while the reader's lines come sorted, and the comparison is element by element.
std::vector<std::string> sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST_F(EzdxfReadTest, ReadsTheWritersDrawing)
{
    const std::string path = dir / "writer.dxf";
    // The counts follow from the loops below: 500 labelled and 100 plain points make 600 POINTs
    // but 500 TEXTs, and 3 lines of 200 vertices plus 50 single points make 650 VERTEXes. Lines is
    // never added explicitly, hence its colour 1.
    std::vector<std::string> expected = {"table Lines 1",    "table Mesh 200",  "table Scan 3",   "Lines POLYLINE 3",
                                         "Lines VERTEX 650", "Mesh 3DFACE 100", "Scan POINT 600", "Scan TEXT 500"};
    {
        std::wstring wide;
        bool ok = false;
        DxfFileWriter writer(tarnsdll::TarnConvert::CP_to_UTF16(path.c_str(), wide), ok);
        ASSERT_TRUE(ok);
        writer.addLayer("Scan", 3);
        writer.addLayer("Mesh", 200);
        std::vector<TarnVec3dDxf> labelled, plain;
        for (int i = 0; i < 500; ++i) {
            labelled.push_back({"P" + std::to_string(i), false, double(i), i * 0.5, 2.0});
            // %g keeps six significant digits, which is enough for these values, the longest being
            // 249.5.
            expected.push_back("text Scan P" + std::to_string(i) + printed(" %g %g %g", double(i), i * 0.5, 2.0));
        }
        for (int i = 0; i < 100; ++i)
            plain.push_back({"", false, -double(i), 0.25 * i, -1.0});
        writer.addPointsWithTextLabelsToLayer(labelled, "Scan");
        writer.addPointsToLayer(plain, "Scan");
        for (int k = 0; k < 3; ++k) {
            std::vector<TarnVec3dDxf> line;
            for (int i = 0; i < 200; ++i)
                line.push_back({"", false, double(i), double(k), i * 0.125});
            writer.addPolygonalLineToLayer(line, "Lines");
        }
        // These points extend the third polyline, so the count of POLYLINEs stays at 3.
        for (int i = 0; i < 50; ++i)
            writer.addPointToPolygonalLine({"", false, 300.0 + i, 0, 0}, "Lines");
        for (int i = 0; i < 100; ++i)
            writer.addFaceToLayer(
                {{"", false, double(i), 0, 0}, {"", false, i + 1.0, 0, 0}, {"", false, double(i), 1, 0}}, "Mesh");
    }
    EXPECT_EQ(read(path), sorted(expected));
}

TEST_F(EzdxfReadTest, ReadsTheStreamFunctionsDrawing)
{
    const std::string path = dir / "stream.dxf";
    // The table names its layers after their colours, ML3 and ML5, while the entities carry the
    // names Scan and Marks. Scan has 3 runs of 99 vertices, 297 in all, and 35 points: 30 labelled
    // ones and 5 with the flag set. Marks has flagged points alone, yet its polyline is counted,
    // with 0 vertices.
    std::vector<std::string> expected = {"table ML3 3",    "table ML5 5",  "Scan POLYLINE 3",  "Scan VERTEX 297",
                                         "Scan POINT 35",  "Scan TEXT 30", "Marks POLYLINE 1", "Marks VERTEX 0",
                                         "Marks POINT 10", "Marks TEXT 10"};
    std::vector<TarnVec3dDxf> scan;
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 99; ++j) {
            // With x starting at 1 and z fixed at 1, no scan point can equal the 0,0,0 entry that
            // separates the runs.
            TarnVec3dDxf p{"", false, k * 100.0 + j + 1, double(j), 1.0};
            if (j % 10 == 0) {
                p.label = "S" + std::to_string(k) + "_" + std::to_string(j);
                expected.push_back("text Scan " + p.label + printed(" %g %g %g", p.x, p.y, p.z));
            }
            scan.push_back(p);
        }
        // Separators go between the runs and not after the last: two of them give three polylines.
        if (k < 2)
            scan.push_back({"", false, 0, 0, 0});
    }
    // The flag makes these entries single points, so they add to the POINT count and not to the
    // vertices of the third run.
    for (int m = 0; m < 5; ++m)
        scan.push_back({"", true, 1000.0 + m, 0, 0});
    std::vector<TarnVec3dDxf> marks;
    for (int m = 0; m < 10; ++m) {
        marks.push_back({"M" + std::to_string(m), true, 5.0, double(m), 0.5});
        expected.push_back("text Marks M" + std::to_string(m) + printed(" %g %g %g", 5.0, double(m), 0.5));
    }

    // Layers and data are handed over before DXFBeginData, and the file is read only after
    // DXFClose.
    ASSERT_TRUE(DXFStart(path.c_str()));
    DXFAddLayer("Scan", 3);
    DXFAddLayer("Marks", 5);
    ASSERT_TRUE(DXFAddDataToLayer("Scan", scan));
    ASSERT_TRUE(DXFAddDataToLayer("Marks", marks));
    DXFBeginData();
    DXFEnde();
    DXFClose();
    EXPECT_EQ(read(path), sorted(expected));
}
