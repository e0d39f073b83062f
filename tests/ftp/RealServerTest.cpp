// The FTP client against real servers, vsftpd and pyftpdlib, each started on
// a free loopback port with a temporary root of its own.
#include "Recorder.h"
#include "ServerProcess.h"

#include <tarntools/ftp/FTPClient.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace nsFTP;
using ftptest::RealFtpServer;
using ftptest::Recorder;

namespace {

// The result becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores.
const char* nameOf(RealFtpServer::Kind kind)
{
    return kind == RealFtpServer::Vsftpd ? "vsftpd" : "pyftpdlib";
}

// Looks at the disk directly, so a server that claims success without doing the work is caught.
// With the error code a missing path gives false instead of an exception.
bool isDirectory(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

using RealServer = ftptest::RealServerFixture;

// One session whose steps build on each other: the folder made is later removed, and the file
// renamed is later deleted. Moving a step changes what the following ones find.
TEST_P(RealServer, CommandSetWithReplyClasses)
{
    ASSERT_TRUE(logon()) << server_->log();
    EXPECT_TRUE(client_->IsConnected());
    // The password never reaches an observer.
    for (const std::string& c : recorder_.commands)
        EXPECT_EQ(c.find("guest@"), std::string::npos) << c;

    // In these calls 0 means the server agreed and 1 that it refused. The observer's last code
    // then shows which reply brought the 0.
    EXPECT_EQ(client_->PrintWorkingDirectory(), 0);
    EXPECT_EQ(recorder_.codes.back(), "257");
    EXPECT_NE(recorder_.lastReply().find("\"/\""), std::string::npos) << recorder_.lastReply();

    EXPECT_EQ(client_->System(), 0);
    EXPECT_EQ(recorder_.codes.back(), "215");
    EXPECT_EQ(client_->Noop(), 0);
    EXPECT_EQ(client_->Help(""), 0);
    EXPECT_EQ(recorder_.codes.back(), "214");
    EXPECT_EQ(client_->Status(""), 0);
    EXPECT_EQ(recorder_.codes.back(), "211");

    // The relative names from here on are looked up in /pub, which is why the disk checks put
    // "/pub/" before them.
    EXPECT_EQ(client_->ChangeWorkingDirectory("/pub"), 0);
    EXPECT_EQ(client_->MakeDirectory("made"), 0);
    EXPECT_EQ(recorder_.codes.back(), "257");
    EXPECT_TRUE(isDirectory(server_->root() + "/pub/made"));
    EXPECT_EQ(client_->MakeDirectory("made"), 1);
    EXPECT_EQ(client_->ChangeWorkingDirectory("made"), 0);
    EXPECT_EQ(client_->ChangeToParentDirectory(), 0);
    EXPECT_EQ(client_->ChangeWorkingDirectory("no-such-folder"), 1);

    long size = -1;
    EXPECT_EQ(client_->FileSize("data.bin", size), 0);
    EXPECT_EQ(size, 1000);
    EXPECT_EQ(client_->FileSize("missing.bin", size), 1);
    std::string modified;
    EXPECT_EQ(client_->FileModificationTime("data.bin", modified), 0);
    // Four digits for the year and two each for month, day, hour, minute and second.
    EXPECT_EQ(modified.size(), 14u);
    tm time{};
    EXPECT_EQ(client_->FileModificationTime("data.bin", time), 0);
    // This tm holds the calendar's own numbers, the full year and months from 1. The C library
    // would store 2024 as 124 and January as 0, so the value cannot go to mktime unchanged.
    EXPECT_GE(time.tm_year, 2020);
    EXPECT_GE(time.tm_mon, 1);
    EXPECT_LE(time.tm_mon, 12);
    // A missing file gives -1 here, not the 1 of FileSize.
    EXPECT_EQ(client_->FileModificationTime("missing.bin", modified), -1);

    EXPECT_EQ(client_->Rename("data.bin", "renamed.bin"), 0);
    EXPECT_TRUE(exists(server_->root() + "/pub/renamed.bin"));
    EXPECT_FALSE(exists(server_->root() + "/pub/data.bin"));
    // The old name went away with the first rename, so there is nothing left to rename.
    EXPECT_EQ(client_->Rename("data.bin", "again.bin"), 1);
    EXPECT_EQ(client_->Delete("renamed.bin"), 0);
    EXPECT_FALSE(exists(server_->root() + "/pub/renamed.bin"));
    EXPECT_EQ(client_->Delete("renamed.bin"), 1);
    EXPECT_EQ(client_->RemoveDirectoryA("made"), 0);
    EXPECT_FALSE(exists(server_->root() + "/pub/made"));
    EXPECT_EQ(client_->RemoveDirectoryA("made"), 1);

    EXPECT_EQ(client_->RepresentationType(CRepresentation(CType::Image())), 0);
    EXPECT_EQ(client_->FileStructure(CStructure::File()), 0);
    EXPECT_EQ(client_->TransferMode(CTransferMode::Stream()), 0);
    unsigned long address = 0;
    unsigned short port = 0;
    EXPECT_EQ(client_->Passive(address, port), 0);
    EXPECT_EQ(address, 0x7F000001UL);
    EXPECT_NE(port, 0);
    EXPECT_EQ(client_->Logout(), 0);
    EXPECT_FALSE(client_->IsConnected());
    // The refusals provoked above must not be reported as errors. The message is built only on
    // failure, so front() is not called on an empty list.
    EXPECT_TRUE(recorder_.errors.empty()) << recorder_.errors.front();
}

TEST_P(RealServer, WrongPasswordFailsTheLogon)
{
    // Anonymous logons take any password; a named user without an account does not get in.
    EXPECT_FALSE(client_->Login(CLogonInfo("127.0.0.1", server_->port(), "nobody-here", "wrong", "")));
    ASSERT_FALSE(recorder_.codes.empty());
    // A first digit of 5 is a lasting refusal in FTP. The assertion before it keeps back() from
    // reading an empty list.
    EXPECT_EQ(recorder_.codes.back()[0], '5');
}

// Runs each test above once for each server, with the server's name at the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Servers, RealServer, ::testing::Values(RealFtpServer::Vsftpd, RealFtpServer::Pyftpdlib),
                         [](const ::testing::TestParamInfo<RealFtpServer::Kind>& server) {
                             return std::string(nameOf(server.param));
                         });
