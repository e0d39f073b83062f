/*
 * Writes lines through tarn::Log into files of a temporary folder and compares the files byte for
 * byte, mostly while the log object still exists, so a line must not wait for its destructor. A
 * log needs a name before it can be enabled; its call operator, print and printf then append one
 * line each, and Clear deletes the file. Output that cannot be written is dropped silently. The
 * last test starts this program's writer role in four child processes, which append to one file,
 * and rebuilds the expected lines with the same lineOf the children use.
 */
#include <tarntools/report/Log.h>

#include "support/ChildRole.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

using testsupport::readFile;
using testsupport::TempDir;

namespace {

bool exists(const std::string& path)
{
    return std::filesystem::exists(std::filesystem::path(path));
}

// The writer role and the test that starts it share these values, so the test can expect 4 * 5000
// = 20000 lines. Keep kWriters at 10 or below, because the number is read back from a single
// digit.
constexpr int kWriters = 4;
constexpr int kLines = 5000;
const char* const kWriterRole = "log-writer";
const char* const kWriterDone = "done";

// Lines of varied length, some longer than a short line buffer would hold.
std::string lineOf(int writer, int i)
{
    // The fill is 0 to 699 characters of a letter that belongs to the writer, so bytes mixed in
    // from another process stand out. Writer 1 with i = 702 gives "w1 702 bb".
    return "w" + std::to_string(writer) + " " + std::to_string(i) + " " +
           std::string(static_cast<std::size_t>(i % 700), static_cast<char>('a' + writer));
}

// A writer process: its own log of the named file, kLines lines, then "done"
// on its standard output. Arguments: the file's name, the writer's number.
const testsupport::ChildRoleRegistration writerRole(kWriterRole, [](const std::vector<std::string>& arguments) {
    // Checked first, because both arguments are used unconditionally below.
    if (arguments.size() != 2)
        return 2;
    const int writer = std::stoi(arguments[1]);
    tarn::Log log(arguments[0]);
    for (int i = 0; i < kLines; ++i)
        log(lineOf(writer, i).c_str());
    // Said after the last line has gone to the log; std::endl flushes it, so the waiting parent
    // sees it at once.
    std::cout << kWriterDone << std::endl;
    return 0;
});

} // namespace

TEST(LogTest, LinesAreTheBytesAndALineFeed)
{
    TempDir dir;
    const std::string file = dir / "run.log";
    tarn::Log log;
    // Giving the log a name also switches it on; no call to Enable is needed.
    log.SetLogFileName(file);
    EXPECT_TRUE(log.IsEnabled());
    log("a");
    log.print("b");
    // A line feed at the end of the text is kept and the log adds its own, so an empty line
    // follows "c".
    std::string withEnd = "c\n";
    log.print(withEnd);
    // The string has three bytes, but the line ends at the NUL: just "d" is written.
    std::string withNul("d\0e", 3);
    log.print(withNul);
    // Bytes that are no valid UTF-8 and a carriage return pass through unchanged.
    log("\xC3\xA9\xFF\r");
    log("");
    EXPECT_EQ(readFile(file), std::string("a\nb\nc\n\nd\n\xC3\xA9\xFF\r\n\n"));
}

TEST(LogTest, NameAndSwitch)
{
    TempDir dir;
    const std::string file = dir / "switch.log";

    tarn::Log unnamed;
    // Without a name Enable has no effect, and writing and Clear must cope with having no file.
    unnamed.Enable(true);
    EXPECT_FALSE(unnamed.IsEnabled());
    unnamed("nothing");
    unnamed.Clear();

    tarn::Log log(file);
    log.Enable(false);
    EXPECT_FALSE(log.IsEnabled());
    log("dropped");
    log.printf("%s", "dropped");
    // Lines given while the log is off do not even create the file, and they are not made up for
    // later.
    EXPECT_FALSE(exists(file));
    log.Enable(true);
    log("kept");
    EXPECT_EQ(readFile(file), "kept\n");

    // An empty name takes the file away from the log: it goes off and cannot be switched on again,
    // while the file itself stays as it was.
    log.SetLogFileName("");
    EXPECT_FALSE(log.IsEnabled());
    log.Enable(true);
    EXPECT_FALSE(log.IsEnabled());
    log("dropped");
    EXPECT_EQ(readFile(file), "kept\n");

    // A null name changes nothing.
    tarn::Log named(file);
    // The casts choose the overload, since a bare nullptr would fit both pointer types.
    named.SetLogFileName(static_cast<const char*>(nullptr));
    named.SetLogFileName(static_cast<const wchar_t*>(nullptr));
    EXPECT_STREQ(named.LogFileName(), file.c_str());
    EXPECT_TRUE(named.IsEnabled());
    // Null in the constructor leaves the log unnamed and therefore off.
    EXPECT_FALSE(tarn::Log(static_cast<const char*>(nullptr)).IsEnabled());
    EXPECT_FALSE(tarn::Log(static_cast<const wchar_t*>(nullptr)).IsEnabled());
}

