// tarntool demo, run into a temporary folder: every file it says it wrote is
// there and opens in an independent reader.
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>

namespace {

using testsupport::quote;

// Asks Debian's Python for what an independent reader makes of a file.
testsupport::CommandResult python(const std::string& script, const std::string& file)
{
    // The script goes to the interpreter as -c text, so the file arrives as sys.argv[1]. Both are
    // quoted for the shell, because the scripts hold quotes, parentheses and newlines.
    return testsupport::run("/usr/bin/python3 -c " + quote(script) + " " + quote(file));
}

// Runs the demo once per test, in a folder of its own, and keeps its output and the time span of
// the run. The tests below then only read what that run left in the folder.
class DemoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two clock readings enclose the run. The tests of the report and the log check the
        // times written there against this span.
        started = std::time(nullptr);
        result = testsupport::tarntool("demo --out " + quote(out.str()) + " --unit Meter");
        ended = std::time(nullptr);
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // to read files of a demo that failed.
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    }
    std::string file(const char* name) const { return out / name; }

    testsupport::TempDir out;
    testsupport::CommandResult result;
    std::time_t started = 0, ended = 0;
};

TEST_F(DemoTest, ListsEveryFileItWrote)
{
    const char* const files[] = {"scan-profile.xyz", "scan-profile.dxf", "profile.gif",
                                 "report.html",      "demo.log",         "undo.xml"};
    EXPECT_NE(result.out.find("output folder: " + out.str() + "\n"), std::string::npos) << result.out;
    for (const char* name : files) {
        // The size is taken from the disk and then looked for in the demo's listing, so a file
        // that is still growing or cut short after it was listed would show up as a mismatch.
        const auto size = std::filesystem::file_size(file(name));
        EXPECT_GT(size, 0u) << name;
        EXPECT_NE(result.out.find(std::string("  ") + name + " (" + std::to_string(size) + " bytes)\n"),
                  std::string::npos)
            << name << "\n"
            << result.out;
    }
}

TEST_F(DemoTest, DownloadedFileIsTheServersProfile)
{
    const std::string points = testsupport::readFile(file("scan-profile.xyz"));
    // From 0 m to 120 m at a spacing of 0.5 m there are 240 steps and so 241 points; the comment
    // line makes it 242 line ends, which also requires the last line to be terminated.
    EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 242) << "a comment and 241 points";
    // The last line that begins with 0.000 has to sit at the very first line end. That puts the
    // first point right after the comment and rules out a second point at 0.000 further down.
    EXPECT_EQ(points.rfind("\n0.000 "), points.find('\n')) << "the first point follows the comment";
    EXPECT_NE(points.find("\n120.000 "), std::string::npos) << "the last point at 120 m";
    // The size the demo reports as fetched must be the size of the file it saved, so nothing was
    // added or converted on the way to the disk.
    EXPECT_NE(result.out.find("fetched " + std::to_string(points.size()) + " bytes"), std::string::npos) << result.out;
}

