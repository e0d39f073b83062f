// tarntool ftp ls and probe with hostile names and replies: what reaches the
// terminal is escaped, the JSON is always valid, output errors are failures,
// and sizes past 32 bits are shown whole.
#include "HostileServer.h"
#include "ServerProcess.h"
#include "ToolRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utime.h>
#include <vector>

using testsupport::quote;
using testsupport::TempDir;
using tooltest::HostileServer;
using tooltest::tool;

namespace {

const char* const kHostileNames = "plain\r\n"
                                  "\x1b]0;pwned\x07title\r\n"
                                  "caf\xe9\r\n"
                                  "\xc2\x9b"
                                  "csi\r\n"
                                  "del\x7f\r\n"
                                  "\xc3\xbcn\xc3\xaf\r\n";

} // namespace

TEST(FtpLs, NamesFromTheServerAreEscaped)
{
    TempDir home;
    HostileServer::Script script;
    script.data = kHostileNames;
    HostileServer server(script);
    const auto r = tool(home.str(), "ftp ls " + quote(server.url("/")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "plain\n\\x1b]0;pwned\\x07title\ncaf\\xe9\n\\xc2\\x9bcsi\ndel\\x7f\n\xc3\xbcn\xc3\xaf\n");
}

TEST(FtpLs, JsonIsValidWithALosslessFormOfNamesThatAreNotUtf8)
{
    TempDir home;
    HostileServer::Script script;
    script.data = kHostileNames;
    HostileServer server(script);
    const auto r = tool(home.str(), "ftp ls --json " + quote(server.url("/")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "[\n"
                     "  {\"name\": \"plain\"},\n"
                     "  {\"name\": \"\\u001b]0;pwned\\u0007title\"},\n"
                     "  {\"name\": \"caf\xef\xbf\xbd\", \"name_hex\": \"636166e9\"},\n"
                     "  {\"name\": \"\\u009bcsi\"},\n"
                     "  {\"name\": \"del\\u007f\"},\n"
                     "  {\"name\": \"\xc3\xbcn\xc3\xaf\"}\n"
                     "]\n");
    // An independent reader agrees, and gets the bytes back from name_hex.
    testsupport::writeFile(home / "list.json", r.out);
    const auto check = testsupport::run("/usr/bin/python3 -c " +
                                        quote("import json,sys\n"
                                              "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                                              "print(ascii([e['name'] for e in d]))\n"
                                              "print(bytes.fromhex(d[2]['name_hex']))\n") +
                                        " " + quote(home / "list.json"));
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, "['plain', '\\x1b]0;pwned\\x07title', 'caf\\ufffd', '\\x9bcsi', 'del\\x7f', '\\xfcn\\xef']\n"
                         "b'caf\\xe9'\n");
}

TEST(FtpLs, BidirectionalControlsAreEscapedInTextAndJson)
{
    // An override (U+202E) and an isolate pair (U+2066, U+2069) reorder what a
    // terminal shows; the first and last of both ranges are covered.
    const struct {
        const char* name;
        const char* text;
        const char* json;
    } cases[] = {
        {"\xe2\x80\xaa"
         "a",
         "\\xe2\\x80\\xaaa", "\\u202aa"},
        {"evil\xe2\x80\xaetxt.exe", "evil\\xe2\\x80\\xaetxt.exe", "evil\\u202etxt.exe"},
        {"\xe2\x81\xa6iso\xe2\x81\xa9", "\\xe2\\x81\\xa6iso\\xe2\\x81\\xa9", "\\u2066iso\\u2069"},
        // Neighbours of the ranges stay as they are.
        {"\xe2\x80\xa9x\xe2\x80\xaf\xe2\x81\xaa", "\xe2\x80\xa9x\xe2\x80\xaf\xe2\x81\xaa",
         "\xe2\x80\xa9x\xe2\x80\xaf\xe2\x81\xaa"},
    };
    TempDir home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HostileServer::Script script;
        script.data = std::string(c.name) + "\r\n";
        HostileServer plain(script);
        const auto r = tool(home.str(), "ftp ls " + quote(plain.url("/")));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.text) + "\n");
        HostileServer json(script);
        const auto j = tool(home.str(), "ftp ls --json " + quote(json.url("/")));
        EXPECT_EQ(j.exitCode, 0) << j.err;
        EXPECT_EQ(j.out, "[\n  {\"name\": \"" + std::string(c.json) + "\"}\n]\n");
    }
}

