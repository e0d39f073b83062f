// Folder trees mirrored both ways against real servers, vsftpd (LIST only)
// and pyftpdlib (MLSD, MFMT): the tree arrives whole, a second run moves
// nothing, a part found is resumed, extras go only when asked.
#include "FileTree.h"
#include "ServerProcess.h"

#include <tarntools/ftp/FolderTransfer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace nsFTP;
using testsupport::differences;
using testsupport::pathOf;
using testsupport::readTree;
using testsupport::writeTree;
namespace fs = std::filesystem;

namespace {

// The tree: nested folders, blanks and non-ASCII names, an empty file and an
// empty folder. Folders end with '/'.
const std::map<std::string, std::string> kTree = {
    {"a/", ""},
    {"a/b/", ""},
    {"a/b/deep.txt", "deep in the tree\n"},
    {"a/one.bin", std::string(70000, 'x') + "end"},
    {"with blank.txt", "a name with a blank"},
    {"K\xC3\xA4se \xC3\xBC.txt", "umlauts"},
    {"empty.bin", ""},
    {"empty folder/", ""},
};

// What a run did, step by step.
class StepLog : public CFolderObserver
{
public:
    void OnStepEnd(const MirrorStep& step, bool done, const Failure& failure) override
    {
        if (step.action == MirrorAction::Transfer || step.action == MirrorAction::Resume ||
            step.action == MirrorAction::MakeFolder || step.action == MirrorAction::Delete)
            acted.push_back(std::string(CMirrorPlan::Word(step.action)) + " " + step.path);
        if (!done)
            failed.push_back(step.path + ": " + failure.text);
    }
    void OnProgress(const MirrorStep&, std::int64_t fileBytes, std::int64_t movedBytes) override
    {
        EXPECT_GE(fileBytes, 0);
        EXPECT_GE(movedBytes, lastMoved);
        lastMoved = movedBytes;
    }
    std::vector<std::string> acted, failed;
    std::int64_t lastMoved = 0;
};

class FolderTransferTest : public ftptest::RealServerFixture
{
protected:
    // One mirror on the logged-on client; the log of what it did.
    bool mirror(MirrorDirection direction, const std::string& remote, const fs::path& local, StepLog& log,
                MirrorOptions options = MirrorOptions())
    {
        CFolderTransfer transfer(*client_, direction, remote, local.wstring(), options);
        transfer.AttachObserver(&log);
        const bool complete = transfer.Mirror(false);
        if (!complete)
            log.failed.push_back("the run: " + transfer.LastFailure().text);
        return complete;
    }
    bool logonWithExtensions()
    {
        client_->SetUseExtensions(true);
        return logon();
    }
    testsupport::TempDir local_;
};

TEST_P(FolderTransferTest, DownloadsTheTreeWholeAndASecondRunMovesNothing)
{
    writeTree(pathOf(server_->root(), "pub/tree"), kTree);
    ASSERT_TRUE(logonWithExtensions()) << server_->log();
    const fs::path target = fs::path(local_.str()) / "copy";
    StepLog first;
    EXPECT_TRUE(mirror(MirrorDirection::Download, "/pub/tree", target, first))
        << ::testing::PrintToString(first.failed);
    EXPECT_EQ(differences(kTree, readTree(target)), "");
    EXPECT_EQ(first.lastMoved, 70003 + 17 + 19 + 7);
    // The modification times came along: the second run finds every file unchanged.
    const auto seconds = [](const fs::path& file) {
        return std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file).time_since_epoch());
    };
    for (const char* file : {"a/b/deep.txt", "empty.bin", "with blank.txt"})
        EXPECT_EQ(seconds(pathOf(target, file)), seconds(pathOf(server_->root(), std::string("pub/tree/") + file)))
            << file;
    StepLog second;
    EXPECT_TRUE(mirror(MirrorDirection::Download, "/pub/tree", target, second))
        << ::testing::PrintToString(second.failed);
    EXPECT_TRUE(second.acted.empty()) << ::testing::PrintToString(second.acted);
    EXPECT_EQ(second.lastMoved, 0);
}

