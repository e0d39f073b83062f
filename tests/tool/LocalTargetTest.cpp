// Where tarntool's results land (get, dxf): a part file that someone planted (a
// folder, and on POSIX a link, a FIFO, a second name of a file, another user's
// file) is never written through; a device or FIFO target is written into and
// kept; a target that is a symbolic link is followed to its file, and the link
// kept.
#include "HostileServer.h"
#include "ToolRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#ifndef _WIN32
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <sys/sysmacros.h>
#  include <unistd.h>
#endif

using testsupport::quote;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using tooltest::HostileServer;
using tooltest::pattern;
using tooltest::tool;

namespace {

namespace fs = std::filesystem;

// Two points, one per line; the drawing's summary in the FIFO test below ("points: 2") counts on
// exactly these.
const char* const kPoints = "1 2 3\n4 5 6\n";
// A DXF file closes with group code 0 and EOF. The tests compare only these last 8 bytes, so a
// drawing cut short fails while the rest of its contents stays free to change.
const char* const kDrawingEnd = "0\r\nEOF\r\n";

// Everything but the data keeps the script's defaults: RETR of /file.bin sends the data, RETR of
// any other path gets the 550 reply, and SIZE tells the data's true size.
HostileServer::Script serving(const std::string& data)
{
    HostileServer::Script script;
    script.data = data;
    return script;
}

// The command of a case against a target: a download (whole or resumed, or of
// a file the server refuses) or a drawing.
enum class Command { get, resume, refusedGet, dxf };

// The server matters only to the downloads and points only to the drawing, so callers that never
// draw pass "" for points. The downloads carry a time limit of their own; the drawing has none.
std::string commandLine(Command command, const HostileServer& server, const std::string& points,
                        const std::string& target)
{
    switch (command) {
    case Command::get: return "ftp get " + quote(server.url("/file.bin")) + " " + quote(target) + " --max-time 5";
    case Command::resume:
        return "ftp get " + quote(server.url("/file.bin")) + " " + quote(target) + " --resume --max-time 5";
    // This path differs from the script's dataPath, which is what makes the server answer RETR
    // with 550.
    case Command::refusedGet:
        return "ftp get " + quote(server.url("/missing.bin")) + " " + quote(target) + " --max-time 5";
    // Leaves the switch for the return below it, so that the function ends in a return on every
    // path.
    case Command::dxf: break;
    }
    return "dxf " + quote(points) + " " + quote(target);
}

// The end of the message for a part that someone may have planted.
const char* const kNotOwnPart = ": it is not a regular file of your own (a link, a FIFO, a device, a folder or "
                                "another user's file); remove it or name another target\n";

} // namespace

TEST(LocalTarget, APartThatIsAFolderIsRefused)
{
    for (const Command command : {Command::get, Command::dxf}) {
        SCOPED_TRACE(command == Command::get ? "get" : "dxf");
        TempDir dir;
        const std::string target = dir / "target";
        writeFile(dir / "points.txt", kPoints);
        // The tool's part file is the target's name with .part added, so the folder has to stand
        // there before the tool runs.
        fs::create_directory(target + ".part");
        HostileServer server(serving(pattern(3000)));
        const auto r = tool(dir.str(), commandLine(command, server, dir / "points.txt", target));
        EXPECT_EQ(r.exitCode, 8); // a local file error
        // The whole of stderr is compared, so a second message or a different reason fails the
        // case too.
        EXPECT_EQ(r.err, "tarntool: cannot write " + target + ".part" + kNotOwnPart);
        EXPECT_TRUE(fs::is_directory(target + ".part"));
        EXPECT_FALSE(fs::exists(target));
    }
}

#ifdef _WIN32