TEST(FtpLs, RepliesFromTheServerAreEscaped)
{
    TempDir home;
    HostileServer::Script script;
    script.listReply = "550 \x1b[2Jgone\r\n";
    HostileServer server(script);
    auto r = tool(home.str(), "ftp ls " + quote(server.url("/")) + " --timeout 2");
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_EQ(r.err, "tarntool: listing of " + server.url("/") + " failed: the server answered: 550 \\x1b[2Jgone\n");

    HostileServer::Script greeting;
    greeting.greeting = "220 \x1b]0;title\x07hi\r\n";
    HostileServer greeter(greeting);
    r = tool(home.str(), "ftp probe " + quote(greeter.url()) + " --timeout 2");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("< 220 \\x1b]0;title\\x07hi\n> USER anonymous\n", 0), 0u) << r.out;
}

TEST(FtpLs, WriteErrorOnStandardOutputIsAFailure)
{
    TempDir home;
    HostileServer::Script script;
    script.data = "a\r\nb\r\n";
    HostileServer server(script);
    const auto r = testsupport::run("sh -c " + quote(tooltest::homeIs(home.str()) + " " + std::string(TARNTOOL_PATH) +
                                                     " ftp ls " + quote(server.url("/")) + " >/dev/full"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tarntool: cannot write to standard output: no space left on device\n");
}

// Scan files are gigabytes: a size past 32 bits reaches the terminal and the
// JSON whole on every system (long has 32 bits on Windows), from a LIST line
// as from an MLSD line.
TEST(FtpLs, SizesBeyond32BitsAreShownWhole)
{
    const char* const kMlstFeatures = "211-Features:\r\n MLST type*;size*;modify*;UNIX.mode*;\r\n211 End\r\n";
    const struct {
        const char* what;
        const char* featReply; // nullptr: an old server without FEAT, so LIST
        const char* listing;
        const char* command;
        const char* longText;
        const char* json;
    } cases[] = {
        {"LIST", nullptr,
         "-rw-r--r-- 1 scan survey 5368709120 Mar 20  2023 scan 5.e57\r\n"
         "-rw-r--r-- 1 scan survey 2147483648 Mar 21  2023 two.e57\r\n",
         "LIST /",
         "file\t5368709120\t2023-03-20 (day)\t-rw-r--r--\tscan 5.e57\n"
         "file\t2147483648\t2023-03-21 (day)\t-rw-r--r--\ttwo.e57\n",
         "[\n"
         "  {\"name\": \"scan 5.e57\", \"kind\": \"file\", \"size\": 5368709120, \"time\": \"2023-03-20\", "
         "\"exactness\": \"day\", \"attributes\": \"-rw-r--r--\"},\n"
         "  {\"name\": \"two.e57\", \"kind\": \"file\", \"size\": 2147483648, \"time\": \"2023-03-21\", "
         "\"exactness\": \"day\", \"attributes\": \"-rw-r--r--\"}\n"
         "]\n"},
        {"MLSD", kMlstFeatures,
         "type=cdir;modify=20230320000000; /\r\n"
         "type=file;size=5368709120;modify=20230320101500;UNIX.mode=0644; scan 5.e57\r\n"
         "type=file;size=2147483648;modify=20230321101500;UNIX.mode=0644; two.e57\r\n",
         "MLSD /",
         "file\t5368709120\t2023-03-20T10:15:00Z (utc)\t-rw-r--r--\tscan 5.e57\n"
         "file\t2147483648\t2023-03-21T10:15:00Z (utc)\t-rw-r--r--\ttwo.e57\n",
         "[\n"
         "  {\"name\": \"scan 5.e57\", \"kind\": \"file\", \"size\": 5368709120, \"time\": \"2023-03-20T10:15:00Z\", "
         "\"exactness\": \"utc\", \"attributes\": \"-rw-r--r--\"},\n"
         "  {\"name\": \"two.e57\", \"kind\": \"file\", \"size\": 2147483648, \"time\": \"2023-03-21T10:15:00Z\", "
         "\"exactness\": \"utc\", \"attributes\": \"-rw-r--r--\"}\n"
         "]\n"},
    };
    TempDir home;
    for (const auto& c : cases) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (json ? " --json" : ""));
            HostileServer::Script script;
            if (c.featReply != nullptr)
                script.featReply = c.featReply;
            script.data = c.listing;
            HostileServer server(script);
            const auto r = tool(home.str(),
                                "ftp ls --long " + std::string(json ? "--json " : "") + quote(server.url("/")));
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, json ? c.json : c.longText);
            const std::vector<std::string> commands = server.commands();
            EXPECT_NE(std::find(commands.begin(), commands.end(), c.command), commands.end());
        }
    }
}

