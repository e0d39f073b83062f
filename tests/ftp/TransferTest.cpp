// Data transfers, listings and the one-call helpers against real servers,
// vsftpd and pyftpdlib, each on a free loopback port with a root of its own.
#include "Recorder.h"
#include "ServerProcess.h"

#include <tarntools/files/FileName.h>
#include <tarntools/ftp/FTPClient.h>
#include <tarntools/ftp/FTPOneCall.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace nsFTP;
using ftptest::RealFtpServer;
using ftptest::Recorder;
using testsupport::randomBytes;
using testsupport::readFile;
using testsupport::readFileTail;
using testsupport::TempDir;
using testsupport::writeFile;
using testsupport::writeSparseFile;

namespace {

constexpr unsigned kTimeout = 5;
constexpr std::size_t kBigFile = 64u << 20;
// The system's message for a folder opened as the file to send (on Windows a
// folder does not open at all).
#ifdef _WIN32
const char* const kFolderMessage = "Access denied.";
#else
const char* const kFolderMessage = "Is a directory";
#endif

std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Files the server writes as its own user (vsftpd's "ftp") must be theirs.
void giveToServer(const std::string& path)
{
    testsupport::run("chown ftp:ftp " + testsupport::quote(path));
}

// A name as the system writes it (backslashes on Windows), the form in which
// the current directory is read.
std::string systemForm(const std::string& name)
{
    return std::filesystem::path(name).make_preferred().string();
}

// The local folder as given, joined to the name with the system's separator
// (a backslash on Windows): the form in which FtpGet names its local file.
std::string joined(const std::string& folder, const std::string& name)
{
    return (std::filesystem::path(folder) / name).string();
}

// The names in a folder, exactly as the folder lists them, sorted.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool hasCommand(const Recorder& r, const std::string& command)
{
    return std::find(r.commands.begin(), r.commands.end(), command) != r.commands.end();
}

// Sizes and totals beyond 32 bits: past 4 GiB, and so past what long holds on
// Windows.
constexpr long long kFiveGibibytes = 5LL << 30;
constexpr long long kFourGibibytes = 4LL << 30;
#ifdef _WIN32
const wchar_t* const kNullDevice = L"NUL";
#else
const wchar_t* const kNullDevice = L"/dev/null";
#endif

// What an observer that knows only the long forms hears: the value itself
// where long holds it, else LONG_MAX (on Windows, from 2 GiB on).
long longFormOf(long long value)
{
    return static_cast<long>(std::min<long long>(value, LONG_MAX));
}

// The observer of an application written against the long forms only.
struct LongObserver : CFTPClient::CNotification {
    long received = -1, downloadStart = -1, downloadEnd = -1, uploadStart = -1, uploadEnd = -1;
    void OnDataReceiveEnd(long total) override { received = total; }
    void OnDownloadStart(const std::string&, const std::wstring&, long size) override { downloadStart = size; }
    void OnDownloadEnd(const std::string&, const std::wstring&, long size, bool) override { downloadEnd = size; }
    void OnUploadStart(const std::wstring&, const std::string&, long size) override { uploadStart = size; }
    void OnUploadEnd(const std::wstring&, const std::string&, long size) override { uploadEnd = size; }
};

// The observer that takes the 64-bit forms. Given a client, it aborts that
// client's transfer once more than limit bytes have moved in all, so that a
// wrong restart position fails the test at once instead of moving gigabytes.
struct WideObserver : CFTPClient::CNotification {
    long long received = -1, downloadStart = -1, downloadEnd = -1, uploadStart = -1, uploadEnd = -1;
    const CFTPClient* client = nullptr;
    long long limit = 0, moved = 0;
    void OnDataChunkReceived(const std::vector<char>&, long count) override { stopPastLimit(count); }
    void OnDataChunkSent(const std::vector<char>&, long count) override { stopPastLimit(count); }
    void stopPastLimit(long count)
    {
        moved += count;
        if (client != nullptr && moved > limit)
            client->Abort();
    }
    void OnDataReceiveEnd64(long long total) override { received = total; }
    void OnDownloadStart64(const std::string&, const std::wstring&, long long size) override { downloadStart = size; }
    void OnDownloadEnd64(const std::string&, const std::wstring&, long long size, bool) override { downloadEnd = size; }
    void OnUploadStart64(const std::wstring&, const std::string&, long long size) override { uploadStart = size; }
    void OnUploadEnd64(const std::wstring&, const std::string&, long long size) override { uploadEnd = size; }
};

} // namespace

class Transfer : public ftptest::RealServerFixture
{
protected:
    void SetUp() override
    {
        RealServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(logon()) << server_->log();
    }