TEST_P(FolderTransferTest, ResumesAPartAndDeletesExtrasOnlyWhenAsked)
{
    writeTree(pathOf(server_->root(), "pub/tree"), kTree);
    ASSERT_TRUE(logonWithExtensions()) << server_->log();
    const fs::path target = fs::path(local_.str()) / "copy";
    StepLog first;
    ASSERT_TRUE(mirror(MirrorDirection::Download, "/pub/tree", target, first));

    // A run cut off in a file: its part holds the first bytes and the source's time.
    const fs::path whole = pathOf(target, "a/one.bin");
    const auto time = fs::last_write_time(whole);
    fs::remove(whole);
    {
        std::ofstream part(pathOf(target, "a/one.bin.part"), std::ios::binary);
        part << std::string(50000, 'x');
    }
    fs::last_write_time(pathOf(target, "a/one.bin.part"), time);
    writeTree(target, {{"extra.txt", "only here"}, {"extra folder/", ""}});

    StepLog resumed;
    EXPECT_TRUE(mirror(MirrorDirection::Download, "/pub/tree", target, resumed))
        << ::testing::PrintToString(resumed.failed);
    EXPECT_EQ(resumed.acted, std::vector<std::string>{"resume a/one.bin"});
    EXPECT_EQ(resumed.lastMoved, 20003);
    auto expected = kTree;
    expected["extra.txt"] = "only here";
    expected["extra folder/"] = "";
    EXPECT_EQ(differences(expected, readTree(target)), "");

    MirrorOptions deleting;
    deleting.deleteExtra = true;
    StepLog cleaned;
    EXPECT_TRUE(mirror(MirrorDirection::Download, "/pub/tree", target, cleaned, deleting));
    EXPECT_EQ(cleaned.acted, (std::vector<std::string>{"delete extra.txt", "delete extra folder"}));
    EXPECT_EQ(differences(kTree, readTree(target)), "");
}

TEST_P(FolderTransferTest, UploadsTheTreeWholeAndASecondRunMovesNothing)
{
    const fs::path source = fs::path(local_.str()) / "scans";
    writeTree(source, kTree);
    ASSERT_TRUE(logonWithExtensions()) << server_->log();
    StepLog first;
    EXPECT_TRUE(mirror(MirrorDirection::Upload, "/pub/up", source, first)) << ::testing::PrintToString(first.failed);
    // The server's top folder was missing: the mirror made it.
    EXPECT_EQ(differences(kTree, readTree(pathOf(server_->root(), "pub/up"))), "");
    StepLog second;
    EXPECT_TRUE(mirror(MirrorDirection::Upload, "/pub/up", source, second)) << ::testing::PrintToString(second.failed);
    EXPECT_TRUE(second.acted.empty()) << ::testing::PrintToString(second.acted);
    if (GetParam() == ftptest::RealFtpServer::Pyftpdlib) {
        // MFMT gave the uploaded file the local file's time.
        const auto seconds = [](const fs::path& file) {
            return std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file).time_since_epoch());
        };
        EXPECT_EQ(seconds(pathOf(server_->root(), "pub/up/a/b/deep.txt")), seconds(pathOf(source, "a/b/deep.txt")));
    }
}