// Whatever form NLST gives a name in, and whether the listing is of names or
// of records, text or JSON, the entries are the bare names in the listed
// folder, as curl -l prints them; the folder itself and its parent are left
// out.
TEST(FtpLs, NamesAreBareInEveryForm)
{
    TempDir home;
    const struct {
        const char* name;
        const char* listed; // as the server sends it
        const char* bare;   // "": not an entry
    } forms[] = {
        {"absolute", "/pub/x", "x"},
        {"double slash", "/pub//y", "y"},
        {"bare", "z", "z"},
        {"relative", "pub/w", "w"},
        {"folder slash", "/pub/sub/", "sub"},
        {"the folder", "/pub/.", ""},
        {"its parent", "/pub/..", ""},
        {"a dot", ".", ""},
    };
    std::string names, records, expected;
    for (const auto& f : forms) {
        names += std::string(f.listed) + "\r\n";
        records += "type=file;size=3; " + std::string(f.listed) + "\r\n";
        if (*f.bare)
            expected += std::string(f.bare) + "\n";
    }
    const struct {
        const char* options;
        bool machineReadable;
        // How the names are read back from the output.
        const char* reader;
    } outputs[] = {
        {"", false, nullptr},
        {" --json", false, "print('\\n'.join(e['name'] for e in json.load(open(sys.argv[1]))))"},
        {" --long", true, "print('\\n'.join(l.split('\\t')[-1] for l in open(sys.argv[1]).read().splitlines()))"},
        {" --long --json", true, "print('\\n'.join(e['name'] for e in json.load(open(sys.argv[1]))))"},
    };
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.options);
        HostileServer::Script script;
        script.data = o.machineReadable ? records : names;
        if (o.machineReadable)
            script.featReply = "211-Features:\r\n MLST type*;size*;\r\n211 End\r\n";
        HostileServer server(script);
        const auto r = tool(home.str(), "ftp ls " + quote(server.url("/pub")) + o.options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(tooltest::holds(server.commands(), o.machineReadable ? "MLSD /pub" : "NLST /pub"));
        if (o.reader == nullptr) {
            EXPECT_EQ(r.out, expected);
            continue;
        }
        testsupport::writeFile(home / "out", r.out);
        const auto read = testsupport::run("/usr/bin/python3 -c " + quote(std::string("import json,sys\n") + o.reader) +
                                           " " + quote(home / "out"));
        EXPECT_EQ(read.exitCode, 0) << read.err << r.out;
        EXPECT_EQ(read.out, expected) << r.out;
    }
}

// A long listing by LIST (vsftpd offers no MLSD) enters a folder first and
// lists it as the working folder; a path whose CWD is refused, a file, is
// named to LIST as before and shows the file's entry. Both print the same
// record as a LIST of the path gives.
TEST(FtpLs, LongListingEntersTheFolderAndNamesAFileToList)
{
    ftptest::RealFtpServer server(ftptest::RealFtpServer::Vsftpd);
    if (ftptest::missing(server.start()))
        return;
    // Older than half a year: vsftpd shows the year, so the record is fixed.
    utimbuf times{1700000077, 1700000077};
    ASSERT_EQ(::utime((server.root() + "/pub/data.bin").c_str(), &times), 0);
    ASSERT_EQ(::utime((server.root() + "/hello.txt").c_str(), &times), 0);
    const struct {
        const char* path;
        const char* cwdReply; // the start of the CWD's reply
        const char* list;     // the LIST command sent
        const char* out;
    } cases[] = {
        {"/pub", "250 ", "LIST", "file\t1000\t2023-11-14 (day)\t-rw-r--r--\tdata.bin\n"},
        {"/hello.txt", "550 ", "LIST /hello.txt", "file\t12\t2023-11-14 (day)\t-rw-r--r--\thello.txt\n"},
    };
    TempDir home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string address = "ftp://127.0.0.1:" + std::to_string(server.port()) + c.path;
        const auto r = tool(home.str(), "ftp ls --long -v " + quote(address) + " --timeout 5",
                            "TARN_FTP_PASSWORD=guest@example.com");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(r.err.find("> CWD " + std::string(c.path) + "\n< " + c.cwdReply), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\n> " + std::string(c.list) + "\n< 150 "), std::string::npos) << r.err;
    }
}