    std::string root(const std::string& name) const { return server_->root() + "/" + name; }

    TempDir local_;
    // Observers the client may still call at its logout in TearDown.
    LongObserver longForms_;
    WideObserver wide64_;
};

TEST_P(Transfer, SixtyFourMebibytesBothWaysInActiveAndPassiveMode)
{
    const std::string content = randomBytes(kBigFile, 1);
    writeFile(root("big.bin"), content);
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        const std::string down = local_ / (passive ? "down-p.bin" : "down-a.bin");
        CReply reply;
        ASSERT_TRUE(
            client_->DownloadFile("/big.bin", wide(down), reply, false, CRepresentation(CType::Image()), passive))
            << server_->log();
        EXPECT_EQ(reply.Code()[0], '2');
        EXPECT_TRUE(readFile(down) == content);

        const std::string remote = passive ? "/pub/up-p.bin" : "/pub/up-a.bin";
        ASSERT_TRUE(client_->UploadFile(wide(down), remote, reply, false, CRepresentation(CType::Image()), passive))
            << server_->log();
        EXPECT_TRUE(readFile(root(remote.substr(1))) == content);
    }
    EXPECT_TRUE(recorder_.errors.empty()) << recorder_.errors.front();
    EXPECT_TRUE(hasCommand(recorder_, "STOR /pub/up-a.bin"));
    EXPECT_TRUE(hasCommand(recorder_, "PASV"));
}

TEST_P(Transfer, ResumesDownloadWithRestAndUploadWithAppe)
{
    const std::string content = randomBytes(1 << 20, 2);
    writeFile(root("pub/whole.bin"), content);
    const std::string partial = local_ / "whole.bin";
    writeFile(partial, content.substr(0, 300000));
    CReply reply;
    ASSERT_TRUE(client_->DownloadFile("/pub/whole.bin", wide(partial), reply, false));
    EXPECT_TRUE(hasCommand(recorder_, "REST 300000"));
    EXPECT_TRUE(readFile(partial) == content);

    writeFile(root("pub/part.bin"), content.substr(0, 400000));
    giveToServer(root("pub/part.bin"));
    ASSERT_TRUE(client_->UploadFile(wide(partial), "/pub/part.bin", reply)) << server_->log();
    EXPECT_TRUE(hasCommand(recorder_, "APPE /pub/part.bin"));
    EXPECT_TRUE(readFile(root("pub/part.bin")) == content);

    // Without resume the local file starts again from nothing.
    client_->SetResumeMode(false);
    recorder_.commands.clear();
    writeFile(partial, "left over");
    ASSERT_TRUE(client_->DownloadFile("/pub/whole.bin", wide(partial), reply, false));
    EXPECT_TRUE(readFile(partial) == content);
    for (const std::string& c : recorder_.commands)
        EXPECT_NE(c.rfind("REST", 0), 0u) << c;
}

