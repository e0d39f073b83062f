// tarntool's standard streams: data written to - and read from - passes byte
// for byte on every system, while the tool's own text (here a JSON listing)
// keeps the system's line ends and still reads back.
#include "HostileServer.h"
#include "ToolRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::quote;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using tooltest::HostileServer;

namespace {

// Every byte value, then what a text-mode stream changes above all: runs of
// LF and of CR LF, CR CR LF, a lone CR at the end and Ctrl-Z (which ends a
// text-mode input on Windows) in the middle.
std::string everyByteAndLineEnds()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    bytes += std::string(300, '\n');
    for (int i = 0; i < 300; ++i)
        bytes += "\r\n";
    bytes += "\r\r\n\x1a\n\x1a\r\nend\r";
    return bytes;
}

// A file name as the Linux shell that starts the tool names it.
std::string shellName(const std::string& name)
{
#ifdef _WIN32
    return testsupport::linuxName(name);
#else
    return name;
#endif
}

// tarntool ARGUMENTS (quoted) through the shell, with the shell's own
// redirections (which the run's own would otherwise replace).
testsupport::CommandResult toolWithRedirections(const std::string& home, const std::string& arguments,
                                                const std::string& redirections)
{
    return testsupport::run("sh -c " + quote("env -u TARN_FTP_PASSWORD " + tooltest::homeIs(home) + " " +
                                             std::string(TARNTOOL_PATH) + " " + arguments + " " + redirections));
}

} // namespace

TEST(StandardStreams, DownloadToStandardOutputKeepsEveryByte)
{
    TempDir dir;
    HostileServer::Script script;
    script.data = everyByteAndLineEnds();
    HostileServer server(script);
    const auto r = toolWithRedirections(dir.str(), "ftp get " + quote(server.url("/file.bin")) + " -",
                                        ">" + quote(shellName(dir / "out.bin")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string got = readFile(dir / "out.bin");
    EXPECT_EQ(got.size(), script.data.size());
    EXPECT_TRUE(got == script.data) << "the bytes differ";
}

TEST(StandardStreams, UploadFromStandardInputKeepsEveryByte)
{
    TempDir dir;
    const std::string data = everyByteAndLineEnds();
    writeFile(dir / "in.bin", data);
    HostileServer server({});
    auto r = toolWithRedirections(dir.str(), "ftp put - " + quote(server.url("/up.bin")),
                                  "<" + quote(shellName(dir / "in.bin")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(server.stored().size(), data.size());
    EXPECT_TRUE(server.stored() == data) << "the bytes differ";
    EXPECT_TRUE(tooltest::holds(server.commands(), "STOR /up.bin"));

    // Standard input has no name to keep and no length to resume from.
    const struct {
        const char* url;
        const char* option;
        const char* message;
    } refused[] = {
        {"/", "", "tarntool: an upload of - needs the remote file's name: "},
        {"/up.bin", " --resume", "tarntool: --resume needs a local file, not -\n"},
    };
    for (const auto& c : refused) {
        HostileServer unused({});
        r = tooltest::tool(dir.str(), "ftp put - " + quote(unused.url(c.url)) + c.option);
        EXPECT_EQ(r.exitCode, 2) << c.url;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_TRUE(unused.commands().empty()) << c.url;
    }
}

TEST(StandardStreams, JsonKeepsTheSystemsLineEndsAndReadsBack)
{
    TempDir dir;
    HostileServer::Script script;
    script.data = "one\r\ntwo\r\n";
    HostileServer server(script);
    const auto r = toolWithRedirections(dir.str(), "ftp ls --json " + quote(server.url("/")),
                                        ">" + quote(shellName(dir / "list.json")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string raw = readFile(dir / "list.json");
#ifdef _WIN32
    const char* const expected = "[\r\n  {\"name\": \"one\"},\r\n  {\"name\": \"two\"}\r\n]\r\n";
#else
    const char* const expected = "[\n  {\"name\": \"one\"},\n  {\"name\": \"two\"}\n]\n";
#endif
    EXPECT_EQ(raw, expected);
    // An independent reader takes the file as the tool wrote it.
    const auto check = testsupport::run("/usr/bin/python3 -c " +
                                        quote("import json,sys\n"
                                              "print([e['name'] for e in json.load(open(sys.argv[1],'rb'))])\n") +
                                        " " + quote(dir / "list.json"));
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, "['one', 'two']\n");
}