TEST_F(DemoTest, DrawingReadsInEzdxf)
{
    // Prints two lines: the counts of the three entity kinds, then the vertices of the one
    // polyline and the label texts. The texts are sorted because their order in the drawing is not
    // part of what is tested.
    const auto r = python("import sys, ezdxf\n"
                          "doc = ezdxf.readfile(sys.argv[1])\n"
                          "msp = doc.modelspace()\n"
                          "kinds = [e.dxftype() for e in msp]\n"
                          "print(kinds.count('POINT'), kinds.count('POLYLINE'), kinds.count('TEXT'))\n"
                          "line = msp.query('POLYLINE')[0]\n"
                          "print(len(list(line.vertices)), sorted(t.dxf.text for t in msp.query('TEXT')))\n",
                          file("scan-profile.dxf"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The polyline has as many vertices as there are points, 241, so it runs through the whole
    // profile. The seven texts are the labels of the stations S1 to S7.
    EXPECT_EQ(r.out, "241 1 7\n241 ['S1', 'S2', 'S3', 'S4', 'S5', 'S6', 'S7']\n");
}

TEST_F(DemoTest, PlotReadsAsGif)
{
    // Pillow's open reads only the header; load() decodes the pixels, so damaged image data fails
    // here. getcolors returns None when an image has more colours than its limit, and 1 << 16 is
    // far above the 256 a GIF palette can hold.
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
    // With --noout xmllint prints nothing but errors, and its exit code says whether the file is
    // well-formed.
    const auto lint = testsupport::run("xmllint --noout " + quote(file("undo.xml")));
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    const std::string xml = testsupport::readFile(file("undo.xml"));
    // rfind with position 0 can match only at the start, so this is a starts-with test. The root
    // element has to come first and end in CR LF, unlike the log, which has LF alone.
    EXPECT_EQ(xml.rfind("<UndoList>\r\n", 0), 0u) << xml;
    for (const char* step : {"download", "dxf", "plot", "report", "log"})
        EXPECT_NE(xml.find(std::string("name=\"DemoStep\" step=\"") + step + "\""), std::string::npos) << step;
    const auto shown = testsupport::tarntool("undo show " + quote(file("undo.xml")));
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("5 steps"), std::string::npos) << shown.out;
}

// Every step's message is stored, and undo show prints each as the demo said it.
TEST_F(DemoTest, UndoShowPrintsTheMessageOfEveryStep)
{
    const auto shown = testsupport::tarntool("undo show " + quote(file("undo.xml")));
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // The first message quotes the number of bytes fetched, so the expected text is built from the
    // size of the downloaded file and not from a fixed number.
    const std::string size = std::to_string(std::filesystem::file_size(file("scan-profile.xyz")));
    // The expected texts stop at "file=", because what follows on the line is not compared here.
    const std::string messages[] = {
        "1  DemoStep  \"download: logged on as anonymous and fetched " + size +
            " bytes in passive mode; the server is stopped\"  file=",
        "2  DemoStep  \"dxf: wrote the points, one 3D polyline through them and the station labels on three "
        "layers\"  file=",
        "3  DemoStep  \"plot: drew the height profile with a labelled grid and the stations\"  file=",
        "4  DemoStep  \"report: built the HTML page with the plot and the lengths in metres and Meter\"  file=",
        "5  DemoStep  \"log: every step is a line of the log, after the time it was written\"  file=",
    };
    // Each at the start of a line, in the order of the steps.
    std::size_t at = 0;
    for (const std::string& message : messages) {
        // The search goes on from the previous hit, which makes the order count: a step printed
        // before its predecessor is not found. Starting at the hit itself does no harm, since the
        // messages begin with different numbers.
        at = shown.out.find(message, at);
        ASSERT_NE(at, std::string::npos) << message << "\nin\n" << shown.out;
        // The test for 0 comes first so that the character before the match is read only when
        // there is one.
        EXPECT_TRUE(at == 0 || shown.out[at - 1] == '\n') << message;
    }
}

TEST_F(DemoTest, ReportShowsThePlotAndTheLengthsInTheChosenUnit)
{
    const std::string page = testsupport::readFile(file("report.html"));
    EXPECT_NE(page.find("<img src=\"profile.gif\">"), std::string::npos);
    EXPECT_NE(page.find("<h2>Lengths and heights in metres and in Meter</h2>"), std::string::npos);
    // The column in metres is a bare number and the column of the chosen unit carries its symbol.
    // With Meter chosen both show the same value, so the symbol is the only difference.
    EXPECT_NE(page.find("<TR><TD>profile length</TD><TD>120.0000</TD><TD>120.0000 m</TD></TR>"), std::string::npos)
        << page;
    EXPECT_NE(page.find("<TR><TD>points</TD><TD>241</TD></TR>"), std::string::npos);
    EXPECT_NE(page.find("</body>\n</html>"), std::string::npos);
}

// The heights in both columns, each as its unit writes it; the rule is stated.
TEST_F(DemoTest, ReportGivesTheHeightsInMetresAndInTheChosenUnit)
{
    const std::string page = testsupport::readFile(file("report.html"));
    // The rows agree with each other: 318.0160 - 308.2820 gives the range 9.7340, and 120 m over
    // the 240 gaps between 241 points gives the spacing 0.5000.
    const char* const rows[] = {
        "<p>Metres with 4 decimals, Meter with 4, as the units write them.</p>",
        "<TR><TD>lowest height</TD><TD>308.2820</TD><TD>308.2820 m</TD></TR>",
        "<TR><TD>highest height</TD><TD>318.0160</TD><TD>318.0160 m</TD></TR>",
        "<TR><TD>height range</TD><TD>9.7340</TD><TD>9.7340 m</TD></TR>",
        "<TR><TD>mean point spacing</TD><TD>0.5000</TD><TD>0.5000 m</TD></TR>",
    };
    for (const char* row : rows)
        EXPECT_NE(page.find(row), std::string::npos) << row << "\nin\n" << page;
}

// The time of a "YYYY-MM-DD HH:MM:SS[.mmm] +HHMM" text, in seconds since the
// epoch (days from the civil date, as the proleptic Gregorian calendar counts).
std::time_t secondsOf(const std::string& text)
{
    // The fields are cut out by fixed positions, so the text must have the exact layout that the
    // callers' regular expressions have matched. Milliseconds, when present, are skipped and the
    // result is rounded down to the second.
    const long long year = std::stoll(text.substr(0, 4)), month = std::stoll(text.substr(5, 2)),
                    day = std::stoll(text.substr(8, 2));
    // The year is counted from March, which puts the leap day at its end. January and February
    // therefore belong to the year before: 1970-01-01 is worked out with y = 1969.
    const long long y = month <= 2 ? year - 1 : year;
    // An era is 400 years, after which the calendar repeats. For y = 1969 the era is 4 and the
    // year of the era 369. The plain division is right only for years that are not negative, which
    // four digits guarantee.
    const long long era = y / 400, yearOfEra = y - era * 400;
    // The days before the month, counted from 1 March: March gives 0, April (153 + 2) / 5 = 31 and
    // May (306 + 2) / 5 = 61, by integer division. For 1 January it is (1530 + 2) / 5 = 306.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    // An era has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01. For
    // 1970-01-01: 584388 + 134685 + 92 - 3 + 306 - 719468 = 0.
    const long long days = era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
    const long long clock = std::stoll(text.substr(11, 2)) * 3600 + std::stoll(text.substr(14, 2)) * 60 +
                            std::stoll(text.substr(17, 2));
    // The offset is read as one signed number, +0530 as 530. Division and remainder both keep the
    // sign, so -0330 gives -3 hours and -30 minutes, together -12600 seconds.
    const int offset = std::stoi(text.substr(text.rfind(' ') + 1));
    const int offsetSeconds = (offset / 100) * 3600 + (offset % 100) * 60;
    // The text holds local time, which is ahead of UTC by the offset; subtracting it gives UTC.
    const std::time_t seconds = days * 86400 + clock - offsetSeconds;
    return seconds;
}

TEST_F(DemoTest, ReportGivesTheDateAndTimeOfTheRun)
{
    const std::string page = testsupport::readFile(file("report.html"));
    // The match holds iterators into page, so page has to be a named string that outlives it.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        page, m, std::regex("<p>Run on (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4})\\.</p>")))
        << page;
    const std::time_t run = secondsOf(m[1]);
    // One second of slack on both sides, because the report's time and the two readings around the
    // run are whole seconds.
    EXPECT_GE(run, started - 1);
    EXPECT_LE(run, ended + 1);
}

TEST_F(DemoTest, LogHoldsOneLineAStepEachWithTheTimeItWasWritten)
{
    const std::string log = testsupport::readFile(file("demo.log"));
    // The first group is what secondsOf takes, the second the name of the step. The milliseconds
    // are required here, while the report's time has none.
    const std::regex dated("(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} [+-]\\d{4}) ([a-z]+): .+");
    std::istringstream lines(log);
    std::string line, steps;
    // The first line may not be older than the run; after that each line is held against the one
    // before it, so the times may stand still but never go back.
    std::time_t previous = started - 1;
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, dated)) << line;
        const std::time_t written = secondsOf(m[1]);
        EXPECT_GE(written, previous) << line;
        EXPECT_LE(written, ended + 1) << line;
        previous = written;
        steps += m[2].str() + " ";
    }
    // Collecting the names in the order of the lines checks order, number and spelling in one
    // comparison; an extra or a repeated step changes the string.
    EXPECT_EQ(steps, "server download points dxf plot report log time ");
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

