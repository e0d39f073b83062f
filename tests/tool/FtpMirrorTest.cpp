// tarntool ftp mirror: trees both ways against vsftpd (LIST only) and
// pyftpdlib (MLSD), several sessions, a second run that moves nothing,
// deletions, globs, the JSON events, the rate limit, progress, links; a
// hostile listing whose names would leave the target; faults (a connection
// dropped in a file or a listing, Ctrl-C, a full disk), each finished by the
// next run.
#include "HostileServer.h"
#include "ToolRun.h"

#include "support/FileTree.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using testsupport::differences;
using testsupport::quote;
using testsupport::readFile;
using testsupport::readTree;
using testsupport::TempDir;
using testsupport::writeTree;
using tooltest::HostileServer;
using tooltest::pattern;
using tooltest::tool;

namespace {

namespace fs = std::filesystem;

// Nested folders, blanks and non-ASCII names, empty files, an empty folder.
// Folders end with '/'.
const std::map<std::string, std::string> kTree = {
    {"scan 1/", ""},
    {"scan 1/pos/", ""},
    {"scan 1/pos/p1.ptx", "1 2 3\n"},
    {"scan 1/image.bin", std::string(300000, 'i') + "end"},
    {"Stra\xC3\x9F"
     "e.txt",
     "street"},
    {"empty.txt", ""},
    {"also empty.bin", ""},
    {"nothing here/", ""},
    {"project.xml", "<project/>"},
};

// The last line of the output.
std::string lastLine(const std::string& out)
{
    const std::size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos)
        return std::string();
    const std::size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1,
                      end + 1 - (start == std::string::npos ? 0 : start + 1));
}

class FtpMirror : public ftptest::RealServerTest
{
protected:
    testsupport::CommandResult mirror(const std::string& from, const std::string& to, const std::string& more = "")
    {
        return tool(home_.str(), "ftp mirror " + quote(from) + " " + quote(to) + " --timeout 5 " + more,
                    "TARN_FTP_PASSWORD=guest@example.com");
    }
    TempDir home_;
    TempDir dir_;
};

TEST_P(FtpMirror, DownloadsATreeOverSessionsAndASecondRunMovesNothing)
{
    writeTree(fs::path(server_->root()) / "pub" / "scans", kTree);
    const std::string target = dir_ / "scans";
    auto r = mirror(url("/pub/scans/"), target, "--parallel 3");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(differences(kTree, target), "");
    EXPECT_EQ(lastLine(r.out), "6 files transferred, 300025 bytes, 0 failed, 0 refused, 3 sessions") << r.out;

    r = mirror(url("/pub/scans"), target);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0 files transferred, 0 bytes, 0 failed, 0 refused, 1 session\n");

    // A changed file, one only here: --delete takes the extra away, the
    // globs leave the excluded one as it is.
    testsupport::writeFile(dir_ / "scans/extra.txt", "only here");
    testsupport::writeFile(dir_ / "scans/project.xml", "<changed locally, longer/>");
    testsupport::writeFile(dir_ / "scans/empty.txt", "not empty here");
    r = mirror(url("/pub/scans"), target, "--delete --exclude empty.txt --json");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto expected = kTree;
    expected["empty.txt"] = "not empty here";
    EXPECT_EQ(differences(expected, target), "");
    std::istringstream lines(r.out);
    std::vector<std::string> events;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.front() == '{' && line.back() == '}') << line;
        events.push_back(line);
    }
    EXPECT_TRUE(tooltest::holds(
        events, "{\"event\": \"done\", \"action\": \"transfer\", \"path\": \"project.xml\", \"size\": 10}"))
        << r.out;
    EXPECT_TRUE(tooltest::holds(events, "{\"event\": \"done\", \"action\": \"delete\", \"path\": \"extra.txt\"}"))
        << r.out;
}

