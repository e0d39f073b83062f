// tarntool ftp get and put of several files, and rm, mv, mkdir, rmdir:
// against vsftpd (LIST only) and pyftpdlib (MLSD) one logon for all files, a
// glob matched against a folder's listing, folders made; against the hostile
// server a file refused among several, a refused logon, a listing whose names
// would leave the target folder, Ctrl-C in the middle of several files.
#include "HostileServer.h"
#include "ToolRun.h"

#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using testsupport::quote;
using testsupport::readFile;
using testsupport::TempDir;
using tooltest::holds;
using tooltest::HostileServer;
using tooltest::pattern;
using tooltest::tool;

namespace {

namespace fs = std::filesystem;

// The literal is split because a hex escape takes in all the hex digits that follow, and the 'e'
// would be one. The two bytes are the sharp s in UTF-8.
const std::string kUmlautName = "Stra\xC3\x9F"
                                "e 1.ptx";

// The names of the entries in the folder (folders end with '/'), sorted.
std::set<std::string> entriesOf(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    // With the error code a folder that is missing or unreadable ends the loop instead of
    // throwing. An empty set can therefore mean an empty folder or none.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().u8string() + (it->is_directory() ? "/" : ""));
    return names;
}

// The bytes of a file named by a path (on Windows a narrow name would be
// read in the ANSI code page).
std::string contentOf(const fs::path& file)
{
    // A file that cannot be opened gives an empty string, so a comparison with "" does not prove
    // that the file is there.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Takes a path and not a string, so that a name outside ASCII reaches the system unharmed. An
// existing file is replaced; the folder must exist, since a failure to open is not reported.
void writeAt(const fs::path& file, const std::string& content)
{
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// How often the control dialogue of -v shows the command sent.
std::size_t sent(const std::string& dialogue, const std::string& command)
{
    std::size_t n = 0;
    // The "> " in front limits the count to lines in the dialogue's form for commands sent. A
    // command may be given by its beginning: "USER " counts each logon, whatever the name.
    for (std::size_t at = dialogue.find("> " + command); at != std::string::npos;
         at = dialogue.find("> " + command, at + 1))
        ++n;
    return n;
}

// The base class brings the real server and url(); this one adds the call of the tool and the view
// of the server's files on disk, so that results are checked without going through FTP.
class FtpSeveralFiles : public ftptest::RealServerTest
{
protected:
    // The arguments come as one string, so the caller quotes each address and path. The timeout
    // follows them and holds for all commands.
    testsupport::CommandResult ftp(const std::string& arguments)
    {
        return tool(home_.str(), "ftp " + arguments + " --timeout 5", "TARN_FTP_PASSWORD=guest@example.com");
    }
    // The path must not begin with '/': an absolute path on the right side of the operator would
    // replace the server's root instead of being added to it.
    fs::path remote(const std::string& path) const { return fs::path(server_->root()) / fs::u8path(path); }

    TempDir home_;
    TempDir dir_;
};

TEST_P(FtpSeveralFiles, GetsAGlobAndSeveralAddressesOverOneLogon)
{
    // Three names match *.ptx, one of them outside ASCII and one of an empty file. The last two
    // must stay behind, a.ptx.old because the pattern has to match to the end of the name.
    const std::map<std::string, std::string> files = {
        {"a.ptx", "1 2 3\n"},       {kUmlautName, pattern(3000)},      {"empty.ptx", ""},
        {"notes.txt", "not taken"}, {"a.ptx.old", "not taken either"},
    };
    fs::create_directories(remote("pub/scans"));
    for (const auto& [name, content] : files)
        writeAt(remote("pub/scans/" + name), content);
    // A folder whose name matches the glob; it must be neither fetched nor counted as a failure.
    fs::create_directories(remote("pub/scans/folder.ptx"));

    // Neither new nor out exists yet, so --create-dirs has two levels to make.
    const std::string out = dir_ / "new/out";
    auto r = ftp("get " + quote(url("/pub/scans/*.ptx")) + " " + quote(out) + " --create-dirs -v");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(entriesOf(out), (std::set<std::string>{"a.ptx", kUmlautName, "empty.ptx"}));
    EXPECT_EQ(contentOf(fs::path(out) / fs::u8path(kUmlautName)), files.at(kUmlautName));
    // Three files over one logon: one USER, and a RETR for each file, none for the folder that
    // matches too.
    EXPECT_EQ(sent(r.err, "USER "), 1u) << r.err;
    EXPECT_EQ(sent(r.err, "RETR "), 3u) << r.err;

    // Several addresses, a glob among them; one of them missing: the others
    // arrive, the summary names it, and the run is partly done.
    const std::string more = dir_ / "more";
    // Made here because the next run goes without --create-dirs.
    fs::create_directories(more);
    // The glob a.ptx.* matches only a.ptx.old, so the three addresses come to three files, the 3
    // in the summary.
    r = ftp("get " + quote(url("/pub/scans/notes.txt")) + " " + quote(url("/pub/scans/missing.bin")) + " " +
            quote(url("/pub/scans/a.ptx.*")) + " " + quote(more) + " -v");
    // 10 is the exit code when some files arrive and others fail; where all fail for one cause,
    // that cause gives the code, as with the 6 below.
    EXPECT_EQ(r.exitCode, 10) << r.err;
    EXPECT_EQ(entriesOf(more), (std::set<std::string>{"notes.txt", "a.ptx.old"}));
    EXPECT_NE(r.err.find("tarntool: 1 of 3 files failed:\n  download of /pub/scans/missing.bin failed: the server "
                         "answered: 550 "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(sent(r.err, "USER "), 1u) << r.err;

    // A glob that matches nothing is a failure of its own cause.
    r = ftp("get " + quote(url("/pub/scans/*.dxf")) + " " + quote(more));
    // The message is compared whole: a glob without a match gives one line and no summary of
    // files.
    EXPECT_EQ(r.exitCode, 6) << r.err;
    EXPECT_EQ(r.err, "tarntool: no file in /pub/scans/ matches *.dxf\n");
}

TEST_P(FtpSeveralFiles, PutsSeveralFilesAndManagesTheRemoteTree)
{
    // A plain name, one outside ASCII and a file without content.
    const std::vector<std::string> names = {"p1.ptx", kUmlautName, "empty.bin"};
    std::vector<std::string> locals;
    for (const std::string& name : names) {
        // UTF-8 on the command line on every system.
        locals.push_back((dir_.path() / fs::u8path(name)).u8string());
        writeAt(fs::u8path(locals.back()), name == "empty.bin" ? "" : "content of " + name);
    }
    std::string words;
    for (const std::string& local : locals)
        words += quote(local) + " ";
    // The address ends with '/', so it names the folder to put the files in. That folder is not
    // there yet.
    auto r = ftp("put " + words + quote(url("/pub/up/new/")) + " --create-dirs -v");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(sent(r.err, "USER "), 1u) << r.err;
    EXPECT_EQ(entriesOf(remote("pub/up/new")), (std::set<std::string>{"p1.ptx", kUmlautName, "empty.bin"}));
    EXPECT_EQ(contentOf(remote("pub/up/new/" + kUmlautName)), "content of " + kUmlautName);

    // A further local file that is not there is refused as the first would be,
    // before connecting.
    r = ftp("put " + words + quote(dir_ / "missing.bin") + " " + quote(url("/pub/up/other/")) + " --create-dirs");
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err, "tarntool: local: File does not exist: " + (dir_ / "missing.bin") + "\n");
    // The two good files before the missing one must not have led to a folder on the server
    // either.
    EXPECT_FALSE(fs::exists(remote("pub/up/other")));

    // Without the folder and without --create-dirs every file fails for the
    // one cause, which is the exit code.
    r = ftp("put " + words + quote(url("/pub/none/")));
    EXPECT_EQ(r.exitCode, 6) << r.err;
    EXPECT_NE(r.err.find("tarntool: 3 of 3 files failed:\n  upload of "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(remote("pub/none")));

    // upHolds lists only the first level of pub/up; what happens inside new/ and a/ shows in later
    // steps and in the check after the loop.
    struct Step {
        const char* what;
        std::string arguments;
        int exitCode;
        std::set<std::string> upHolds; // what pub/up holds afterwards
    };
    const std::set<std::string> made = {"new/"};
    // The steps build on each other and must keep this order. The first makes a/b/c, mv takes
    // p1.ptx through renamed.ptx to a/x.ptx, rm removes it there, and only then can the last step
    // empty and remove a. The rmdir before it fails because b is still inside.
    const Step steps[] = {
        {"mkdir -p makes the folders above and takes one that is there",
         "mkdir -p " + quote(url("/pub/up/a/b/c")) + " " + quote(url("/pub/up/new")),
         0,
         {"new/", "a/"}},
        {"mkdir without -p refuses a folder that is there", "mkdir " + quote(url("/pub/up/a")), 6, {"new/", "a/"}},
        {"mv by a name in the same folder",
         "mv " + quote(url("/pub/up/new/p1.ptx")) + " renamed.ptx",
         0,
         {"new/", "a/"}},
        {"mv by a path from the top moves the file",
         "mv " + quote(url("/pub/up/new/renamed.ptx")) + " /pub/up/a/x.ptx",
         0,
         {"new/", "a/"}},
        {"rm of several goes on past a missing one",
         "rm " + quote(url("/pub/up/new/empty.bin")) + " " + quote(url("/pub/up/new/gone.bin")) + " " +
             quote(url("/pub/up/a/x.ptx")),
         10,
         {"new/", "a/"}},
        {"rmdir of a folder that is not empty fails", "rmdir " + quote(url("/pub/up/a")), 6, {"new/", "a/"}},
        {"rmdir from the deepest up",
         "rmdir " + quote(url("/pub/up/a/b/c")) + " " + quote(url("/pub/up/a/b/")) + " " + quote(url("/pub/up/a")),
         0,
         {"new/"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        r = ftp(step.arguments);
        EXPECT_EQ(r.exitCode, step.exitCode) << r.err;
        EXPECT_EQ(entriesOf(remote("pub/up")), step.upHolds);
    }
    // Shows what the listing of pub/up could not: p1.ptx was moved away and empty.bin removed,
    // although the address between the two removed files did not exist.
    EXPECT_EQ(entriesOf(remote("pub/up/new")), (std::set<std::string>{kUmlautName}));
    // r still holds the run of the last step, which succeeded and so must have written nothing to
    // the error output.
    EXPECT_EQ(r.err, "");

    // --json: an object per address and the summary.
    r = ftp("rm --json " + quote(url("/pub/up/new/" + kUmlautName)) + " " + quote(url("/pub/up/new/gone")));
    EXPECT_EQ(r.exitCode, 10);
    std::istringstream lines(r.out);
    std::vector<std::string> events;
    for (std::string line; std::getline(lines, line);)
        events.push_back(line);
    // Fatal, because the lines below index the three events.
    ASSERT_EQ(events.size(), 3u) << r.out;
    EXPECT_EQ(events[0], "{\"event\": \"done\", \"name\": \"/pub/up/new/" + kUmlautName + "\"}");
    // Only the beginning is compared, since the text after 550 is the server's own and differs
    // between the two.
    EXPECT_EQ(events[1].rfind("{\"event\": \"failed\", \"name\": \"/pub/up/new/gone\", \"exit\": 6, \"message\": "
                              "\"removal of /pub/up/new/gone failed: the server answered: 550 ",
                              0),
              0u)
        << events[1];
    EXPECT_EQ(events[2], "{\"event\": \"summary\", \"entries\": 2, \"done\": 1, \"failed\": 1}");
    EXPECT_TRUE(entriesOf(remote("pub/up/new")).empty());
}

// Each TEST_P above runs once for each server. The lambda gives the readable suffix of the test
// names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, FtpSeveralFiles,
                         ::testing::Values(ftptest::RealFtpServer::Vsftpd, ftptest::RealFtpServer::Pyftpdlib),
                         [](const ::testing::TestParamInfo<ftptest::RealFtpServer::Kind>& server) {
                             return std::string(server.param == ftptest::RealFtpServer::Vsftpd ? "vsftpd"
                                                                                               : "pyftpdlib");
                         });

// The hostile server takes one connection: every run below logs on once or fails.
TEST(FtpSeveralFilesHostile, RefusalsEndInTheirSummaryAndExitCode)
{
    // message is the whole error output and arrived the whole content of the target folder, so an
    // additional line or a leftover part fails the test as well.
    struct Case {
        const char* name;
        const char* passReply;
        std::vector<std::string> paths;
        int exitCode;
        std::string message;
        std::set<std::string> arrived;
    };
    // In the first case the refused file comes first, so file.bin proves that the run went on; the
    // mixed result gives 10. In the second both files fail at the logon, and its code 5 is kept.
    const Case cases[] = {
        {"550 for one of several files",
         "230 logged on\r\n",
         {"/gone.bin", "/file.bin"},
         10,
         "tarntool: 1 of 2 files failed:\n  download of /gone.bin failed: the server answered: 550 no such file\n",
         {"file.bin"}},
        {"530: every file fails for the one cause",
         "530 not you\r\n",
         {"/file.bin", "/other.bin"},
         5,
         "tarntool: 2 of 2 files failed:\n  logon to 127.0.0.1 failed: the server answered: 530 not you\n"
         "  logon to 127.0.0.1 failed: the server answered: 530 not you\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        HostileServer::Script script;
        script.data = pattern(1000);
        script.passReply = c.passReply;
        HostileServer server(script);
        std::string words;
        for (const std::string& path : c.paths)
            words += quote(server.url(path)) + " ";
        fs::create_directories(dir / "out");
        const auto r = tool(dir.str(), "ftp get " + words + quote(dir / "out") + " --timeout 3");
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(entriesOf(dir / "out"), c.arrived);
        const std::vector<std::string> commands = server.commands();
        // Holds for the 530 too: the second file is reported with the first one's cause, without a
        // second attempt to log on.
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "USER anonymous"), 1);
    }
}

// The connection drops in the first file; the logon again for the second
// takes the password typed at the prompt for the first.
TEST(FtpSeveralFilesHostile, ALogonAgainDoesNotAskForThePasswordAgain)
{
    // The tool must see a terminal to ask for a password, and the script program provides one.
    if (ftptest::missing(fs::exists("/usr/bin/script") ? "" : "script (bsdutils) is missing"))
        return;
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(100000);
    // The first file breaks off after 30000 of its 100000 bytes; closeOnce leaves the second
    // session alone, so that gone.bin gets its 550.
    script.closeAfter = 30000;
    script.closeOnce = true;
    // Two at once: the logon again may come before the server has ended
    // the dropped session.
    script.sessions = 2;
    HostileServer server(script);
    fs::create_directories(dir / "out");
    // A user but no password in the address, which is what makes the tool ask.
    const std::string address = "ftp://alice@127.0.0.1:" + std::to_string(server.port());
    // A password variable from the test's own environment would keep the prompt away, hence env
    // -u. With --foreground the tool may still read from the terminal under timeout, which ends it
    // after 20 seconds if it hangs.
    const auto r = tooltest::typedOnTerminal(
        "env -u TARN_FTP_PASSWORD " + tooltest::homeIs(dir.str()) + " timeout --foreground 20 " +
            std::string(TARNTOOL_PATH) + " ftp get " + quote(address + "/file.bin") + " " +
            quote(address + "/gone.bin") + " " + quote(dir / "out") + " -q --timeout 5",
        "alice@127.0.0.1:", "typed secret", dir.str());
    const std::string shown = tooltest::terminalText(r.out);
    // The drop and the 550 differ in cause: partly done.
    EXPECT_EQ(r.exitCode, 10) << shown;
    const std::string prompt = "Password for alice@127.0.0.1: ";
    const std::size_t first = shown.find(prompt);
    EXPECT_NE(first, std::string::npos) << shown;
    // The search goes on one character after the first prompt and must find no other.
    EXPECT_EQ(shown.find(prompt, first + 1), std::string::npos) << shown;
    EXPECT_NE(shown.find("download of /gone.bin failed: the server answered: 550 no such file"), std::string::npos)
        << shown;
    const std::vector<std::string> commands = server.commands();
    // Two logons with the same typed password: the first one and the one after the drop.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "PASS typed secret"), 2)
        << ::testing::PrintToString(commands);
}

TEST(FtpSeveralFilesHostile, NamesOfAListingNeverLeaveTheTarget)
{
    // The names in refused carry the '/' of the folder in front, so the absolute "/abs" of the
    // listing appears as "//abs".
    struct Case {
        const char* glob;
        std::vector<std::string> refused; // as the summary names them
    };
    const Case cases[] = {
        // '*' takes no '/': the names with one are never matched, those with
        // a backslash are matched and refused.
        {"*", {"/sub\\..\\..\\c", "/..\\evil"}},
        {"**", {"/../x", "//abs", "/a/../../b", "/sub\\..\\..\\c", "/..\\evil"}},
    };
    // Five names that climb, start at the root or do so with backslashes, and one harmless one
    // that has to arrive all the same.
    const char* const names[] = {"../x", "/abs", "a/../../b", "sub\\..\\..\\c", "..\\evil", "file.bin"};
    std::string listing;
    // Lines in the long form of a Unix listing; the size of 1000 is that of the data served below.
    for (const char* name : names)
        listing += std::string("-rw-r--r--   1 ftp ftp  1000 Jan 01  2020 ") + name + "\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glob);
        TempDir dir;
        HostileServer::Script script;
        script.data = pattern(1000);
        script.listing = listing;
        HostileServer server(script);
        // Three levels down, so that a name climbing one or two folders would still land inside
        // dir, where the checks below see it.
        const std::string target = dir / "deep/down/target";
        fs::create_directories(target);
        const auto r = tool(dir.str(), "ftp get " + quote(server.url(std::string("/") + c.glob)) + " " + quote(target) +
                                           " --timeout 3");
        EXPECT_EQ(r.exitCode, 10) << r.err;
        EXPECT_EQ(entriesOf(target), (std::set<std::string>{"file.bin"}));
        EXPECT_EQ(contentOf(fs::path(target) / "file.bin"), script.data);
        // Nothing beside or above the target, nothing but the one RETR.
        EXPECT_EQ(entriesOf(dir / "deep/down"), (std::set<std::string>{"target/"}));
        EXPECT_EQ(entriesOf(dir / "deep"), (std::set<std::string>{"down/"}));
        std::vector<std::string> retrieved;
        for (const std::string& command : server.commands())
            if (command.rfind("RETR ", 0) == 0)
                retrieved.push_back(command);
        // The refused names are not even requested from the server.
        EXPECT_EQ(retrieved, std::vector<std::string>{"RETR /file.bin"});
        // One more than the refused names, for file.bin: "2 of 3" for the single star, "5 of 6"
        // for the double one.
        EXPECT_NE(r.err.find(std::to_string(c.refused.size()) + " of " + std::to_string(c.refused.size() + 1) +
                             " files failed:"),
                  std::string::npos)
            << r.err;
        for (const std::string& name : c.refused)
            EXPECT_NE(r.err.find("\n  refused " + name + ": the name "), std::string::npos) << name << "\n" << r.err;
    }
}

// A local path that ends with '/' is a folder and the file keeps its remote name; without it the
// last part is the file's new name. In both cases the folders above are missing at first.
TEST(FtpSeveralFilesHostile, CreateDirsMakesTheFoldersOfOneDownload)
{
    struct Case {
        const char* local;
        const char* file;
    };
    const Case cases[] = {{"a/b/", "a/b/file.bin"}, {"c/d/named.bin", "c/d/named.bin"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        TempDir dir;
        HostileServer::Script script;
        script.data = "payload";
        HostileServer server(script);
        const auto r = tool(dir.str(), "ftp get " + quote(server.url("/file.bin")) + " " + quote(dir / c.local) +
                                           " --create-dirs --timeout 3");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readFile(dir / c.file), "payload");
    }
}

// A '[' written as %5B is the character itself: the address names one file,
// or in a glob stands for itself.
TEST(FtpSeveralFilesHostile, EscapedGlobCharactersStandForThemselves)
{
    // lists tells whether the address needs a listing: a plain file is fetched directly, a glob
    // only after LIST.
    struct Case {
        const char* path;
        bool lists;
    };
    // Both decode to a[1] and differ in the star, the only character here that makes a glob.
    const Case cases[] = {{"/a%5B1%5D.bin", false}, {"/a%5B1%5D*", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TempDir dir;
        HostileServer::Script script;
        script.data = "one file";
        script.dataPath = "/a[1].bin";
        // a1.bin is the decoy: with [1] read as a set of characters the pattern would match it and
        // miss a[1].bin.
        script.listing = "-rw-r--r--   1 ftp ftp  8 Jan 01  2020 a[1].bin\r\n"
                         "-rw-r--r--   1 ftp ftp  8 Jan 01  2020 a1.bin\r\n";
        HostileServer server(script);
        fs::create_directories(dir / "out");
        const auto r = tool(dir.str(),
                            "ftp get " + quote(server.url(c.path)) + " " + quote(dir / "out") + " --timeout 3");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(entriesOf(dir / "out"), (std::set<std::string>{"a[1].bin"}));
        EXPECT_EQ(holds(server.commands(), "LIST /"), c.lists);
        EXPECT_FALSE(holds(server.commands(), "RETR /a1.bin"));
    }
}

// The interrupt has to end the whole run and not just the current file, and the summary must still
// name the file that was never begun.
TEST(FtpSeveralFilesHostile, CtrlCKeepsThePartAndStartsNoFurtherFile)
{
    TempDir dir;
    HostileServer::Script script;
    script.data = pattern(1000);
    // The server falls silent after 300 of 1000 bytes, which holds the tool in the middle of the
    // first file.
    script.stallAfter = 300;
    HostileServer server(script);
    fs::create_directories(dir / "out");
    tooltest::ToolProcess process(
        {"ftp", "get", server.url("/file.bin"), server.url("/next.bin"), dir / "out", "--timeout", "20"},
        dir / "stdout", dir / "stderr");
    // The part's name as the tool joins it to the folder given.
    const std::string part = (fs::path(dir / "out") / "file.bin.part").string();
    // Waits for the bytes on disk and not only for their sending, because the message and the
    // part's content below depend on all 300 having been written.
    ASSERT_TRUE(tooltest::eventually([&] { return fs::exists(part) && fs::file_size(part) == 300; }, 10000));
    process.interrupt();
    ASSERT_TRUE(process.waitEnd(5000));
    // The interrupt decides the exit code, although the summary counts both files as failed.
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(tooltest::ToolProcess::text(dir / "stderr"),
              "tarntool: 2 of 2 files failed:\n  download of /file.bin failed: interrupted by Ctrl-C; 300 bytes kept "
              "in " +
                  part + " for --resume\n  /next.bin not started: interrupted by Ctrl-C\n");
    EXPECT_EQ(readFile(part), script.data.substr(0, 300));
    EXPECT_FALSE(holds(server.commands(), "RETR /next.bin"));

    // --resume takes the part up where it was left.
    HostileServer::Script whole;
    whole.data = script.data;
    HostileServer second(whole);
    // Both addresses are given again, but this server has no next.bin to give, so a finished
    // file.bin and one failure make the 10 below.
    const auto r = tool(dir.str(), "ftp get " + quote(second.url("/file.bin")) + " " + quote(second.url("/next.bin")) +
                                       " " + quote(dir / "out") + " --resume");
    EXPECT_EQ(r.exitCode, 10) << r.err;
    EXPECT_EQ(readFile(dir / "out/file.bin"), script.data);
    // 300 is the length of the part. The comparison with the full data shows that the rest was
    // added behind it.
    EXPECT_TRUE(holds(second.commands(), "REST 300"));
    EXPECT_EQ(entriesOf(dir / "out"), (std::set<std::string>{"file.bin"}));
}

} // namespace