TEST_P(Transfer, DownloadRangeTakesItsBytesExactlyAndTheSessionGoesOn)
{
    constexpr long long kSize = 8LL << 20;
    const std::string content = randomBytes(static_cast<std::size_t>(kSize), 5);
    writeFile(root("range.bin"), content);
    struct Case {
        const char* what;
        long long offset;
        long long length;
    };
    // Ranges the server goes on past (stopped by ABOR) and ones the file ends with.
    const Case cases[] = {
        {"the start", 0, 1 << 20},     {"the middle", 3000001, 2 << 20}, {"one byte", 12345, 1},
        {"the end", kSize - 777, 777}, {"the whole file", 0, kSize},
    };
    for (const bool passive : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (passive ? ", passive" : ", active"));
            std::string got;
            CDataSink sink([&got](const char* data, std::size_t n) {
                got.append(data, n);
                return true;
            });
            recorder_.commands.clear();
            ASSERT_TRUE(client_->DownloadRange("/range.bin", sink, c.offset, c.length, passive)) << server_->log();
            EXPECT_TRUE(got == content.substr(static_cast<std::size_t>(c.offset), static_cast<std::size_t>(c.length)));
            EXPECT_EQ(client_->LastTransfer().offset, c.offset);
            EXPECT_EQ(client_->LastTransfer().bytes, c.length);
            EXPECT_EQ(hasCommand(recorder_, "REST " + std::to_string(c.offset)), c.offset > 0);
            EXPECT_FALSE(hasCommand(recorder_, "SIZE /range.bin"));
            // Every reply of the stopped transfer was read: the next command
            // gets its own.
            long long size = 0;
            EXPECT_EQ(client_->FileSize("/range.bin", size), 0);
            EXPECT_EQ(size, kSize);
        }
    }

    // A range past the end of the file ends short, a missing file is refused;
    // the session stays usable after both.
    std::string got;
    CDataSink sink([&got](const char* data, std::size_t n) {
        got.append(data, n);
        return true;
    });
    EXPECT_FALSE(client_->DownloadRange("/range.bin", sink, kSize - 10, 100, true));
    EXPECT_EQ(client_->LastFailure().cause, FailureCause::SizeMismatch);
    EXPECT_TRUE(got == content.substr(static_cast<std::size_t>(kSize - 10)));
    EXPECT_FALSE(client_->DownloadRange("/missing.bin", sink, 100, 100, true));
    EXPECT_EQ(client_->LastFailure().cause, FailureCause::RemoteFileRefused);
    EXPECT_TRUE(client_->IsConnected());
    long long size = 0;
    EXPECT_EQ(client_->FileSize("/range.bin", size), 0);
    EXPECT_EQ(size, kSize);
}

TEST_P(Transfer, ResumesAboveFourGibibytes)
{
    // Sparse files: only the last 1000 bytes of each hold data.
    const std::string tail = randomBytes(1000, 3);
    ASSERT_TRUE(writeSparseFile(root("huge.bin"), kFiveGibibytes, tail));
    const std::string partial = local_ / "huge.bin";
    ASSERT_TRUE(writeSparseFile(partial, kFiveGibibytes - 1000, ""));

    client_->AttachObserver(&longForms_);
    client_->AttachObserver(&wide64_);
    // 1000 bytes each way.
    wide64_.client = client_.get();
    wide64_.limit = 2000;
    CReply reply;
    ASSERT_TRUE(client_->DownloadFile("/huge.bin", wide(partial), reply, false)) << server_->log();
    EXPECT_TRUE(hasCommand(recorder_, "REST 5368708120"));
    EXPECT_EQ(wide64_.received, 1000);
    EXPECT_EQ(wide64_.downloadStart, kFiveGibibytes);
    EXPECT_EQ(wide64_.downloadEnd, kFiveGibibytes);
    EXPECT_EQ(longForms_.received, 1000);
    EXPECT_EQ(longForms_.downloadStart, longFormOf(kFiveGibibytes));
    EXPECT_EQ(longForms_.downloadEnd, longFormOf(kFiveGibibytes));
    EXPECT_EQ(std::filesystem::file_size(partial), static_cast<std::uintmax_t>(kFiveGibibytes));
    EXPECT_TRUE(readFileTail(partial, 1000) == tail);

    // The same file back, onto a remote file that lacks its last 1000 bytes.
    ASSERT_TRUE(writeSparseFile(root("pub/huge.bin"), kFiveGibibytes - 1000, ""));
    giveToServer(root("pub/huge.bin"));
    ASSERT_TRUE(client_->UploadFile(wide(partial), "/pub/huge.bin", reply)) << server_->log();
    EXPECT_TRUE(hasCommand(recorder_, "APPE /pub/huge.bin"));
    EXPECT_EQ(wide64_.uploadStart, kFiveGibibytes);
    EXPECT_EQ(wide64_.uploadEnd, kFiveGibibytes);
    EXPECT_EQ(longForms_.uploadStart, longFormOf(kFiveGibibytes));
    EXPECT_EQ(longForms_.uploadEnd, longFormOf(kFiveGibibytes));
    EXPECT_EQ(std::filesystem::file_size(root("pub/huge.bin")), static_cast<std::uintmax_t>(kFiveGibibytes));
    EXPECT_TRUE(readFileTail(root("pub/huge.bin"), 1000) == tail);
    EXPECT_TRUE(recorder_.errors.empty()) << recorder_.errors.front();

    // A local file one byte longer than the remote one is no part of it.
    ASSERT_TRUE(writeSparseFile(partial, kFiveGibibytes + 1, ""));
    recorder_.commands.clear();
    EXPECT_FALSE(client_->DownloadFile("/huge.bin", wide(partial), reply, false));
    EXPECT_EQ(recorder_.commands, (std::vector<std::string>{"TYPE I", "SIZE /huge.bin"}));
    EXPECT_EQ(recorder_.errors,
              std::vector<std::string>{"local file is longer than the remote file: nothing to resume"});
    EXPECT_EQ(std::filesystem::file_size(partial), static_cast<std::uintmax_t>(kFiveGibibytes + 1));
}

