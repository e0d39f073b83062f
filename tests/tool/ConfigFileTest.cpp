// tarntool's configuration file: defaults for the options of the commands,
// where the file is looked for, and what it may not hold.
#include "HostileServer.h"
#include "ToolRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#ifndef _WIN32
#  include <sys/stat.h>
#endif

using testsupport::quote;
using testsupport::TempDir;
using testsupport::writeFile;
using tooltest::holds;
using tooltest::HostileServer;
using tooltest::tool;

namespace {

namespace fs = std::filesystem;

const char* const kLength = "length 1 --unit Meter";

// The user's configuration file in the home folder, and the words that make
// the tool read it. Wine gives a Windows program its own profile's APPDATA
// whatever the Linux side sets, and a file there would count for every test
// running beside this one: under Wine the file is named by --config.
struct UserConfig {
    std::string file;
    std::string words;
};

UserConfig userConfig(const TempDir& home)
{
    const std::string file = home / ".config/tarntool/config";
#ifdef _WIN32
    return {file, "--config " + quote(file) + " "};
#else
    return {file, ""};
#endif
}

} // namespace

TEST(ConfigFile, TheUsersFileGivesDefaultsThatTheCommandLineOverrides)
{
    TempDir home;
    const UserConfig user = userConfig(home);
    fs::create_directories(fs::u8path(user.file).parent_path());
    writeFile(user.file, "# the site's settings\r\nprecision = 2\n  --no-symbol  \ntimeout: 7\nlenient\n");
    const struct {
        const char* arguments;
        const char* out;
    } cases[] = {
        {kLength, "1.00\n"},
        {"length 1 --unit Meter --precision 1", "1.0\n"},
        {"length 1 --unit Meter --precision=3", "1.000\n"},
        {"--no-config length 1 --unit Meter", "1.0000 m\n"},
        // A setting counts only for a command that has the option.
        {"parse '12,5' --unit Meter", "12\n"},
        {"temp 20", " 20.00 \xc2\xb0"
                    "C\n"},
    };
    for (const auto& c : cases) {
        const auto r = tool(home.str(), user.words + c.arguments);
        EXPECT_EQ(r.exitCode, 0) << c.arguments << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.arguments;
    }

    // --config names another file.
    writeFile(home / "other", "precision \"5\"\n");
    const auto r = tool(home.str(), "--config " + quote(home / "other") + " " + kLength);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1.00000 m\n");
}

#ifndef _WIN32
TEST(ConfigFile, XdgConfigHomeNamesTheFolder)
{
    TempDir home;
    fs::create_directories(fs::u8path(home / "xdg/tarntool"));
    writeFile(home / "xdg/tarntool/config", "precision 1\n");
    const auto r = tool(home.str(), kLength, "XDG_CONFIG_HOME=" + quote(home / "xdg"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1.0 m\n");
    // A relative folder is no base folder (XDG): ~/.config is read then.
    fs::create_directories(fs::u8path(home / ".config/tarntool"));
    writeFile(home / ".config/tarntool/config", "precision 3\n");
    const auto relative = tool(home.str(), kLength, "XDG_CONFIG_HOME=xdg");
    EXPECT_EQ(relative.out, "1.000 m\n") << relative.err;
}
#endif

// A setting for an FTP option reaches the logon: the netrc file it names
// gives the password, and a flag on the command line wins over an option of
// the file that it excludes.
TEST(ConfigFile, FtpSettingsReachTheSession)
{
    TempDir home;
    writeFile(home / "netrc", "machine 127.0.0.1 login alice password from-netrc\n");
    fs::permissions(fs::u8path(home / "netrc"), fs::perms::owner_read | fs::perms::owner_write);
    writeFile(home / "config", "netrc-file = " + home / "netrc" + "\nquiet\n");
    HostileServer::Script script;
    script.data = "a\r\n";
    HostileServer server(script);
    const auto r = tool(home.str(), "--config " + quote(home / "config") + " ftp ls -v " +
                                        quote("ftp://alice@127.0.0.1:" + std::to_string(server.port()) + "/"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "a\n");
    EXPECT_TRUE(holds(server.commands(), "PASS from-netrc"));
    EXPECT_NE(r.err.find("USER alice"), std::string::npos) << "-v wins over the file's quiet: " << r.err;
}

TEST(ConfigFile, WhatAFileMayNotHoldIsRefused)
{
    TempDir home;
    fs::create_directories(fs::u8path(home / "folder"));
    writeFile(home / "large", std::string(64 * 1024 + 1, '#'));
    const struct {
        const char* what;
        std::string content; // written to the file unless empty
        std::string file;
        int exitCode;
        std::string message;
    } cases[] = {
        {"a password", "precision 2\nfw-password = secret\n", home / "c1", 2,
         home / "c1" +
             " line 2: passwords are not taken from a configuration file; use TARN_FTP_PASSWORD, ~/.netrc or the "
             "prompt"},
        {"an unknown option", "\n\nprecison 2\n", home / "c2", 2,
         home / "c2" + " line 3: no command has the option --precison"},
        {"no setting", "= 2\n", home / "c3", 2, home / "c3" + " line 1: not a setting: = 2"},
        {"a flag with a value", "no-symbol maybe\n", home / "c4", 2,
         home / "c4" + " line 1: --no-symbol is a flag: true or false, not maybe"},
        {"an option without its value", "precision\n", home / "c5", 2,
         home / "c5" + " line 1: --precision needs a value"},
        {"the tool's own option", "config = other\n", home / "c6", 2,
         home / "c6" + " line 1: --config is no setting of a command"},
        {"an open quote", "unit \"Meter\n", home / "c7", 2,
         home / "c7" + " line 1: a quoted value must end the line: unit \"Meter"},
        {"a bad value", "\nprecision 99\n", home / "c8", 2,
         "--precision: Value 99 not in range 0 to 17 (see tarntool length --help) (set in " + home / "c8" + " line 2)"},
        {"a missing file", "", home / "none", 1,
         "cannot read the configuration file " + home / "none" + ": no such file"},
        {"a folder", "", home / "folder", 1,
         "cannot read the configuration file " + home / "folder" + ": not a regular file"},
        {"a large file", "", home / "large", 1,
         "cannot read the configuration file " + home / "large" + ": larger than 64 KiB"},
    };
    for (const auto& c : cases) {
        if (!c.content.empty())
            writeFile(c.file, c.content);
        const auto r = tool(home.str(), "--config " + quote(c.file) + " " + kLength);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(r.err.rfind("tarntool: " + c.message, 0), 0u) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
    }
}

#ifndef _WIN32
// A FIFO where the file was meant is refused at once, never waited on.
TEST(ConfigFile, FifoIsRefusedWithoutBlocking)
{
    TempDir home;
    const std::string fifo = home / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testsupport::CommandResult r;
    EXPECT_TRUE(testsupport::returnsWithoutWaitingOn(
        fifo, [&] { r = tool(home.str(), "--config " + quote(fifo) + " " + kLength); }));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tarntool: cannot read the configuration file " + fifo + ": not a regular file\n");
}
#endif
