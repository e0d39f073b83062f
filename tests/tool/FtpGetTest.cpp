// tarntool ftp get against the hostile server: what a failed, interrupted or
// timed-out download leaves behind, resume, standard output and the messages.
#include "HostileServer.h"
#include "ServerProcess.h"
#include "ToolRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <vector>

using testsupport::quote;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using tooltest::holds;
using tooltest::HostileServer;
using tooltest::pattern;
using tooltest::tool;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The clock is steady, so a change of the system time during a test cannot falsify the measured
// duration.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

TEST(FtpGet, FailedDownloadLeavesTheTargetAsItWas)
{
    // One way for a download to fail, with the script values that cause it. The size is set apart
    // from the data, so the SIZE reply can contradict the 1000 bytes that are really there: 10 is
    // too few and 2000 too many.
    struct Case {
        const char* name;
        const char* path;
        long size;
        std::size_t closeAfter;
        int exitCode;
        const char* message;
    };
    // Each cause has its exit code: 6 remote file refused, 9 size mismatch.
    const Case cases[] = {
        {"missing file", "/missing.bin", -2, std::string::npos, 6,
         "tarntool: download of /missing.bin failed: the server answered: 550 no such file\n"},
        {"more than SIZE", "/file.bin", 10, std::string::npos, 9,
         "tarntool: download of /file.bin failed: the server sent more than the 10 bytes its SIZE reply announced\n"},
        {"less than SIZE", "/file.bin", 2000, std::string::npos, 9,
         "tarntool: download of /file.bin failed: the transfer ended after 1000 of 2000 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The target exists before the download, so overwriting, truncating or deleting it would
        // be noticed.
        writeFile(dir / "target", "precious");
        HostileServer::Script script;
        script.data = pattern(1000);
        script.size = c.size;
        script.closeAfter = c.closeAfter;
        HostileServer server(script);
        const auto r = tool(dir.str(),
                            "ftp get " + quote(server.url(c.path)) + " " + quote(dir / "target") + " --timeout 3");
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(readFile(dir / "target"), "precious");
        // In these cases no part stays behind either: what came does not belong to a file that
        // --resume could complete.
        EXPECT_FALSE(fs::exists(dir / "target.part"));
    }
}

// SIZE 0 says nothing about whether the server sends the file: RETR goes
// all the same, and its refusal is the failure.
TEST(FtpGet, EmptyRemoteFileIsStillRetrieved)
{
    // Both cases announce 0 bytes and differ only in the answer to RETR. A tool that took the size
    // as proof of an empty file would wrongly succeed in the first.
    const struct {
        const char* name;
        bool refuseRetr;
        int exitCode;
        const char* message;
    } cases[] = {
        {"RETR refused", true, 6, "tarntool: download of /file.bin failed: the server answered: 550 no such file\n"},
        {"empty file", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        HostileServer::Script script;
        script.size = 0;
        script.refuseRetr = c.refuseRetr;
        HostileServer server(script);
        const auto r = tool(dir.str(),
                            "ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / "target") + " --timeout 3");
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.message);
        // Both commands have to reach the server, whatever the outcome: the size is asked for and
        // the file is requested in spite of the 0.
        EXPECT_TRUE(holds(server.commands(), "SIZE /file.bin"));
        EXPECT_TRUE(holds(server.commands(), "RETR /file.bin"));
        // The target exists exactly when the command succeeded, so a refused RETR must not leave
        // an empty file that looks like a good download.
        EXPECT_EQ(fs::exists(dir / "target"), c.exitCode == 0);
        if (c.exitCode == 0) {
            EXPECT_EQ(fs::file_size(dir / "target"), 0u);
        }
        EXPECT_FALSE(fs::exists(dir / "target.part"));
    }
}

// A connection cut off in the middle of the file keeps what came in the part,
// never in the target, and --resume completes it.
TEST(FtpGet, DroppedConnectionKeepsThePartForResume)
{
    TempDir dir;
    writeFile(dir / "target", "precious");
    HostileServer::Script script;
    script.data = pattern(1000);
    // The connection ends after half of the 1000 bytes, so the 500 in the message, the length of
    // the part and the later REST 500 all come from this number.
    script.closeAfter = 500;
    HostileServer dropping(script);
    auto r = tool(dir.str(),
                  "ftp get " + quote(dropping.url("/file.bin")) + " " + quote(dir / "target") + " --timeout 3");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "tarntool: download of /file.bin failed: connection closed by the server; 500 bytes kept in " +
                         (dir / "target.part") + " for --resume\n");
    // Until the file is complete the old target stays readable under its name; the received bytes
    // are only in the part beside it.
    EXPECT_EQ(readFile(dir / "target"), "precious");
    EXPECT_EQ(readFile(dir / "target.part"), script.data.substr(0, 500));

    // The second server has the same data but does not cut it off. REST 500 shows that the tool
    // asked for the missing half only, and the comparison of the whole file that the halves were
    // joined without a gap or an overlap.
    script.closeAfter = std::string::npos;
    HostileServer whole(script);
    r = tool(dir.str(), "ftp get " + quote(whole.url("/file.bin")) + " " + quote(dir / "target") + " --resume");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(holds(whole.commands(), "REST 500"));
    EXPECT_EQ(readFile(dir / "target"), script.data);
    EXPECT_FALSE(fs::exists(dir / "target.part"));

    // Cut off before any byte came: nothing to keep.
    script.closeAfter = 0;
    HostileServer early(script);
    // A new name is used because the target exists by now. The message has no "bytes kept" and
    // there is no part, so nobody is told to resume from nothing.
    r = tool(dir.str(), "ftp get " + quote(early.url("/file.bin")) + " " + quote(dir / "other") + " --timeout 3");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "tarntool: download of /file.bin failed: connection closed by the server\n");
    EXPECT_FALSE(fs::exists(dir / "other.part"));
}