TEST_P(Transfer, CountsADownloadPastTwoAndFourGibibytes)
{
    // 4 GiB and 1 MiB of a sparse file, into the null device, which keeps
    // nothing: the total is the client's count of what came over the wire.
    const long long size = kFourGibibytes + (1LL << 20);
    ASSERT_TRUE(writeSparseFile(root("count.bin"), size, randomBytes(1000, 4)));
    // The observers outlive the client, which calls them at its logout.
    Recorder recorder;
    LongObserver longForms;
    WideObserver wide64;
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout, 1u << 20);
    client.AttachObserver(&recorder);
    client.AttachObserver(&longForms);
    client.AttachObserver(&wide64);
    ASSERT_TRUE(client.Login(CLogonInfo("127.0.0.1", server_->port(), "anonymous", "guest@example.com", "")));
    long long announced = 0;
    EXPECT_EQ(client.FileSize("/count.bin", announced), 0);
    EXPECT_EQ(announced, size);
    long announcedLong = 0;
    EXPECT_EQ(client.FileSize("/count.bin", announcedLong), 0);
    EXPECT_EQ(announcedLong, longFormOf(size));

    client.SetResumeMode(false);
    CReply reply;
    // False all the same: the null device's length is not the size SIZE gave.
    EXPECT_FALSE(client.DownloadFile("/count.bin", kNullDevice, reply, false, CRepresentation(CType::Image()), true));
    EXPECT_EQ(reply.Code()[0], '2') << server_->log();
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"download not complete"});
    EXPECT_EQ(wide64.received, size);
    EXPECT_EQ(wide64.downloadStart, size);
    EXPECT_EQ(longForms.received, longFormOf(size));
    EXPECT_EQ(longForms.downloadEnd, longFormOf(size));
}

TEST_P(Transfer, ListsAFolderAsLinesAndRecords)
{
    std::filesystem::create_directory(root("list"));
    std::filesystem::create_directory(root("list/scans"));
    writeFile(root("list/a.txt"), std::string(10, 'a'));
    writeFile(root("list/b.bin"), std::string(2000, 'b'));

    TFTPFileStatusShPtrVec records;
    ASSERT_TRUE(client_->List("/list", records));
    std::map<std::string, const CFTPFileStatus*> byName;
    for (const auto& r : records) {
        EXPECT_EQ(r->Path(), "/list");
        byName[r->Name()] = r.get();
    }
    ASSERT_EQ(byName.count("a.txt"), 1u);
    ASSERT_EQ(byName.count("b.bin"), 1u);
    ASSERT_EQ(byName.count("scans"), 1u);
    EXPECT_EQ(byName["a.txt"]->Size(), 10);
    EXPECT_EQ(byName["b.bin"]->Size(), 2000);
    EXPECT_TRUE(byName["b.bin"]->IsRetrPossible());
    EXPECT_FALSE(byName["b.bin"]->IsCwdPossible());
    EXPECT_TRUE(byName["scans"]->IsCwdPossible());
    EXPECT_EQ(byName["a.txt"]->MTimeType(), CFTPFileStatus::mtServerMinute);

    std::vector<std::string> lines;
    ASSERT_TRUE(client_->List("/list", lines));
    ASSERT_GE(lines.size(), 3u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("/list", 0), 0u) << line;

    TFTPFileStatusShPtrVec names;
    ASSERT_TRUE(client_->NameList("/list", names));
    std::vector<std::string> nameTexts;
    for (const auto& r : names)
        nameTexts.push_back(r->Name().substr(r->Name().rfind('/') + 1));
    std::sort(nameTexts.begin(), nameTexts.end());
    EXPECT_EQ(nameTexts, (std::vector<std::string>{"a.txt", "b.bin", "scans"}));
}