// NUL keeps nothing that could be read back, so success shows only in the exit code and in an
// empty stderr.
TEST(LocalTarget, GetIntoNulWritesIntoTheDevice)
{
    TempDir home;
    HostileServer server(serving(pattern(3000)));
    const auto r = tool(home.str(), "ftp get " + quote(server.url("/file.bin")) + " NUL --timeout 5");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

#else

namespace {

// A FIFO's reader that takes what is written until told to stop, so that the
// writer never waits on a full pipe.
class FifoReader
{
public:
    // O_NONBLOCK lets the open return though no writer is there yet; a plain read-only open of a
    // FIFO would block the constructor until one came. The thread starts in the body, when all
    // members, also those declared after it, are initialised.
    explicit FifoReader(const std::string& fifo) : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK))
    {
        thread_ = std::thread([this] {
            char buffer[4096];
            for (;;) {
                // The flag is taken before the read, not after it. Were it taken after an empty
                // read, bytes written between the two, followed by stop(), would be left in the
                // pipe; this way an empty read counts as the end only if the stop came before it.
                const bool last = stop_.load();
                const ssize_t n = fd_ >= 0 ? ::read(fd_, buffer, sizeof buffer) : 0;
                // 0 (no writer has the FIFO open) and -1 (a writer is there but the pipe is empty)
                // are treated alike: nothing to take now, look again later. Data goes round again
                // at once, so even after stop the pipe is emptied first.
                if (n > 0) {
                    bytes_.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
                if (last)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~FifoReader()
    {
        // The thread must have ended before the descriptor is closed, since it still reads from
        // it, and a std::thread destroyed while joinable ends the program.
        stop();
        if (fd_ >= 0)
            ::close(fd_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // Stops after what the pipe holds now; the bytes read.
    const std::string& stop()
    {
        stop_ = true;
        // bytes_ has no lock: it may be read only after this join. A second call, such as the
        // destructor's, finds nothing to join and returns the same bytes.
        if (thread_.joinable())
            thread_.join();
        return bytes_;
    }

private:
    const int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::string bytes_;
};

} // namespace

TEST(LocalTarget, APlantedPartIsRefusedAndWhatItNamesIsKept)
{
    enum class Plant { link, fifo, secondName };
    struct Case {
        const char* name;
        Plant plant;
        Command command;
    };
    // The refused RETR expects the same local error as the others: the planted part has to be
    // reported even where the server would have answered 550.
    const Case cases[] = {
        {"link, get", Plant::link, Command::get},
        {"link, refused RETR", Plant::link, Command::refusedGet},
        {"link, --resume", Plant::link, Command::resume},
        {"link, dxf", Plant::link, Command::dxf},
        {"FIFO, get", Plant::fifo, Command::get},
        {"FIFO, --resume", Plant::fifo, Command::resume},
        {"FIFO, dxf", Plant::fifo, Command::dxf},
        {"second name of a file, get", Plant::secondName, Command::get},
        {"second name of a file, --resume", Plant::secondName, Command::resume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string victim = dir / "victim";
        const std::string target = dir / "target";
        const std::string part = target + ".part";
        // Known contents, so that any write through the link or the second name shows when the
        // file is read again.
        writeFile(victim, "precious");
        writeFile(dir / "points.txt", kPoints);
        switch (c.plant) {
        case Plant::link: fs::create_symlink(victim, part); break;
        case Plant::fifo: ASSERT_EQ(::mkfifo(part.c_str(), 0666), 0); break;
        // A hard link is a regular file of the test's own user; only its link count tells it from
        // a part that the tool left itself.
        case Plant::secondName: fs::create_hard_link(victim, part); break;
        }
        HostileServer server(serving(pattern(3000)));
        testsupport::CommandResult r;
        // A tool that waits on the FIFO is released, and the case fails.
        const bool returned = testsupport::returnsWithoutWaitingOn(
            part, [&] { r = tool(dir.str(), commandLine(c.command, server, dir / "points.txt", target)); });
        EXPECT_TRUE(returned);
        EXPECT_EQ(r.exitCode, 8); // a local file error
        EXPECT_EQ(r.err, "tarntool: cannot write " + part + kNotOwnPart);
        EXPECT_EQ(readFile(victim), "precious");
        EXPECT_FALSE(fs::exists(target));
        // symlink_status looks at the link itself; status would follow it and report the victim's
        // regular file.
        const fs::file_status planted = fs::symlink_status(part);
        EXPECT_EQ(planted.type(), c.plant == Plant::link   ? fs::file_type::symlink
                                  : c.plant == Plant::fifo ? fs::file_type::fifo
                                                           : fs::file_type::regular);
    }
}

TEST(LocalTarget, APartOfAnotherUserIsRefused)
{
    // The file is made by the test and then given away with chown, which an ordinary user may not
    // do.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    for (const bool resume : {false, true}) {
        SCOPED_TRACE(resume ? "--resume" : "get");
        TempDir dir;
        const std::string target = dir / "target";
        writeFile(target + ".part", "theirs");
        ASSERT_EQ(::chown((target + ".part").c_str(), 65534, 65534), 0);
        HostileServer server(serving(pattern(3000)));
        // The points are "" because neither form of the download uses them.
        const auto r = tool(dir.str(), commandLine(resume ? Command::resume : Command::get, server, "", target));
        EXPECT_EQ(r.exitCode, 8); // a local file error
        EXPECT_NE(r.err.find("tarntool: cannot write " + target + ".part: it is not a regular file of your own"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(readFile(target + ".part"), "theirs");
        EXPECT_FALSE(fs::exists(target));
    }
}

TEST(LocalTarget, AFifoTargetIsWrittenIntoAndKept)
{
    const std::string data = pattern(3000);
    for (const Command command : {Command::get, Command::dxf}) {
        SCOPED_TRACE(command == Command::get ? "get" : "dxf");
        TempDir dir;
        const std::string fifo = dir / "fifo";
        writeFile(dir / "points.txt", kPoints);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
        HostileServer server(serving(data));
        // The reader has to be open before the tool starts: without one the FIFO is refused, as
        // the next test shows.
        FifoReader reader(fifo);
        const auto r = tool(dir.str(), commandLine(command, server, dir / "points.txt", fifo));
        // The tool has ended by now, so whatever it wrote is either read already or still in the
        // pipe, and stop() collects both.
        const std::string got = reader.stop();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        if (command == Command::get) {
            EXPECT_EQ(got, data);
        } else {
            EXPECT_EQ(r.out, "points: 2\npolylines: 0\nvertices: 0\nlabels: 0\n");
            // Ends the test before the subtraction below can wrap: with 5 bytes received, 5 - 8
            // would be a huge position and substr would throw.
            ASSERT_GE(got.size(), std::string(kDrawingEnd).size());
            EXPECT_EQ(got.substr(got.size() - std::string(kDrawingEnd).size()), kDrawingEnd);
        }
        EXPECT_TRUE(fs::is_fifo(fifo));
        EXPECT_FALSE(fs::exists(fifo + ".part"));
    }
}

// Opening a FIFO for writing normally blocks until a reader comes, and the drawing command has no
// time limit, so the run goes through the helper that notices a tool waiting on it.
TEST(LocalTarget, AFifoTargetWithoutAReaderIsRefusedAtOnce)
{
    for (const Command command : {Command::get, Command::dxf}) {
        SCOPED_TRACE(command == Command::get ? "get" : "dxf");
        TempDir dir;
        const std::string fifo = dir / "fifo";
        writeFile(dir / "points.txt", kPoints);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
        HostileServer server(serving(pattern(3000)));
        testsupport::CommandResult r;
        EXPECT_TRUE(testsupport::returnsWithoutWaitingOn(
            fifo, [&] { r = tool(dir.str(), commandLine(command, server, dir / "points.txt", fifo)); }));
        EXPECT_EQ(r.exitCode, 8); // a local file error
        EXPECT_EQ(r.err, "tarntool: cannot write " + fifo + ": no program reads this FIFO yet\n");
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

TEST(LocalTarget, ADeviceTargetIsWrittenIntoAndKept)
{
    // A null device of the test's own: a tool that replaced its target would
    // replace this one, never the system's /dev/null.
    TempDir dir;
    const std::string device = dir / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here (mknod needs root): " << std::strerror(errno);
    HostileServer server(serving(pattern(3000)));
    auto r = tool(dir.str(), commandLine(Command::get, server, "", device));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_character_file(device));
    EXPECT_FALSE(fs::exists(device + ".part"));

    // The same device that a plain download accepts is turned down with --resume, and with exit
    // code 2 instead of the 8 of a local file error.
    r = tool(dir.str(), commandLine(Command::resume, server, "", device));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tarntool: --resume needs a regular file, not the device or FIFO " + device + "\n");
}

TEST(LocalTarget, ALinkTargetIsFollowedToItsFileAndKept)
{
    const std::string data = pattern(3000);
    for (const Command command : {Command::get, Command::dxf}) {
        SCOPED_TRACE(command == Command::get ? "get" : "dxf");
        TempDir dir;
        fs::create_directory(dir / "real");
        const std::string file = dir / "real/drawing";
        const std::string link = dir / "link";
        writeFile(file, "old");
        writeFile(dir / "points.txt", kPoints);
        // The link's text is relative and so is resolved from the link's own folder, giving the
        // file written above.
        fs::create_symlink("real/drawing", link);
        HostileServer server(serving(data));
        const auto r = tool(dir.str(), commandLine(command, server, dir / "points.txt", link));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Read by the file's own name, not through the link: had the tool put a new file in the
        // link's place, this would still give "old".
        const std::string written = readFile(file);
        if (command == Command::get)
            EXPECT_EQ(written, data);
        else
            EXPECT_EQ(written.substr(written.size() - std::string(kDrawingEnd).size()), kDrawingEnd);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), "real/drawing");
        // A part could be left beside the link or beside the file it leads to, so both places are
        // checked.
        EXPECT_FALSE(fs::exists(link + ".part"));
        EXPECT_FALSE(fs::exists(file + ".part"));
    }
}

TEST(LocalTarget, ALinkToNothingIsRefused)
{
    for (const Command command : {Command::get, Command::dxf}) {
        SCOPED_TRACE(command == Command::get ? "get" : "dxf");
        TempDir dir;
        const std::string link = dir / "link";
        writeFile(dir / "points.txt", kPoints);
        // Making a symbolic link does not need its target to exist; here even the folder missing
        // is absent.
        fs::create_symlink("missing/file", link);
        HostileServer server(serving(pattern(3000)));
        const auto r = tool(dir.str(), commandLine(command, server, dir / "points.txt", link));
        EXPECT_EQ(r.exitCode, 8); // a local file error
        EXPECT_EQ(r.err, "tarntool: cannot write " + link +
                             ": it is a symbolic link to nothing (No such file or "
                             "directory)\n");
        // The refusal must not create the folder on the way to the link's target.
        EXPECT_FALSE(fs::exists(dir / "missing"));
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

#endif