// A target in a folder that is not there is refused before connecting, naming
// the folder.
TEST(FtpGet, MissingFolderIsNamed)
{
    TempDir dir;
    writeFile(dir / "plain", "x");
    // A folder that is missing, a path that ends in a slash and so names no file, and a parent
    // that is a plain file. In the second case the message repeats the path with its slash as the
    // folder.
    const struct {
        std::string local;
        std::string message;
    } cases[] = {
        {dir / "nodir/f", "cannot write " + (dir / "nodir/f") + ": the folder " + (dir / "nodir") + " does not exist"},
        {dir / "nodir/", "cannot write " + (dir / "nodir/") + ": the folder " + (dir / "nodir/") + " does not exist"},
        {dir / "plain/f",
         "cannot write " + (dir / "plain/f") + ": it is not in a folder: " + (dir / "plain") + " is not one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        HostileServer::Script script;
        script.data = "abc";
        HostileServer server(script);
        const auto r = tool(dir.str(), "ftp get " + quote(server.url("/file.bin")) + " " + quote(c.local));
        EXPECT_EQ(r.exitCode, 8);
        EXPECT_EQ(r.err, "tarntool: " + c.message + "\n");
        // The server is there and would deliver the file, so an empty list of commands shows that
        // the local check came before any FTP command.
        EXPECT_TRUE(server.commands().empty());
    }
}

// The three ways a complete download can end: in the target, on standard output, and on a standard
// output that takes nothing.
TEST(FtpGet, CompleteDownloadReplacesTheTargetOrGoesToStandardOutput)
{
    TempDir dir;
    writeFile(dir / "target", "precious");
    HostileServer::Script script;
    script.data = pattern(3000);
    HostileServer server(script);
    auto r = tool(dir.str(), "ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / "target"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "target"), script.data);
    EXPECT_FALSE(fs::exists(dir / "target.part"));
    // Passive mode is the default.
    EXPECT_TRUE(holds(server.commands(), "PASV"));

    HostileServer second(script);
    // A single dash as the target means standard output. It must hold the file's bytes and nothing
    // else, and standard error stays empty, so the output can be piped.
    r = tool(dir.str(), "ftp get " + quote(second.url("/file.bin")) + " -");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, script.data);
    EXPECT_EQ(r.err, "");

    HostileServer third(script);
    // On Linux a write to /dev/full fails with "no space left on device". The inner shell is there
    // for the redirection, which must apply to the tool alone. The exit code 8 is the same as for
    // a target that cannot be written.
    r = testsupport::run("sh -c " + quote(tooltest::homeIs(dir.str()) + " " + std::string(TARNTOOL_PATH) + " ftp get " +
                                          quote(third.url("/file.bin")) + " - >/dev/full"));
    EXPECT_EQ(r.exitCode, 8);
    EXPECT_EQ(r.err, "tarntool: download of /file.bin failed: cannot write standard output: no space left on device\n");
}

TEST(FtpGet, ResumeGoesOnFromThePartFile)
{
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(1000);
    // The part is written by the test and not by an earlier run: its name, the target with ".part"
    // added, is all that --resume goes by here.
    writeFile(dir / "f.part", script.data.substr(0, 300));
    HostileServer server(script);
    auto r = tool(dir.str(), "ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / "f") + " --resume");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "f"), script.data);
    EXPECT_FALSE(fs::exists(dir / "f.part"));
    // The offset is the size of the part, 300, so only the remaining 700 of the 1000 bytes are
    // transferred.
    EXPECT_TRUE(holds(server.commands(), "REST 300"));

    // A part larger than the remote file is not made into a wrong file.
    writeFile(dir / "g.part", pattern(1200));
    HostileServer second(script);
    r = tool(dir.str(), "ftp get " + quote(second.url("/file.bin")) + " " + quote(dir / "g") + " --resume");
    EXPECT_EQ(r.exitCode, 9);
    EXPECT_EQ(r.err, "tarntool: cannot resume /file.bin: the partial file " + (dir / "g.part") +
                         " (1200 bytes) is larger than the remote file (1000 bytes)\n");
    EXPECT_EQ(readFile(dir / "g.part"), pattern(1200));
    EXPECT_FALSE(fs::exists(dir / "g"));
    EXPECT_FALSE(holds(second.commands(), "RETR /file.bin"));
}

TEST(FtpGet, ProgressOnATerminalCountsFromTheResumedOffset)
{
    // Without script there is no terminal to test with. A developer's machine skips the test, but
    // in CI the missing program is a failure, so that the test cannot drop out unnoticed.
    if (!fs::exists("/usr/bin/script")) {
        if (ftptest::inCI())
            FAIL() << "script (bsdutils) is missing";
        GTEST_SKIP() << "script (bsdutils) is missing";
    }
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(1000);
    writeFile(dir / "f.part", script.data.substr(0, 500));
    HostileServer server(script);
    // script gives the tool a terminal for stderr; its output is what the terminal showed.
    const auto r = testsupport::run("/usr/bin/script -qfec " +
                                    quote("env " + tooltest::homeIs(dir.str()) + " " + std::string(TARNTOOL_PATH) +
                                          " ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / "f") +
                                          " --resume") +
                                    " /dev/null");
    // On the terminal both output streams of the tool arrive mixed, so a failure's message is
    // found in r.out.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "f"), script.data);
    const std::string shown = tooltest::terminalText(r.out);
    const std::string redrawn = tooltest::kRedrawnLine;
    // The bar counts the 500 bytes that were already there: it ends full, with 30 marks and 1000
    // of 1000 bytes.
    EXPECT_NE(shown.find(redrawn + "file.bin [" + std::string(30, '#') + "]  100%  1000 B of 1000 B"),
              std::string::npos)
        << shown;
    // Counting only what this run received would end at 500 of 1000 bytes, which is 50%.
    EXPECT_EQ(shown.find(" 50%"), std::string::npos) << shown;
    // The summary, in contrast, gives the 500 bytes of this run, since they go with the time it
    // took, and names the offset separately.
    EXPECT_NE(shown.find(redrawn + "file.bin  500 B in "), std::string::npos) << shown;
    EXPECT_NE(shown.find(", resumed at 500 B"), std::string::npos) << shown;

    // --quiet: not even the summary.
    writeFile(dir / "g.part", script.data.substr(0, 500));
    HostileServer second(script);
    const auto quiet = testsupport::run("/usr/bin/script -qfec " +
                                        quote("env " + tooltest::homeIs(dir.str()) + " " + std::string(TARNTOOL_PATH) +
                                              " ftp get -q " + quote(second.url("/file.bin")) + " " + quote(dir / "g") +
                                              " --resume") +
                                        " /dev/null");
    EXPECT_EQ(quiet.exitCode, 0) << quiet.out;
    EXPECT_EQ(tooltest::terminalText(quiet.out), "");
}

namespace {

// The characters of a line of text (UTF-8).
std::size_t columnsOf(const std::string& line)
{
    return static_cast<std::size_t>(
        std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The lines a terminal shows once every carriage return has moved the cursor
// back to the start of its line and the text after it has overwritten what
// was there.
std::vector<std::string> screenLines(const std::string& shown)
{
    // There is one empty line from the start, so lines.back() is valid for the first character and
    // for an empty text as well.
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const char c = shown[i];
        // The reference is fetched anew in each round, because emplace_back may move the strings
        // in memory and would leave an older one dangling.
        std::string& line = lines.back();
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            // The column never passes the end of the line: it starts at 0 and grows by one per
            // character. A character therefore either replaces one or is added at the end. "abcd",
            // a carriage return and "xy" become "xycd". Columns are bytes here, so this fits ASCII
            // text.
            if (column < line.size())
                line[column] = c;
            else
                line += c;
            ++column;
        }
    }
    // A line end at the close of the text has opened a line on which nothing was written; that one
    // does not count.
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

} // namespace

// At 50 columns every redraw of the progress line fits in 49 (the last column
// stays free, so that no terminal wraps), names the file (its end, when the
// name is too long), and the summary covers the whole of the last bar.
TEST(FtpGet, ProgressFitsTheTerminalsWidth)
{
    if (!fs::exists("/usr/bin/script")) {
        if (ftptest::inCI())
            FAIL() << "script (bsdutils) is missing";
        GTEST_SKIP() << "script (bsdutils) is missing";
    }
    TempDir dir;
    // The name has 44 characters. With the percentage and the byte figures beside it that is more
    // than 49 columns, so the tool has to shorten it.
    const std::string name = "a-rather-long-name-for-a-narrow-terminal.bin";
    HostileServer::Script script;
    script.data = pattern(300);
    script.dataPath = "/" + name;
    // The dripping stretches the transfer, so that the line is drawn while the file is still
    // coming.
    script.dripMilliseconds = 2;
    HostileServer server(script);
    // stty sets the size of script's terminal before the tool starts.
    const auto r = testsupport::run("/usr/bin/script -qfec " +
                                    quote("stty cols 50 rows 24 && env " + tooltest::homeIs(dir.str()) + " " +
                                          std::string(TARNTOOL_PATH) + " ftp get " +
                                          quote(server.url(script.dataPath)) + " " + quote(dir / "f")) +
                                    " /dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "f"), script.data);
    const std::string shown = tooltest::terminalText(r.out);
    // Each drawing of the line, as the tool wrote it.
    std::vector<std::string> drawn;
    // Cuts the text at every carriage return and line end and leaves out the empty pieces, such as
    // the one between the two characters of a CR LF pair. Text after the last of them would not be
    // collected.
    std::size_t from = 0;
    for (std::size_t at; (at = shown.find_first_of("\r\n", from)) != std::string::npos; from = at + 1)
        if (at > from)
            drawn.push_back(shown.substr(from, at - from));
    // The last drawing is the summary and the one before it the final bar, so two are needed
    // before drawn.size() - 2 can be used as an index.
    ASSERT_GE(drawn.size(), 2u) << shown;
    // Exactly 49 and not merely at most 49: a shorter drawing would leave the end of the previous
    // one standing on the screen.
    for (const std::string& line : drawn)
        EXPECT_EQ(columnsOf(line), 49u) << line;
    // The end of the name, a bar and the figures.
    const std::regex bar("\\.\\.\\.([-a-z.]+) \\[#+\\]  100%  300 B of 300 B *");
    std::smatch parts;
    const std::string lastBar = drawn[drawn.size() - 2];
    EXPECT_TRUE(std::regex_match(lastBar, parts, bar)) << lastBar;
    // At least eight characters of the name must remain to tell files apart. When the expression
    // did not match, the group has length 0, so this check fails while the substr below still gets
    // a valid position.
    EXPECT_GE(parts[1].length(), 8);
    EXPECT_EQ(name.substr(name.size() - static_cast<std::size_t>(parts[1].length())), parts[1].str());
    // What stays on the screen: the summary alone, the rest of its line blank.
    const std::vector<std::string> screen = screenLines(shown);
    // Played back as a terminal would do it, all drawings fall on one line, and only the last of
    // them, the summary, may remain readable.
    ASSERT_EQ(screen.size(), 1u) << shown;
    EXPECT_TRUE(
        std::regex_match(screen[0], std::regex("\\.\\.\\.[-a-z.]+terminal\\.bin  300 B in [0-9]+\\.[0-9] s \\([0-9.]+ "
                                               "(B|KiB|MiB|GiB)/s\\) *")))
        << screen[0];
    EXPECT_EQ(columnsOf(screen[0]), 49u) << screen[0];
}

// --json: one object per line, read back by python3's json module, which
// sums each run up: the start with the name and size, the progress (its bytes
// never going back), the end with the bytes, result, exit code and message.
TEST(FtpGet, JsonEventsForScripts)
{
    TempDir dir;
    // The reader is a separate program with a real JSON parser, so a line that is not valid JSON
    // ends it with an error. It prints "progress" once, at the first such event, because their
    // number depends on timing. Starting from -1 lets the first event report 0 bytes. A failed
    // assert shows in the exit code.
    const std::string reader =
        "import json,sys\n"
        "last=-1\n"
        "for line in open(sys.argv[1],encoding='utf-8').read().splitlines():\n"
        "  e=json.loads(line)\n"
        "  if e['event']=='start': print('start',e['name'],e.get('name_hex',''),e['size'],e['offset'])\n"
        "  elif e['event']=='progress':\n"
        "    assert e['bytes']>=last and e['seconds']>=0\n"
        "    if last<0: print('progress')\n"
        "    last=e['bytes']\n"
        "  else: print('end',e['name'],e['bytes'],e['offset'],e['result'],e['exit'],e.get('message',''),"
        "e['seconds']>=0)\n";
    const struct {
        const char* name;
        std::string path;
        std::size_t closeAfter;
        bool toStdout;
        int exitCode;
        std::string summary;
    } cases[] = {
        {"to a file", "/file.bin", std::string::npos, false, 0,
         "start file.bin  300 0\nprogress\nend file.bin 300 0 ok 0  True\n"},
        {"to standard output", "/file.bin", std::string::npos, true, 0,
         "start file.bin  300 0\nprogress\nend file.bin 300 0 ok 0  True\n"},
        {"dropped", "/file.bin", 200, false, 3,
         "start file.bin  300 0\nprogress\nend file.bin 200 0 failed 3 download of /file.bin failed: connection closed "
         "by the server; 200 bytes kept in " +
             (dir / "f.part") + " for --resume True\n"},
        {"a name with an escape", "/a\x1b\xc3\xa9.bin", std::string::npos, false, 0,
         "start a\x1b\xc3\xa9.bin  300 0\nprogress\nend a\x1b\xc3\xa9.bin 300 0 ok 0  True\n"},
#ifndef _WIN32
        // (Windows hands a program its arguments as UTF-16: a byte that is
        // not UTF-8 does not reach it.)
        {"a byte that is not UTF-8", "/a\xe9.bin", std::string::npos, false, 0,
         "start a\ufffd.bin 61e92e62696e 300 0\nprogress\nend a\ufffd.bin 300 0 ok 0  True\n"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dropped case leaves a part of 200 bytes; removing it lets the following cases begin
        // without one. In the other rounds there is nothing to remove, which is not an error.
        fs::remove(fs::u8path(dir / "f.part"));
        HostileServer::Script script;
        script.data = pattern(300);
        script.dataPath = c.path;
        script.closeAfter = c.closeAfter;
        script.dripMilliseconds = 2;
        HostileServer server(script);
        const auto r = tool(dir.str(), "ftp get --json " + quote(server.url(c.path)) + " " +
                                           (c.toStdout ? std::string("-") : quote(dir / "f")) + " --timeout 5");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // The events go to standard output, unless the file itself goes there; then they move to
        // standard error, so that the two are never mixed.
        const std::string events = c.toStdout ? r.err : r.out;
        if (c.toStdout) {
            EXPECT_EQ(r.out, script.data);
        } else if (c.exitCode == 0) {
            EXPECT_EQ(r.err, "");
        }
        writeFile(dir / "events", events);
        const auto read = testsupport::run("/usr/bin/python3 -c " + quote(reader) + " " + quote(dir / "events"));
        EXPECT_EQ(read.exitCode, 0) << read.err << events;
        EXPECT_EQ(read.out, c.summary) << events;
    }
    // --json and -q exclude each other.
    EXPECT_EQ(tool(dir.str(), "ftp get --json -q ftp://127.0.0.1/f").exitCode, 2);
}

TEST(FtpGet, MaxTimeBoundsADrippingServer)
{
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(100);
    // Data keeps coming every half second, so the --timeout of 30 s, which is there to stay out of
    // the way, is not what ends the run. Only the limit on the total time can.
    script.dripMilliseconds = 500;
    HostileServer server(script);
    constexpr int kMaxTime = 2;
    const auto start = Clock::now();
    const auto r = tool(dir.str(), "ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / "f") +
                                       " --max-time " + std::to_string(kMaxTime) + " --timeout 30");
    const double took = secondsSince(start);
    EXPECT_EQ(r.exitCode, 4);
    // How many bytes arrive in two seconds depends on the machine, so the message is compared in
    // two pieces around that number.
    const std::string prefix = "tarntool: download of /file.bin failed: timed out after 2 s (--max-time); ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" kept in " + (dir / "f.part") + " for --resume\n"), std::string::npos) << r.err;
    // The lower limit makes sure the tool really used its time and did not give up early; the
    // tenth of a second allows for inexact timing.
    EXPECT_GE(took, kMaxTime - 0.1);
    EXPECT_LT(took, tooltest::boundFor(kMaxTime));
    // Every byte that came is in the part.
    EXPECT_EQ(readFile(dir / "f.part"), script.data.substr(0, readFile(dir / "f.part").size()));
    EXPECT_GT(readFile(dir / "f.part").size(), 0u);

    // A greeting dripped byte by byte is bounded too.
    HostileServer::Script slow;
    // The greeting has 66 bytes, which at 100 ms a byte take 6.6 s, well beyond the limit of 1 s.
    // Here the logon is what fails, so the message speaks of no file and no part.
    slow.greeting = "220 " + std::string(60, '.') + "\r\n";
    slow.greetingDripMilliseconds = 100;
    HostileServer greeter(slow);
    const auto start2 = Clock::now();
    const auto g = tool(dir.str(), "ftp ls " + quote(greeter.url("/")) + " --max-time 1");
    EXPECT_EQ(g.exitCode, 4);
    EXPECT_EQ(g.err, "tarntool: logon to 127.0.0.1 failed: timed out after 1 s (--max-time)\n");
    EXPECT_LT(secondsSince(start2), tooltest::boundFor(1));
}

TEST(FtpGet, TimeoutBoundsTheConnectionAttempt)
{
    TempDir dir;
    tooltest::SilentListener silent;
    const auto start = Clock::now();
    const auto r = tool(dir.str(), "ftp get " + quote("ftp://127.0.0.1:" + std::to_string(silent.port()) + "/f") + " " +
                                       quote(dir / "f") + " --timeout 1");
    EXPECT_EQ(r.exitCode, 4);
    // The message lacks the "(--max-time)" of the other limit, so a user can tell which of the two
    // options ended the run.
    EXPECT_EQ(r.err, "tarntool: logon to 127.0.0.1 failed: timed out after 1 s\n");
    EXPECT_LT(secondsSince(start), tooltest::boundFor(1));
}

TEST(FtpGet, FirstCtrlCAbortsAStalledTransferAndKeepsThePart)
{
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(1000);
    // The server stops after 300 of the 1000 bytes, so the transfer is certain to be unfinished
    // when the interrupt comes, and the size of the part is known in advance.
    script.stallAfter = 300;
    HostileServer server(script);
    // The tool runs beside the test here, so that it can be interrupted. Its arguments are passed
    // as a list and need no quoting; its output goes to two files that are read afterwards.
    tooltest::ToolProcess process({"ftp", "get", server.url("/file.bin"), dir / "f", "--timeout", "20"}, dir / "out",
                                  dir / "err");
    // Waits until the 300 bytes are on the disk, or the interrupt could hit the tool while it is
    // still logging on. The file has to exist first, because file_size throws for a missing one.
    ASSERT_TRUE(tooltest::eventually([&] { return fs::exists(dir / "f.part") && fs::file_size(dir / "f.part") == 300; },
                                     10000));
    const auto start = Clock::now();
    process.interrupt();
    ASSERT_TRUE(process.waitEnd(5000));
    // Far below the --timeout of 20 s, so it was the interrupt that ended the stalled transfer and
    // not the timeout.
    EXPECT_LT(secondsSince(start), 1.5);
    // 130 is the usual code for a program stopped by Ctrl-C: 128 plus 2, the number of SIGINT.
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(tooltest::ToolProcess::text(dir / "err"),
              "tarntool: download of /file.bin failed: interrupted by Ctrl-C; 300 bytes kept in " + (dir / "f.part") +
                  " for --resume\n");
    EXPECT_EQ(readFile(dir / "f.part"), script.data.substr(0, 300));
    // The tool does not just hang up: it tells the server to abort the transfer before it ends.
    EXPECT_TRUE(holds(server.commands(), "ABOR"));
    EXPECT_FALSE(fs::exists(dir / "f"));

    HostileServer::Script whole;
    whole.data = script.data;
    HostileServer second(whole);
    // The part of an interrupted run is as good for --resume as that of a dropped connection: the
    // second server, which does not stall, completes the file.
    const auto r = tool(dir.str(), "ftp get " + quote(second.url("/file.bin")) + " " + quote(dir / "f") + " --resume");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "f"), script.data);
}

TEST(FtpGet, SecondCtrlCEndsAtOnceWithEveryByteOnDisk)
{
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(1000);
    script.stallAfter = 400;
    script.answerAbort = false; // the tool waits for the answer to ABOR
    HostileServer server(script);
    tooltest::ToolProcess process({"ftp", "get", server.url("/file.bin"), dir / "f", "--timeout", "20"}, dir / "out",
                                  dir / "err");
    ASSERT_TRUE(tooltest::eventually([&] { return fs::exists(dir / "f.part") && fs::file_size(dir / "f.part") == 400; },
                                     10000));
    process.interrupt();
    // The second interrupt may come only once ABOR has reached the server, when the tool is
    // waiting for an answer that never arrives. Sent right after the first, the two signals could
    // also merge into one.
    ASSERT_TRUE(tooltest::eventually([&] { return holds(server.commands(), "ABOR"); }, 3000));
    const auto start = Clock::now();
    process.interrupt();
    ASSERT_TRUE(process.waitEnd(3000));
    // The wait for the answer would otherwise last towards the timeout of 20 s; the second
    // interrupt has to break it off at once.
    EXPECT_LT(secondsSince(start), 0.5);
    EXPECT_TRUE(process.endedByCtrlC()) << process.exitCode();
    // Ending at once must not cost any data: the 400 bytes that were in the part before the first
    // interrupt are still there, unchanged.
    EXPECT_EQ(readFile(dir / "f.part"), script.data.substr(0, 400));
}