// Under a locale whose decimal mark is a comma the demo writes and reads its
// files as everywhere else.
TEST(DemoCommandTest, WorksUnderAGermanLocale)
{
    // The locale has to exist, or the C library would stay with its default and the test would
    // pass without ever meeting a decimal comma.
    const auto locales = testsupport::run("locale -a");
    ASSERT_NE(locales.out.find("de_DE.utf8"), std::string::npos) << "scripts/install-deps generates de_DE.UTF-8";
    testsupport::TempDir out;
    const auto r = testsupport::run("LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 " + std::string(TARNTOOL_PATH) +
                                    " demo --out " + quote(out.str()) + " --unit 'Feet and Inches'");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string points = testsupport::readFile(out / "scan-profile.xyz");
    EXPECT_NE(points.find("\n0.000 0.000 313.262 S1\n"), std::string::npos) << points.substr(0, 200);
    // The search starts at the end of the first line, because a comma in the comment would be
    // harmless; only the points must have none.
    EXPECT_EQ(points.find(',', points.find('\n')), std::string::npos) << "no decimal comma";
    const std::string page = testsupport::readFile(out / "report.html");
    // 318.0160 m are 1043 whole feet (317.9064 m) and 0.1096 m more, which are 4.315 inches. The
    // decimal point has to survive in the foreign unit too.
    EXPECT_NE(page.find("<TR><TD>highest height</TD><TD>318.0160</TD><TD>1043' 4.315''</TD></TR>"), std::string::npos)
        << page;
}