TEST_P(Transfer, OneCallHelpersWithTheirMessages)
{
    SetOneCallPort(server_->port());
    const std::string local = local_ / "hello.txt";
    writeFile(local, "stale");
    EXPECT_EQ(FtpGetFile("127.0.0.1", "", "ignored", "/hello.txt", wide(local).c_str()), 0) << server_->log();
    EXPECT_EQ(readFile(local), "hello world\n");
    EXPECT_EQ(FtpGetFile("127.0.0.1", "", "", "/missing.txt", wide(local).c_str()), -1);
    EXPECT_EQ(FtpGetFile(nullptr, "", "", "/hello.txt", wide(local).c_str()), -1);
    // The failed download has left an empty file behind.
    EXPECT_EQ(readFile(local), "");
    writeFile(local, "hello world\n");

    EXPECT_EQ(FtpWriteFile("127.0.0.1", nullptr, nullptr, wide(local).c_str(), "w.txt", "pub/new"), 0)
        << server_->log();
    EXPECT_EQ(readFile(root("pub/new/w.txt")), "hello world\n");
    EXPECT_EQ(FtpWriteFile("127.0.0.1", nullptr, nullptr, wide(local).c_str(), nullptr, ""), -1);

    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    std::string message;
    int error = -1;
    client.FtpPut("127.0.0.1", wide(local).c_str(), "/pub/put.txt", message, error, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(message, "Upload file " + local + " to /pub/put.txt\n");
    EXPECT_EQ(readFile(root("pub/put.txt")), "hello world\n");
    // The same file again, resume on: nothing is appended.
    client.FtpPut("127.0.0.1", wide(local).c_str(), "/pub/put.txt", message, error, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(readFile(root("pub/put.txt")), "hello world\n");
    client.FtpPut("127.0.0.1", wide(local_ / "absent").c_str(), "/pub/x.txt", message, error, nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(message.rfind("Could not upload file " + (local_ / "absent") + " to /pub/x.txt\n", 0), 0u) << message;
    client.FtpPut("", wide(local).c_str(), "/pub/x.txt", message, error, nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(message, "No server defined\n");

    const std::string cwd = std::filesystem::current_path().string();
    const std::string folder = local_ / "made/on/demand";
    Recorder observer;
    client.FtpGet("127.0.0.1", L"pub/data.bin", folder.c_str(), message, error, &observer, false);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(message, "Download '/pub/data.bin' to '" + joined(folder, "data.bin") + "' 0kbytes\n");
    EXPECT_EQ(readFile(folder + "/data.bin"), std::string(1000, 'x'));
    EXPECT_EQ(std::filesystem::current_path().string(), systemForm(folder));
    EXPECT_TRUE(hasCommand(observer, "RETR /pub/data.bin"));

    // Sizes are reported in whole kilobytes, truncated.
    writeFile(root("pub/k.bin"), std::string(2047, 'k'));
    client.FtpGet("127.0.0.1", L"/pub/k.bin", folder.c_str(), message, error, nullptr, false);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(message, "Download '/pub/k.bin' to '" + joined(folder, "k.bin") + "' 1kbytes\n");

    client.FtpGet("127.0.0.1", L"/pub/none.bin", folder.c_str(), message, error, nullptr, false);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(message, "Could not found file for download\n");
    client.FtpGet("127.0.0.1", L"/hello.txt", "relative/folder", message, error, nullptr, false);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(message, "Can't create folder '" + joined("relative/folder", "hello.txt") + "'\n");
    client.FtpGet(nullptr, L"/hello.txt", folder.c_str(), message, error, nullptr, false);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(message, "No server defined\n");
    std::filesystem::current_path(cwd);
}

TEST_P(Transfer, FtpGetTakesTheExactNameFirstAndResolvesARelativeFolder)
{
    SetOneCallPort(server_->port());
    // Written by the Linux side: under Wine the test program would see the two
    // names as one file.
    for (const auto& [name, content] : {std::pair<std::string, std::string>{"pub/CASE.txt", "upper\n"},
                                        std::pair<std::string, std::string>{"pub/case.txt", "lower\n"}})
        ASSERT_EQ(testsupport::run("{ printf %s " + testsupport::quote(content) + " >" +
                                   testsupport::quote(root(name)) + "; }")
                      .exitCode,
                  0);
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::create_directory(local_ / "dl");
    std::filesystem::current_path(local_.str());
    struct GetCase {
        const wchar_t* remote;
        std::string local;
        std::string content;
        std::string message;
        std::vector<std::string> folder; // dl's names afterwards
    };
    // Windows names that differ in case only are one local file: the download
    // of CASE.txt replaces case.txt, under the name asked for.
#ifdef _WIN32
    const std::vector<std::string> afterUpper = {"CASE.txt"}, afterAll = {"CASE.txt", "Data.Bin"};
#else
    const std::vector<std::string> afterUpper = {"CASE.txt", "case.txt"},
                                   afterAll = {"CASE.txt", "Data.Bin", "case.txt"};
#endif
    const GetCase cases[] = {
        {L"/pub/case.txt",
         "case.txt",
         "lower\n",
         "Download '/pub/case.txt' to '" + joined("dl", "case.txt") + "' 0kbytes\n",
         {"case.txt"}},
        {L"/pub/CASE.txt", "CASE.txt", "upper\n",
         "Download '/pub/CASE.txt' to '" + joined("dl", "CASE.txt") + "' 0kbytes\n", afterUpper},
        // Only a match that differs in case: that file, under the name asked for.
        {L"/pub/Data.Bin", "Data.Bin", std::string(1000, 'x'),
         "Download '/pub/data.bin' to '" + joined("dl", "Data.Bin") + "' 0kbytes\n", afterAll},
    };
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    for (const GetCase& c : cases) {
        SCOPED_TRACE(c.message);
        // Relative to the directory of the call, whatever the call makes current.
        std::filesystem::current_path(local_.str());
        std::string message;
        int error = -1;
        client.FtpGet("127.0.0.1", c.remote, "dl", message, error, nullptr, false);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(readFile(local_ / ("dl/" + c.local)), c.content);
        EXPECT_EQ(namesIn(local_ / "dl"), c.folder);
        EXPECT_EQ(std::filesystem::current_path().string(), local_ / "dl");
    }
    EXPECT_FALSE(std::filesystem::exists(local_ / "dl/dl"));
    std::filesystem::current_path(cwd);
    SetOneCallPort(21);
}

TEST_P(Transfer, FtpGetWithoutALocalFolderChangesNothing)
{
    SetOneCallPort(server_->port());
    const std::string cwd = std::filesystem::current_path().string();
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    Recorder observer;
    client.AttachObserver(&observer);
    for (const char* folder : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(folder == nullptr ? "null" : "empty");
        std::string message;
        int error = -1;
        client.FtpGet("127.0.0.1", L"/pub/data.bin", folder, message, error, nullptr, false);
        EXPECT_EQ(error, 1);
        EXPECT_EQ(message, "Can't create folder ''\n");
        EXPECT_EQ(std::filesystem::current_path().string(), cwd);
    }
    // Refused before the logon: nothing was asked of the server, nothing written.
    EXPECT_EQ(observer.commands, std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists("/data.bin"));
    SetOneCallPort(21);
}

TEST_P(Transfer, UploadsOfAFolderLeaveTheRemoteFileAndFtpPutResumesBlindly)
{
    SetOneCallPort(server_->port());
    writeFile(root("pub/keep.txt"), "kept\n");
    giveToServer(root("pub/keep.txt"));
    EXPECT_EQ(FtpWriteFile("127.0.0.1", nullptr, nullptr, wide(local_.str()).c_str(), "keep.txt", "pub"), -1);
    CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout);
    std::string message;
    int error = -1;
    client.FtpPut("127.0.0.1", wide(local_.str()).c_str(), "/pub/keep.txt", message, error, nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(message, "Could not upload file " + local_.str() + " to /pub/keep.txt\n" + kFolderMessage);
    EXPECT_EQ(readFile(root("pub/keep.txt")), "kept\n");

    // Resume trusts the remote file to be the local file's start.
    writeFile(root("pub/other.txt"), "AAAAAA");
    giveToServer(root("pub/other.txt"));
    writeFile(local_ / "other.txt", "BBBBBBBBBB");
    client.FtpPut("127.0.0.1", wide(local_ / "other.txt").c_str(), "/pub/other.txt", message, error, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(readFile(root("pub/other.txt")), "AAAAAABBBB");
    SetOneCallPort(21);
}

INSTANTIATE_TEST_SUITE_P(Servers, Transfer, ::testing::Values(RealFtpServer::Vsftpd, RealFtpServer::Pyftpdlib),
                         [](const ::testing::TestParamInfo<RealFtpServer::Kind>& server) {
                             return std::string(server.param == RealFtpServer::Vsftpd ? "vsftpd" : "pyftpdlib");
                         });