TEST(LogTest, EveryKindOfNameWritesToTheSameFile)
{
    TempDir dir;
    const std::string file = dir / "forms.log";
    // Widens the name char by char, which gives the same name for ASCII paths alone.
    const std::wstring wide(file.begin(), file.end());
    tarn::Log fromNarrow(file.c_str());
    // The name ends at the embedded NUL, so "ignored" does not become part of it.
    tarn::Log fromString(file + std::string("\0ignored", 8));
    tarn::Log fromWide(wide.c_str());
    tarn::Log fromWstring(wide);
    tarn::Log fromFileName{tarnsdll::FileName(wide)};
    for (tarn::Log* log : {&fromNarrow, &fromString, &fromWide, &fromWstring, &fromFileName})
        (*log)("x");
    // The logs share no state but the file. Five lines show that each form led to this one file
    // and that none of them overwrote the others.
    EXPECT_EQ(readFile(file), "x\nx\nx\nx\nx\n");
    EXPECT_STREQ(fromString.LogFileName(), file.c_str());
}

TEST(LogTest, BackslashNamesAreKeptByTheLogAndItsCopies)
{
    TempDir dir;
    // On POSIX a backslash is an ordinary character of a file name, on Windows
    // the separator: either way the name must reach the file system as given.
#ifdef _WIN32
    constexpr bool kBackslashSeparates = true;
    // The log creates no folders, so the one in front of the separator must exist beforehand.
    std::filesystem::create_directory(dir / "logs");
#else
    constexpr bool kBackslashSeparates = false;
#endif
    const std::string file = dir / "logs\\run.log";
    const std::wstring wide(file.begin(), file.end());
    // Runs once with the narrow and once with the wide name. Each pass expects exactly two lines,
    // so it relies on the Clear at the end of the pass before.
    for (const tarn::Log& original : {tarn::Log(file), tarn::Log(wide)}) {
        tarn::Log copy(original);
        tarn::Log assigned;
        assigned = original;
        EXPECT_STREQ(original.LogFileName(), file.c_str());
        EXPECT_STREQ(copy.LogFileName(), file.c_str());
        EXPECT_STREQ(assigned.LogFileName(), file.c_str());
        EXPECT_TRUE(copy.IsEnabled());

        copy("from the copy");
        assigned("from the assigned");
        EXPECT_EQ(readFile(file), "from the copy\nfrom the assigned\n");
        // The name with a slash finds the file just where the backslash is a separator too; on
        // POSIX it would mean that the log had converted the name.
        EXPECT_EQ(exists(dir / "logs/run.log"), kBackslashSeparates);
        copy.Clear();
        EXPECT_FALSE(exists(file));
    }
}

TEST(LogTest, CopiesKeepTheFlags)
{
    TempDir dir;
    tarn::Log off(dir / "off.log");
    off.Enable(false);
    tarn::Log copy(off);
    EXPECT_FALSE(copy.IsEnabled());
    copy.Enable(true); // named, so it may be switched on
    EXPECT_TRUE(copy.IsEnabled());
    // The braces make this an object; with parentheses it would be read as the declaration of a
    // function.
    tarn::Log unnamedCopy{tarn::Log()};
    unnamedCopy.Enable(true);
    EXPECT_FALSE(unnamedCopy.IsEnabled());
}

TEST(LogTest, AMissingFolderWritesNothingAndCreatesNothing)
{
    TempDir dir;
    const std::string file = dir / "missing/run.log";
    tarn::Log log(file);
    log("lost");
    log.printf("%d", 1);
    EXPECT_FALSE(exists(dir / "missing"));
    // A line that could not be written neither throws nor switches the log off.
    EXPECT_TRUE(log.IsEnabled());

    std::filesystem::create_directory(dir / "missing");
    // The log tries the file again for a later line, so it recovers once the folder is there. The
    // two lost lines do not come back.
    log("found");
    EXPECT_EQ(readFile(file), "found\n");
}

#ifndef _WIN32
// (Windows has no FIFO; a folder stands for a name that is no regular file in
// LogTest.AFolderNameDropsTheLine.)
TEST(LogTest, ANameThatIsNoRegularFileDropsTheLineWithoutWaiting)
{
    struct Case {
        const char* what;
        bool fifo; // else a folder
    };
    const Case cases[] = {{"a FIFO without a reader", true}, {"a folder", false}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string name = dir / "run.log";
        if (c.fifo)
            ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
        else
            std::filesystem::create_directory(name);
        tarn::Log log(name);
        // Opening a FIFO for writing normally blocks until someone opens it for reading, so a
        // careless log would hang its program here.
        EXPECT_TRUE(testsupport::returnsWithoutWaitingOn(name, [&] {
            log("dropped");
            log.printf("%d", 2);
        })) << c.what;
        // The FIFO must still be one: the log may not replace it with a regular file.
        EXPECT_EQ(c.fifo, std::filesystem::is_fifo(name)) << c.what;
        // A reader that comes later finds nothing waiting in the FIFO.
        if (c.fifo) {
            // O_NONBLOCK lets the open succeed without a writer. The read then returns 0, end of
            // file, because nobody has the FIFO open for writing; a write end left open would give
            // -1 instead.
            const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(fd, 0);
            char byte;
            EXPECT_EQ(::read(fd, &byte, 1), 0) << c.what;
            ::close(fd);
        }
    }
}