// On POSIX a backslash is a letter of a file name, but the library's names
// read it as a separator: such a folder is refused before anything is written.
TEST(DemoCommandTest, OutputFolderWithABackslashIsRefusedBeforeAnythingIsWritten)
{
    // The folder is only named, not created, so the enclosing folder must still be empty
    // afterwards.
    testsupport::TempDir dir;
    const std::string out = dir / "a\\b";
    const auto r = testsupport::tarntool("demo --out " + quote(out));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tarntool: the output folder's name holds a backslash, which the library reads as a folder "
                     "separator: " +
                         out + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing written";
}

// A real server that the test starts and the demo only uses.
class DemoServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ftptest::missing(server.start()))
            return;
        // The folder's name has a space in it, so every address below that leads there also tests
        // a path that needs care in quoting.
        std::filesystem::create_directory(server.root() + "/site 4");
        testsupport::writeFile(server.root() + "/site 4/profile.xyz", kProfile);
    }
    std::string address(const std::string& path) const
    {
        return "ftp://127.0.0.1:" + std::to_string(server.port()) + path;
    }

    // 50 bytes and three points, of which the two with a label count as scan stations. The heights
    // run from 99.75 to 101.5, a range of 1.75. The expected texts below depend on these figures.
    static constexpr const char* kProfile = "# x y z label\n0 0 100.25 A\n5 0 101.5\n10 0 99.75 B\n";
    ftptest::RealFtpServer server{ftptest::RealFtpServer::Pyftpdlib};
    testsupport::TempDir out;
};