TEST_P(FtpMirror, UploadsATreeAndASecondRunMovesNothing)
{
    const std::string source = dir_ / "scans";
    writeTree(source, kTree);
    auto r = mirror(source, url("/pub/up"), "--parallel 2 -q");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // Quiet: no line per file, only the summary.
    EXPECT_EQ(r.out, "6 files transferred, 300025 bytes, 0 failed, 0 refused, 2 sessions\n");
    EXPECT_EQ(differences(kTree, fs::path(server_->root()) / "pub" / "up"), "");
    r = mirror(source, url("/pub/up"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0 files transferred, 0 bytes, 0 failed, 0 refused, 1 session\n");
    // A dry run after a change names the file and changes nothing.
    testsupport::writeFile(dir_ / "scans/project.xml", "<project version=\"2\"/>");
    r = mirror(source, url("/pub/up"), "--dry-run");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("project.xml"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(server_->root() + "/pub/up/project.xml"), "<project/>");

    // --delete takes what only the server holds, a folder after what it holds.
    testsupport::writeFile(server_->root() + "/pub/up/nothing here/extra.txt", "only there");
    r = mirror(source, url("/pub/up"), "--delete");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    auto expected = kTree;
    expected["project.xml"] = "<project version=\"2\"/>";
    EXPECT_EQ(differences(expected, fs::path(server_->root()) / "pub" / "up"), "");
    EXPECT_NE(r.out.find("delete  nothing here/extra.txt\n"), std::string::npos) << r.out;
}

TEST_P(FtpMirror, ARateLimitedRunMovesEveryByte)
{
    writeTree(fs::path(server_->root()) / "pub" / "scans", kTree);
    const std::string target = dir_ / "scans";
    auto r = mirror(url("/pub/scans"), target, "--parallel 3 --limit-rate 4M -q");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(differences(kTree, target), "");
    r = mirror(target, url("/pub/back"), "--parallel 2 --limit-rate 3.5m -q");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(differences(kTree, fs::path(server_->root()) / "pub" / "back"), "");
    // get and put take the same limit.
    r = tool(home_.str(),
             "ftp get " + quote(url("/pub/scans/scan 1/image.bin")) + " " + quote(dir_ / "one.bin") +
                 " -q --limit-rate 1M --timeout 5",
             "TARN_FTP_PASSWORD=guest@example.com");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir_ / "one.bin"), kTree.at("scan 1/image.bin"));
    r = tool(home_.str(),
             "ftp put " + quote(dir_ / "one.bin") + " " + quote(url("/pub/one.bin")) +
                 " -q --limit-rate 1024K --timeout 5",
             "TARN_FTP_PASSWORD=guest@example.com");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(server_->root() + "/pub/one.bin"), kTree.at("scan 1/image.bin"));
    for (const char* bad : {"0", "fast", "5X", "1.2.3", "2MB", "-1"}) {
        r = mirror(url("/pub/scans"), target, std::string("--limit-rate=") + bad);
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--limit-rate"), std::string::npos) << bad << ": " << r.err;
    }
}