TEST_P(FolderTransferTest, ResumesAnUploadsPartOnTheServerWhileTheSourceIsUnchanged)
{
    const fs::path source = fs::path(local_.str()) / "scans";
    writeTree(source, kTree);
    ASSERT_TRUE(logonWithExtensions()) << server_->log();
    StepLog first;
    ASSERT_TRUE(mirror(MirrorDirection::Upload, "/pub/up", source, first)) << ::testing::PrintToString(first.failed);
    // An upload cut off in a file: the server holds its first bytes as a
    // part, written after the source's time.
    const fs::path remote = pathOf(server_->root(), "pub/up/a");
    const auto writePart = [&](char fill) {
        {
            std::ofstream part(remote / "one.bin.part", std::ios::binary);
            part << std::string(50000, fill);
        }
        // vsftpd writes as another user than the test (on the Linux side).
        ASSERT_EQ(
            testsupport::run("chmod a+w " + testsupport::quote(server_->root() + "/pub/up/a/one.bin.part")).exitCode,
            0);
    };
    fs::remove(remote / "one.bin");
    writePart('x');
    // Both servers offer REST STREAM: REST and STOR go on from the part's end.
    StepLog resumed;
    recorder_.commands.clear();
    EXPECT_TRUE(mirror(MirrorDirection::Upload, "/pub/up", source, resumed))
        << ::testing::PrintToString(resumed.failed);
    EXPECT_EQ(resumed.acted, std::vector<std::string>{"resume a/one.bin"});
    EXPECT_EQ(resumed.lastMoved, 20003);
    EXPECT_NE(std::find(recorder_.commands.begin(), recorder_.commands.end(), "REST 50000"), recorder_.commands.end())
        << ::testing::PrintToString(recorder_.commands);
    EXPECT_EQ(differences(kTree, readTree(pathOf(server_->root(), "pub/up"))), "");

    // A source changed after the part was written: the part is of the old
    // version and the file goes anew, whole.
    writePart('o');
    fs::last_write_time(remote / "one.bin.part", fs::file_time_type::clock::now() - std::chrono::hours(2));
    StepLog anew;
    EXPECT_TRUE(mirror(MirrorDirection::Upload, "/pub/up", source, anew)) << ::testing::PrintToString(anew.failed);
    EXPECT_EQ(anew.lastMoved, 0) << "the file on the server is whole: the stale part is an extra";
    fs::remove(remote / "one.bin");
    StepLog whole;
    EXPECT_TRUE(mirror(MirrorDirection::Upload, "/pub/up", source, whole)) << ::testing::PrintToString(whole.failed);
    EXPECT_EQ(whole.acted, std::vector<std::string>{"transfer a/one.bin"});
    EXPECT_EQ(whole.lastMoved, 70003);
    EXPECT_EQ(differences(kTree, readTree(pathOf(server_->root(), "pub/up"))), "");
}

TEST_P(FolderTransferTest, ARateLimitedRunMovesEveryByteBothWays)
{
    // The limit lets the tree through in a fraction of a second; what it must
    // not do is lose or reorder a byte where it splits the chunks.
    CRateLimit limit(2 << 20);
    client_->SetRateLimit(&limit);
    writeTree(pathOf(server_->root(), "pub/tree"), kTree);
    ASSERT_TRUE(logonWithExtensions()) << server_->log();
    const fs::path copy = fs::path(local_.str()) / "copy";
    StepLog down;
    EXPECT_TRUE(mirror(MirrorDirection::Download, "/pub/tree", copy, down)) << ::testing::PrintToString(down.failed);
    EXPECT_EQ(differences(kTree, readTree(copy)), "");
    StepLog up;
    EXPECT_TRUE(mirror(MirrorDirection::Upload, "/pub/up", copy, up)) << ::testing::PrintToString(up.failed);
    EXPECT_EQ(differences(kTree, readTree(pathOf(server_->root(), "pub/up"))), "");
    EXPECT_EQ(down.lastMoved + up.lastMoved, 2 * (70003 + 17 + 19 + 7));
}

TEST_P(FolderTransferTest, DryRunPrintsThePlanAndChangesNothing)
{
    writeTree(pathOf(server_->root(), "pub/tree"), kTree);
    ASSERT_TRUE(logonWithExtensions()) << server_->log();
    const fs::path target = fs::path(local_.str()) / "copy";
    struct PlanLog : CFolderObserver {
        void OnPlan(const CMirrorPlan& plan) override { printed = plan.Print(); }
        std::string printed;
    } log;
    CFolderTransfer transfer(*client_, MirrorDirection::Download, "/pub/tree", target.wstring(), MirrorOptions());
    transfer.AttachObserver(&log);
    EXPECT_TRUE(transfer.Mirror(true));
    EXPECT_NE(log.printed.find("a/b/deep.txt"), std::string::npos) << log.printed;
    EXPECT_NE(log.printed.find("empty folder"), std::string::npos) << log.printed;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(transfer.MovedBytes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, FolderTransferTest,
                         ::testing::Values(ftptest::RealFtpServer::Vsftpd, ftptest::RealFtpServer::Pyftpdlib),
                         [](const ::testing::TestParamInfo<ftptest::RealFtpServer::Kind>& server) {
                             return std::string(server.param == ftptest::RealFtpServer::Vsftpd ? "vsftpd"
                                                                                               : "pyftpdlib");
                         });

} // namespace