TEST_F(DemoServerTest, DownloadsTheProfileFromTheNamedServerAndLeavesItRunning)
{
    // The second round is the proof that the first left the server running. It also writes into a
    // folder that already holds the files of the first.
    for (int run = 0; run < 2; ++run) {
        const auto r = testsupport::tarntool("demo --unit Meter --out " + quote(out.str()) + " --server " +
                                             quote(address("/site 4/profile.xyz")));
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("server: uses " + address("/site 4/profile.xyz") +
                                  ", a server the demo did not start\n"
                                  "download: logged on as anonymous and fetched 50 bytes in passive mode\n"
                                  "points: read 3 points, 2 of them scan stations\n",
                              0),
                  0u)
            << r.out;
        EXPECT_EQ(testsupport::readFile(out / "scan-profile.xyz"), kProfile);
        const std::string page = testsupport::readFile(out / "report.html");
        EXPECT_NE(page.find("came from the FTP server at " + address("/site 4/profile.xyz") + ";"), std::string::npos)
            << page;
        EXPECT_NE(page.find("<TR><TD>height range</TD><TD>1.7500</TD><TD>1.7500 m</TD></TR>"), std::string::npos)
            << page;
    }
}

TEST_F(DemoServerTest, AddressWithoutAFileIsAUsageError)
{
    // No path at all, the root alone and a folder with its closing slash: none of them ends in a
    // file name.
    const char* const paths[] = {"", "/", "/site 4/"};
    for (const char* path : paths) {
        const auto r = testsupport::tarntool("demo --out " + quote(out.str()) + " --server " + quote(address(path)));
        EXPECT_EQ(r.exitCode, 2) << path;
        EXPECT_EQ(r.err, "tarntool: --server names the profile file: ftp[s]://[user@]host[:port]/path, not " +
                             address(path) + "\n");
        EXPECT_TRUE(std::filesystem::is_empty(out.path())) << "nothing written";
    }
}

// The client reports its logout to the watch when it goes: a refused logon
// must end in a message, not in a crash.
TEST_F(DemoServerTest, RefusedLogonIsAOneLineFailure)
{
    // HOME points into the temporary folder, so the run does not depend on the home folder of
    // whoever starts the test. The user comes from the address and the password from the
    // environment.
    const auto r = testsupport::run(
        "HOME=" + quote(out.str()) + " TARN_FTP_PASSWORD=wrong " + std::string(TARNTOOL_PATH) + " demo --out " +
        quote(out / "demo") + " --server " +
        quote("ftp://nobody@127.0.0.1:" + std::to_string(server.port()) + "/site 4/profile.xyz"));
    EXPECT_EQ(r.exitCode, 5);
    const std::string prefix = "tarntool: logon to 127.0.0.1:" + std::to_string(server.port()) + " failed: ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    // Exactly one line end means that nothing follows the message, such as a second report from
    // the logout.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Escapes of the address (ESC, a bidirectional control) reach the terminal
// escaped, in the steps and in the failure.
TEST_F(DemoServerTest, TextOfTheAddressIsPrintedEscaped)
{
    // %1B is ESC, which with [2J would clear a terminal, and %E2%80%AE is U+202E, which turns the
    // direction of the text. The file does not exist, so the decoded name also has to appear in
    // the failure message.
    const auto r = testsupport::tarntool("demo --out " + quote(out.str()) + " --server " +
                                         quote(address("/site 4/%1B[2J%E2%80%AEnone.xyz")));
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("tarntool: download of /site 4/\\x1b[2J\\xe2\\x80\\xaenone.xyz failed: ", 0), 0u) << r.err;
}

TEST_F(DemoServerTest, MissingProfileIsAFailure)
{
    const auto r = testsupport::tarntool("demo --out " + quote(out.str()) + " --server " +
                                         quote(address("/site 4/none.xyz")));
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_EQ(r.err.rfind("tarntool: download of /site 4/none.xyz failed: ", 0), 0u) << r.err;
}

} // namespace