#else
TEST(LogTest, AFolderNameDropsTheLine)
{
    TempDir dir;
    const std::string name = dir / "run.log";
    std::filesystem::create_directory(name);
    tarn::Log log(name);
    log("dropped");
    log.printf("%d", 2);
    EXPECT_TRUE(std::filesystem::is_directory(name));
    // Nothing was written inside the folder either.
    EXPECT_TRUE(std::filesystem::is_empty(name));
}
#endif

TEST(LogTest, ClearDeletesTheFileAndTheNextLineStartsANewOne)
{
    TempDir dir;
    const std::string file = dir / "clear.log";
    tarn::Log log(file);
    log("old");
    log.Enable(false);
    // Clear works while the log is off and leaves name and switch alone, so Enable is enough to
    // start a new file.
    log.Clear();
    EXPECT_FALSE(exists(file));
    log.Clear(); // nothing left to delete
    log.Enable(true);
    log("new");
    EXPECT_EQ(readFile(file), "new\n");
    EXPECT_TRUE(log.IsEnabled());
}

TEST(LogTest, PrintfFormatsAndLongLinesAreWrittenWhole)
{
    TempDir dir;
    const std::string file = dir / "long.log";
    tarn::Log log(file);
    log.printf("%d;%s", 7, "x");
    const std::string longText(10000, 'L');
    log(longText.c_str());
    log.printf("%s|%05d", std::string(3000, 'p').c_str(), 42);
    // 1023 and 1024 characters lie on the two sides of a buffer of 1024 bytes, which has to hold
    // the terminating NUL as well. Neither line may be cut.
    log.printf("%s", std::string(1023, 'q').c_str());
    log.printf("%s", std::string(1024, 'r').c_str());
    EXPECT_EQ(readFile(file), "7;x\n" + longText + "\n" + std::string(3000, 'p') + "|00042\n" + std::string(1023, 'q') +
                                  "\n" + std::string(1024, 'r') + "\n");
}

TEST(LogTest, NonAsciiWideNameIsTheFileOfThatName)
{
    TempDir dir;
    // The folder's bytes are widened as unsigned values, because a plain char above 0x7F may be
    // negative and would turn into a different wide character.
    std::wstring name;
    for (char c : dir.str())
        name.push_back(static_cast<unsigned char>(c));
    name += L"/r\u00e9sum\u00e9.log";
    tarn::Log log(name);
    log("x");
    // (Joined as UTF-8: a narrow name is the ANSI code page to Windows paths.)
    EXPECT_EQ(readFile((dir.path() / std::filesystem::u8path("r\xC3\xA9sum\xC3\xA9.log")).u8string()), "x\n");
}

// Four processes append 5,000 lines each to one file at the same time, through
// logs of their own; every line must arrive whole, once, in its writer's order.
TEST(LogTest, FourProcessesAppendingAtOnceLoseAndTearNothing)
{
    TempDir dir;
    const std::string file = dir / "shared.log";
    std::vector<std::unique_ptr<tarntools::platform::ChildProcess>> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(testsupport::startChildRole(kWriterRole, {file, std::to_string(w)},
                                                      dir / ("writer" + std::to_string(w) + ".err")));
    // One deadline for all four: the wait for a later writer gets what the earlier ones left of
    // the 60 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int w = 0; w < kWriters; ++w) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        std::string said;
        // Once the deadline has passed the rest is zero or negative, so at least 1 ms is asked
        // for. The explicit type is needed because std::max takes both values as one type.
        EXPECT_TRUE(writers[w]->readLine(said, static_cast<int>(std::max<long long>(left.count(), 1))))
            << "writer " << w << " did not finish: " << readFile(dir / ("writer" + std::to_string(w) + ".err"));
        EXPECT_EQ(said, kWriterDone) << "writer " << w;
        writers[w]->stop();
    }

    std::istringstream in(readFile(file));
    std::string line;
    // Holds the line number expected next from each writer; a writer not seen before starts at 0.
    std::map<int, int> next;
    int total = 0;
    while (std::getline(in, line)) {
        ++total;
        // The writer's digit is the second character: "w2 17 ..." gives 2. A line too short to
        // have one gives -1 and fails the check below.
        const int writer = line.size() > 1 ? line[1] - '0' : -1;
        ASSERT_TRUE(writer >= 0 && writer < kWriters) << "line " << total << " torn: " << line.substr(0, 40);
        ASSERT_EQ(line, lineOf(writer, next[writer])) << "line " << total;
        ++next[writer];
    }
    // The loop cannot notice lines missing at a writer's end, as no later line contradicts them.
    // The total and the counts per writer do.
    EXPECT_EQ(total, kWriters * kLines);
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(next[w], kLines) << "writer " << w;
}