TEST_P(FtpMirror, ShowsProgressOnATerminal)
{
    if (ftptest::missing(fs::exists("/usr/bin/script") ? "" : "script (bsdutils) is missing"))
        return;
    writeTree(fs::path(server_->root()) / "pub" / "scans", kTree);
    // script gives the tool a terminal; its output is what the terminal
    // showed. On Linux the terminal is made 50 columns wide. Under Wine the
    // console over a terminal of no stated size is 80 columns wide, and a
    // narrower terminal gets lines wrapped by Wine's own console, which the
    // test would read as the tool's.
#ifdef _WIN32
    const std::string sizing;
    const std::size_t columns = 80;
#else
    const std::string sizing = "stty cols 50 rows 24; ";
    const std::size_t columns = 50;
#endif
    const auto onTerminal = [&](const std::string& target, const std::string& terminal, const std::string& more) {
        return testsupport::run("/usr/bin/script -qfec " +
                                quote(sizing + "env TARN_FTP_PASSWORD=guest@example.com " + terminal + " " +
                                      tooltest::homeIs(home_.str()) + " " + std::string(TARNTOOL_PATH) +
                                      " ftp mirror " + quote(url("/pub/scans")) + " " + quote(target) +
                                      " --parallel 2 --limit-rate 1M " + more) +
                                " /dev/null");
    };
    // The longest piece of progress drawn: a line of the whole ("files ...")
    // or one that ends with an erase, without the cursor controls. Each must
    // fit the terminal's columns.
    const auto longestPiece = [](const std::string& shown) {
        std::size_t longest = 0, start = 0;
        for (std::size_t i = 0; i <= shown.size(); ++i) {
            const bool erase = shown.compare(i, 3, "\x1b[K") == 0;
            if (i < shown.size() && !erase && shown[i] != '\r' && shown[i] != '\n')
                continue;
            const std::string piece = shown.substr(start, i - start);
            if (erase || piece.compare(0, 6, "files ") == 0)
                longest = std::max(longest, piece.size());
            if (shown.compare(i, 3, "\x1b[K") == 0 || shown.compare(i, 4, "\x1b[1A") == 0)
                i += shown[i + 2] == 'K' ? 2 : 3;
            start = i + 1;
        }
        return longest;
    };
    auto r = onTerminal(dir_ / "shown", "TERM=xterm COLUMNS=50", "");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string shown = tooltest::terminalText(r.out);
    // The files and bytes of the whole plan, the files in flight, and the
    // summary; no drawn line wider than the terminal.
    EXPECT_NE(shown.find("files 0/6  "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" of 293.0 KiB  "), std::string::npos) << shown;
    EXPECT_NE(shown.find("scan 1/image.bin "), std::string::npos) << shown;
    EXPECT_NE(shown.find("6 files transferred, 300025 bytes"), std::string::npos) << shown;
    EXPECT_LT(longestPiece(shown), columns) << shown;
#ifndef _WIN32
    // Two lines, the files in flight above the whole, redrawn in place.
    EXPECT_NE(shown.find("%\x1b[K\r\nfiles "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\x1b[1A\r"), std::string::npos) << shown;
    // A terminal that cannot move the cursor gets the one line.
    r = onTerminal(dir_ / "dumb", "TERM=dumb COLUMNS=50", "");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\rfiles 0/6  "), std::string::npos) << r.out;
    EXPECT_EQ(differences(kTree, dir_ / "dumb"), "");
#endif
    for (const char* more : {"-q", "--json"}) {
        r = onTerminal(dir_ / more, "TERM=xterm COLUMNS=50", more);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(tooltest::terminalText(r.out).find("files 0/6"), std::string::npos) << r.out;
        EXPECT_EQ(differences(kTree, dir_ / more), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpMirror,
                         ::testing::Values(ftptest::RealFtpServer::Vsftpd, ftptest::RealFtpServer::Pyftpdlib),
                         [](const ::testing::TestParamInfo<ftptest::RealFtpServer::Kind>& server) {
                             return std::string(server.param == ftptest::RealFtpServer::Vsftpd ? "vsftpd"
                                                                                               : "pyftpdlib");
                         });

TEST(FtpMirrorLimits, SessionsTheServerRefusesAreFewerAndTheRestGoesOn)
{
    // vsftpd answers a third connection from the address with 421.
    ftptest::RealFtpServer server(ftptest::RealFtpServer::Vsftpd);
    server.setVsftpdExtra("max_per_ip=2\n");
    if (ftptest::missing(server.start()))
        return;
    writeTree(fs::path(server.root()) / "pub" / "scans", kTree);
    TempDir dir, home;
    const std::string target = dir / "scans";
    const auto r = tool(home.str(),
                        "ftp mirror " + quote("ftp://127.0.0.1:" + std::to_string(server.port()) + "/pub/scans") + " " +
                            quote(target) + " --parallel 5 -q --timeout 5",
                        "TARN_FTP_PASSWORD=guest@example.com");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(differences(kTree, target), "");
    // Two at a time: a session may log on later, once another has gone, so
    // the count lies below the five asked for.
    const std::string prefix = "6 files transferred, 300025 bytes, 0 failed, 0 refused, ";
    ASSERT_EQ(r.out.compare(0, prefix.size(), prefix), 0) << r.out;
    const int sessions = std::atoi(r.out.c_str() + prefix.size());
    EXPECT_GE(sessions, 1) << r.out;
    EXPECT_LT(sessions, 5) << r.out;
}

TEST(FtpMirrorLinks, TheServersLinksAreSkippedUnlessFollowed)
{
    // vsftpd lists links as LIST's 'l' lines.
    ftptest::RealFtpServer server(ftptest::RealFtpServer::Vsftpd);
    if (ftptest::missing(server.start()))
        return;
    const std::string top = server.root() + "/pub/linked";
    writeTree(top, {{"sub/", ""}, {"sub/f.txt", "in sub"}});
    // Made on the Linux side, where the server sees them as links.
    ASSERT_EQ(
        testsupport::run("ln -s sub " + quote(top + "/tosub") + " && ln -s f.txt " + quote(top + "/sub/tof")).exitCode,
        0);
    TempDir dir, home;
    const auto run = [&](const std::string& target, const std::string& more) {
        return tool(home.str(),
                    "ftp mirror " + quote("ftp://127.0.0.1:" + std::to_string(server.port()) + "/pub/linked") + " " +
                        quote(target) + " --parallel 1 --timeout 5 " + more,
                    "TARN_FTP_PASSWORD=guest@example.com");
    };
    auto r = run(dir / "plain", "");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("skipped  sub/tof: link not followed\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("skipped  tosub: link not followed\n"), std::string::npos) << r.out;
    EXPECT_EQ(readTree(dir / "plain"), (std::map<std::string, std::string>{{"sub/", ""}, {"sub/f.txt", "in sub"}}));

    // Followed: a file and a folder as what they name; the links inside a
    // followed one stay links, so that no loop can start.
    r = run(dir / "followed", "--follow-links --json");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("{\"event\": \"skipped\", \"action\": \"link\", \"path\": \"tosub/tof\", \"reason\": "
                         "\"link to an unknown type, not followed\"}"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(
        readTree(dir / "followed"),
        (std::map<std::string, std::string>{
            {"sub/", ""}, {"sub/f.txt", "in sub"}, {"sub/tof", "in sub"}, {"tosub/", ""}, {"tosub/f.txt", "in sub"}}));
    // Gone before the server's folder is removed: under Wine the removal
    // of a folder holding Linux links did not end within the time-out.
    EXPECT_EQ(testsupport::run("rm " + quote(top + "/tosub") + " " + quote(top + "/sub/tof")).exitCode, 0);
}

TEST(FtpMirrorLinks, AFolderTheServerListsAgainThroughALinkIsRefusedAndTheRestArrives)
{
    // pyftpdlib's MLSD shows a link as what it names: up is a folder, with
    // the unique fact of the top.
    ftptest::RealFtpServer server(ftptest::RealFtpServer::Pyftpdlib);
    if (ftptest::missing(server.start()))
        return;
    const std::string top = server.root() + "/pub/looped";
    const std::map<std::string, std::string> tree = {
        {"a/", ""}, {"a/f.txt", "in a"}, {"a/b/", ""}, {"a/b/g.txt", "in b"}, {"top.txt", "at the top"}};
    writeTree(top, tree);
    ASSERT_EQ(
        testsupport::run("ln -s .. " + quote(top + "/a/up") + " && ln -s ../.. " + quote(top + "/a/b/upper")).exitCode,
        0);
    TempDir dir, home;
    const auto r = tool(home.str(),
                        "ftp mirror " + quote("ftp://127.0.0.1:" + std::to_string(server.port()) + "/pub/looped") +
                            " " + quote(dir / "target") + " --parallel 2 --timeout 5",
                        "TARN_FTP_PASSWORD=guest@example.com");
    EXPECT_EQ(r.exitCode, 10) << r.out << r.err;
    for (const char* loop : {"a/up", "a/b/upper"})
        EXPECT_NE(r.out.find(std::string("refused  ") + loop +
                             ": the server lists a folder already listed (a loop): not entered\n"),
                  std::string::npos)
            << loop << "\n"
            << r.out;
    EXPECT_EQ(lastLine(r.out), "3 files transferred, 18 bytes, 0 failed, 2 refused, 2 sessions") << r.out;
    EXPECT_EQ(r.err, "tarntool: mirror incomplete: 0 failed, 2 refused\n");
    EXPECT_EQ(readTree(dir / "target"), tree);
    EXPECT_EQ(testsupport::run("rm " + quote(top + "/a/up") + " " + quote(top + "/a/b/upper")).exitCode, 0);
}

// A server without unique facts that lists a folder inside every folder (as
// a link back up would list): the listing ends at the depth limit, refused
// there, and what lies above it arrives.
TEST(FtpMirrorHostile, AListingWithoutEndStopsAtTheDepthLimit)
{
    TempDir dir, home;
    HostileServer::Script script;
    script.listing = "drwxr-xr-x 2 ftp ftp 0 Jan 01 2024 d\r\n";
    HostileServer server(script);
    const std::string target = dir / "target";
    const auto r = tool(home.str(), "ftp mirror " + quote(server.url("/")) + " " + quote(target) + " --timeout 3");
    EXPECT_EQ(r.exitCode, 10) << r.out << r.err;
    std::string deepest = "d";
    for (int level = 2; level <= 64; ++level)
        deepest += "/d";
    EXPECT_NE(r.out.find("refused  " + deepest + "/d: the folder lies more than 64 levels deep: not entered\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "tarntool: mirror incomplete: 0 failed, 1 refused\n");
    std::map<std::string, std::string> expected;
    for (std::string folder = "d"; folder.size() <= deepest.size(); folder += "/d")
        expected[folder + "/"] = "";
    EXPECT_EQ(readTree(target), expected);
}

#ifndef _WIN32
// Wine shows a Linux symbolic link as what it names, so this runs on Linux only.
TEST(FtpMirrorLinks, LocalLinksAreSkippedUnlessFollowedAndLoopsAreRefused)
{
    ftptest::RealFtpServer server(ftptest::RealFtpServer::Pyftpdlib);
    if (ftptest::missing(server.start()))
        return;
    TempDir dir, home;
    const fs::path source = dir / "source";
    writeTree(source, {{"real/", ""}, {"real/deep/", ""}, {"real/deep/x.txt", "x"}, {"real/f.txt", "f"}});
    fs::create_directory_symlink("real", source / "tofolder");
    fs::create_symlink("real/f.txt", source / "tofile");
    fs::create_directory_symlink("../..", source / "real" / "deep" / "loop");
    fs::create_symlink("nowhere", source / "dangling");
    const auto run = [&](const std::string& folder, const std::string& more) {
        return tool(home.str(),
                    "ftp mirror " + quote(source.string()) + " " +
                        quote("ftp://127.0.0.1:" + std::to_string(server.port()) + "/pub/" + folder) + " --timeout 5 " +
                        more,
                    "TARN_FTP_PASSWORD=guest@example.com");
    };
    const std::map<std::string, std::string> real = {
        {"real/", ""}, {"real/deep/", ""}, {"real/deep/x.txt", "x"}, {"real/f.txt", "f"}};
    auto r = run("plain", "");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* link : {"dangling", "real/deep/loop", "tofile", "tofolder"})
        EXPECT_NE(r.out.find(std::string("skipped  ") + link + ": link not followed\n"), std::string::npos) << r.out;
    EXPECT_EQ(readTree(fs::path(server.root()) / "pub" / "plain"), real);

    r = run("followed", "--follow-links");
    // The loop is refused: the run is partly done, and all else arrived.
    EXPECT_EQ(r.exitCode, 10) << r.out << r.err;
    EXPECT_NE(r.out.find("refused  real/deep/loop: the link leads into a folder it is in (a loop): not followed\n"),
              std::string::npos)
        << r.out;
    auto expected = real;
    expected.insert({{"tofile", "f"},
                     {"tofolder/", ""},
                     {"tofolder/deep/", ""},
                     {"tofolder/deep/x.txt", "x"},
                     {"tofolder/f.txt", "f"}});
    EXPECT_EQ(readTree(fs::path(server.root()) / "pub" / "followed"), expected);
}
#endif

#ifndef _WIN32
// A target on a full disk: a tmpfs of 1 MiB mounted over it in a mount
// namespace of the tool's own (unshare -m, which needs root). Linux only:
// Wine's server lives outside that namespace.
TEST(FtpMirrorFaults, AFullDiskFailsWithItsCodeAndTheNextRunWithSpaceCompletes)
{
    ftptest::RealFtpServer server(ftptest::RealFtpServer::Pyftpdlib);
    if (ftptest::missing(server.start()))
        return;
    // The big file does not fit: its part, moved first (the biggest go
    // first), fills the disk, and the small ones find no room after it.
    std::map<std::string, std::string> tree = {
        {"a.txt", "small"}, {"nested/", ""}, {"nested/b.bin", pattern(200000)}, {"nested/big.bin", pattern(1500000)}};
    writeTree(fs::path(server.root()) / "pub" / "tree", tree);
    TempDir dir, home;
    const std::string target = dir / "target";
    const std::string kept = dir / "kept";
    fs::create_directories(fs::path(target));
    fs::create_directories(fs::path(kept));
    const std::string mirror = "env TARN_FTP_PASSWORD=guest@example.com " + tooltest::homeIs(home.str()) + " " +
                               std::string(TARNTOOL_PATH) + " ftp mirror " +
                               quote("ftp://127.0.0.1:" + std::to_string(server.port()) + "/pub/tree") + " " +
                               quote(target) + " --parallel 1 --timeout 5";
    // First run on the full disk, then the disk grown (space freed) and the
    // second run; what the tmpfs holds is copied out before it goes.
    const std::string script = "mount -t tmpfs -o size=1m tarntest " + quote(target) + " || exit 77; " + mirror +
                               " > " + quote(dir / "out1") + " 2> " + quote(dir / "err1") + "; echo $? > " +
                               quote(dir / "code1") + "; mount -o remount,size=8m " + quote(target) + " && " + mirror +
                               " > " + quote(dir / "out2") + " 2> " + quote(dir / "err2") + "; echo $? > " +
                               quote(dir / "code2") + "; cp -a " + quote(target + "/.") + " " + quote(kept);
    const auto r = testsupport::run("unshare -m sh -c " + quote(script) + " 2>&1");
    if (r.exitCode == 77 || r.exitCode == 127 || r.out.find("unshare:") != std::string::npos)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (unshare -m and mount need root): " << r.out;
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string out1 = readFile(dir / "out1");
    EXPECT_EQ(readFile(dir / "code1"), "8\n") << out1 << readFile(dir / "err1");
    EXPECT_NE(out1.find("failed  nested/big.bin: the part file cannot be written: No space left on device\n"),
              std::string::npos)
        << out1;
    const std::size_t summary = out1.find("not arrived:\n");
    EXPECT_NE(summary, std::string::npos) << out1;
    EXPECT_NE(out1.find("\n  nested/big.bin: the part file cannot be written: No space left on device\n", summary),
              std::string::npos)
        << out1;
    EXPECT_EQ(readFile(dir / "err1"), "tarntool: mirror incomplete: 3 failed, 0 refused\n");
    // The next run resumes the part and leaves every file right, no part.
    EXPECT_EQ(readFile(dir / "code2"), "0\n") << readFile(dir / "out2") << readFile(dir / "err2");
    EXPECT_NE(readFile(dir / "out2").find("resume  nested/big.bin  1500000 bytes\n"), std::string::npos)
        << readFile(dir / "out2");
    EXPECT_EQ(differences(tree, kept), "");
}
#endif

// A listing line of a file of the given size and name.
std::string listed(std::size_t size, const std::string& name)
{
    return "-rw-r--r-- 1 ftp ftp " + std::to_string(size) + " Jan 01 2024 " + name + "\r\n";
}

TEST(FtpMirrorHostile, NamesThatWouldLeaveTheTargetAreRefusedAndNothingIsWrittenOutside)
{
    TempDir dir, home;
    HostileServer::Script script;
    script.data = pattern(1000);
    script.listing = listed(5, "../x") + listed(5, "/abs") + listed(5, "a/../../b") + listed(5, "sub\\..\\..\\c") +
                     listed(5, "not\xFFutf8") + listed(1000, "file.bin");
    HostileServer server(script);
    const std::string target = dir / "in/target";
    fs::create_directories(fs::path(target));
    const auto r = tool(home.str(), "ftp mirror " + quote(server.url("/")) + " " + quote(target) + " --timeout 3");
    EXPECT_EQ(r.exitCode, 10) << r.out << r.err;
    for (const char* name : {"../x", "/abs", "a/../../b", "sub\\..\\..\\c"})
        EXPECT_NE(r.out.find(std::string("refused  ") + name + ": "), std::string::npos) << name << "\n" << r.out;
    // Only the safe file arrived; nothing above the target, nothing below but it.
    EXPECT_EQ(readTree(dir.str()), (std::map<std::string, std::string>{
                                       {"in/", ""}, {"in/target/", ""}, {"in/target/file.bin", pattern(1000)}}));
    // A name that is not UTF-8 has no local form: refused as well.
    EXPECT_NE(r.out.find("refused  not"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "tarntool: mirror incomplete: 0 failed, 5 refused\n");
}

TEST(FtpMirrorHostile, AConnectionDroppedInAFileIsFinishedByTheNextRun)
{
    TempDir dir, home;
    const std::string target = dir / "target";
    HostileServer::Script script;
    script.data = pattern(200000);
    // The server serves one session: after the drop, the next file's new
    // logon finds no server, and the summary names that file too.
    script.listing = listed(200000, "file.bin") + listed(10, "later.bin");
    script.closeAfter = 70000;
    {
        HostileServer dropping(script);
        const auto r = tool(home.str(), "ftp mirror " + quote(dropping.url("/")) + " " + quote(target) +
                                            " --timeout 2 --parallel 1");
        // Nothing arrived, for two causes (a drop, a logon timed out): partly done.
        EXPECT_EQ(r.exitCode, 10) << r.out << r.err;
        EXPECT_NE(r.out.find("failed  file.bin: the connection was closed\n"), std::string::npos) << r.out;
        const std::size_t summary = r.out.find("not arrived:\n  file.bin: the connection was closed\n"
                                               "  later.bin: the session could not log on again: logon to ");
        EXPECT_NE(summary, std::string::npos) << r.out;
        EXPECT_EQ(lastLine(r.out), "0 files transferred, 70000 bytes, 2 failed, 0 refused, 1 session");
        EXPECT_FALSE(fs::exists(fs::path(target) / "file.bin"));
    }
    script.listing = listed(200000, "file.bin");
    script.closeAfter = std::string::npos;
    HostileServer whole(script);
    const auto r = tool(home.str(), "ftp mirror " + quote(whole.url("/")) + " " + quote(target) + " --timeout 3");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The file is whole and no part is left.
    EXPECT_EQ(readTree(target), (std::map<std::string, std::string>{{"file.bin", pattern(200000)}}));
}

TEST(FtpMirrorHostile, AnUploadsPartIsResumedByAppeWhereTheServerOffersNoRestStream)
{
    TempDir dir, home;
    const std::string source = dir / "source";
    fs::create_directories(fs::path(source));
    testsupport::writeFile(source + "/up.bin", pattern(1000));
    // The server lists by MLSD a part of 300 bytes written after the local
    // file (in 2100); it offers no REST STREAM.
    HostileServer::Script script;
    script.featReply = "211-Features:\r\n MLST type*;size*;modify*;\r\n211 End\r\n";
    script.listing = "type=file;size=300;modify=21000101000000; up.bin.part\r\n";
    script.size = 1000;
    HostileServer server(script);
    const auto r = tool(home.str(), "ftp mirror " + quote(source) + " " + quote(server.url("/")) + " --timeout 3");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "resume  up.bin  1000 bytes\n1 file transferred, 700 bytes, 0 failed, 0 refused, 1 session\n");
    EXPECT_TRUE(tooltest::holds(server.commands(), "APPE /up.bin.part")) << ::testing::PrintToString(server.commands());
    EXPECT_EQ(server.stored(), pattern(1000).substr(300));
    EXPECT_TRUE(tooltest::holds(server.commands(), "RNTO /up.bin"));
}

TEST(FtpMirrorHostile, VerifyChecksEveryFileByTheServersHash)
{
    // The hashes of "abc" (the FIPS 180-2 and RFC 1321 examples; CRC32 as zip
    // computes it), each in the reply form of its command.
    const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    struct Case {
        const char* name;
        const char* feature;
        const char* command;
        std::string hashReply;
        int exitCode;
    };
    const Case cases[] = {
        {"XSHA256, the same hash", "XSHA256", "XSHA256 /file.bin", "250 " + sha256 + "\r\n", 0},
        {"upper-case digits", "XSHA256", "XSHA256 /file.bin",
         "250 BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\r\n", 0},
        {"HASH names its algorithm", "HASH SHA-256*;MD5", "HASH /file.bin",
         "213 SHA-256 0-3 " + sha256 + " /file.bin\r\n", 0},
        {"XSHA1", "XSHA1", "XSHA1 /file.bin", "250 a9993e364706816aba3e25717850c26c9cd0d89d\r\n", 0},
        {"XMD5", "XMD5", "XMD5 /file.bin", "250 900150983cd24fb0d6963f7d28e17f72\r\n", 0},
        {"XCRC", "XCRC", "XCRC /file.bin", "250 352441C2\r\n", 0},
        // The one file failed its check: the exit code of a mismatch.
        {"another hash", "XSHA256", "XSHA256 /file.bin", "250 " + std::string(64, '0') + "\r\n", 9},
        {"HASH with another algorithm's length", "HASH", "HASH /file.bin", "213 SHA-1 0-3 " + sha256 + " /file.bin\r\n",
         9},
        {"no hash in the reply", "XSHA256", "XSHA256 /file.bin", "250 done\r\n", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, home;
        HostileServer::Script script;
        script.data = "abc";
        script.listing = listed(3, "file.bin");
        script.featReply = std::string("211-Features:\r\n ") + c.feature + "\r\n211 End\r\n";
        script.hashReply = c.hashReply;
        HostileServer server(script);
        const std::string target = dir / "target";
        const auto r = tool(home.str(),
                            "ftp mirror " + quote(server.url("/")) + " " + quote(target) + " --verify --timeout 3");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_EQ(fs::exists(fs::path(target) / "file.bin"), c.exitCode == 0);
        // A file whose hash is wrong leaves no part to resume.
        EXPECT_FALSE(fs::exists(fs::path(target) / "file.bin.part"));
        EXPECT_TRUE(tooltest::holds(server.commands(), c.command));
    }
}

TEST(FtpMirrorHostile, AListingCutOffWritesNothing)
{
    TempDir dir, home;
    HostileServer::Script script;
    script.data = pattern(1000);
    for (int i = 0; i < 100; ++i)
        script.listing += listed(1000, "file" + std::to_string(i) + ".bin");
    script.closeAfter = 2000;
    const std::string target = dir / "target";
    {
        HostileServer server(script);
        const auto r = tool(home.str(), "ftp mirror " + quote(server.url("/")) + " " + quote(target) + " --timeout 3");
        // The plan needs the whole listing: a part of it moves nothing.
        EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(readTree(target), (std::map<std::string, std::string>{}));
    }
    // The next run, with the whole listing, brings the file (the server
    // serves /file.bin only and refuses the others with 550).
    script.closeAfter = std::string::npos;
    script.listing = listed(1000, "file.bin");
    HostileServer whole(script);
    const auto r = tool(home.str(), "ftp mirror " + quote(whole.url("/")) + " " + quote(target) + " --timeout 3");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(readTree(target), (std::map<std::string, std::string>{{"file.bin", pattern(1000)}}));
}

TEST(FtpMirrorHostile, CtrlCKeepsThePartAndTheNextRunFinishes)
{
    TempDir dir, home;
    const std::string target = dir / "target";
    HostileServer::Script script;
    script.data = pattern(1000);
    script.listing = listed(1000, "file.bin");
    script.stallAfter = 300;
    {
        HostileServer stalling(script);
        tooltest::ToolProcess process({"ftp", "mirror", stalling.url("/"), target, "--timeout", "20"}, dir / "out",
                                      dir / "err");
        const std::string part = target + "/file.bin.part";
        ASSERT_TRUE(tooltest::eventually([&] { return fs::exists(part) && fs::file_size(part) == 300; }, 10000));
        process.interrupt();
        ASSERT_TRUE(process.waitEnd(5000));
        EXPECT_EQ(process.exitCode(), 130) << tooltest::ToolProcess::text(dir / "err");
        EXPECT_EQ(readFile(part), script.data.substr(0, 300));
        EXPECT_FALSE(fs::exists(fs::path(target) / "file.bin"));
    }
    script.stallAfter = std::string::npos;
    HostileServer whole(script);
    const auto r = tool(home.str(), "ftp mirror " + quote(whole.url("/")) + " " + quote(target) + " --timeout 3");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(readTree(target), (std::map<std::string, std::string>{{"file.bin", pattern(1000)}}));
}

TEST(FtpMirrorLogon, APasswordTypedAtThePromptServesEverySession)
{
    if (ftptest::missing(fs::exists("/usr/bin/script") ? "" : "script (bsdutils) is missing"))
        return;
    TempDir dir, home;
    const std::string source = dir / "source";
    fs::create_directories(fs::path(source));
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        testsupport::writeFile(source + "/" + name, pattern(1000));
    // Three sessions at once; the typist types the password once only.
    HostileServer::Script script;
    script.size = 1000;
    script.sessions = 3;
    HostileServer server(script);
    const auto r = tooltest::typedOnTerminal(
        "env -u TARN_FTP_PASSWORD " + tooltest::homeIs(home.str()) + " timeout --foreground 20 " +
            std::string(TARNTOOL_PATH) + " ftp mirror " + quote(source) + " " +
            quote("ftp://alice@127.0.0.1:" + std::to_string(server.port()) + "/") + " --parallel 3 -q --timeout 5",
        "alice@127.0.0.1:", "typed secret", home.str());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string shown = tooltest::terminalText(r.out);
    const std::string prompt = "Password for alice@127.0.0.1: ";
    const std::size_t first = shown.find(prompt);
    EXPECT_NE(first, std::string::npos) << shown;
    EXPECT_EQ(shown.find(prompt, first + 1), std::string::npos) << shown;
    EXPECT_NE(shown.find("3 files transferred, 3000 bytes, 0 failed, 0 refused, 3 sessions"), std::string::npos)
        << shown;
    const auto commands = server.commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "PASS typed secret"), 3)
        << ::testing::PrintToString(commands);
}

TEST(FtpMirrorUsage, OneSideMustBeAnAddress)
{
    TempDir dir, home;
    for (const std::string& arguments :
         {"ftp mirror " + quote(dir / "a") + " " + quote(dir / "b"), std::string("ftp mirror ftp://h/a ftp://h/b")}) {
        const auto r = tool(home.str(), arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_EQ(r.err, "tarntool: one of SOURCE and TARGET must be an ftp:// or ftps:// address, the other a local "
                         "folder\n");
    }
}

} // namespace
