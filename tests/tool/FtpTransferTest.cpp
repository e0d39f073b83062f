// tarntool ftp get, put and ls against a real server (pyftpdlib on a free
// loopback port, on 127.0.0.1 and on ::1).
#include "ServerProcess.h"
#include "ToolRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <utime.h>

using ftptest::RealFtpServer;
using testsupport::quote;
using testsupport::readFile;
using testsupport::readFileTail;
using testsupport::tarntool;
using testsupport::TempDir;
using testsupport::writeFile;
using testsupport::writeSparseFile;

class FtpTransferCommands : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (ftptest::missing(server_.start()))
            return;
#ifdef _WIN32
        _putenv_s("TARN_FTP_PASSWORD", "guest@example.com");
#else
        ::setenv("TARN_FTP_PASSWORD", "guest@example.com", 1);
#endif
    }
    // An IPv6 address stands in brackets.
    std::string url(const std::string& path) const
    {
        const std::string host = server_.address() == "::1" ? "[::1]" : server_.address();
        return "ftp://" + host + ":" + std::to_string(server_.port()) + path;
    }

    RealFtpServer server_{RealFtpServer::Pyftpdlib, GetParam()};
    TempDir local_;
};

TEST_P(FtpTransferCommands, GetPutAndLs)
{
    const std::string file = local_ / "hello.txt";
    auto r = tarntool("ftp get " + quote(url("/hello.txt")) + " " + quote(file));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(file), "hello world\n");
    // Without a terminal there is no progress bar.
    EXPECT_EQ(r.err, "");

    r = tarntool("ftp get " + quote(url("/hello.txt")) + " " + quote(local_ / "active.txt") + " --active");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(local_ / "active.txt"), "hello world\n");

    r = tarntool("ftp put " + quote(file) + " " + quote(url("/pub/")) + " --passive");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(server_.root() + "/pub/hello.txt"), "hello world\n");

    // STOU into the folder: the file lands there, under the name printed.
    r = tarntool("ftp put --unique " + quote(file) + " " + quote(url("/pub/")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out.rfind("/pub/", 0), 0u) << r.out;
    ASSERT_EQ(r.out.back(), '\n');
    const std::string chosen = r.out.substr(5, r.out.size() - 6);
    EXPECT_NE(chosen, "hello.txt");
    EXPECT_EQ(readFile(server_.root() + "/pub/" + chosen), "hello world\n");

    // Every ftp command reads FEAT and takes EPSV and EPRT, which pyftpdlib
    // offers, in place of PASV and PORT.
    r = tarntool("ftp get -v " + quote(url("/hello.txt")) + " " + quote(local_ / "verbose.txt"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("> FEAT\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("> EPSV\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("> PASV"), std::string::npos) << r.err;
    const std::string eprt = server_.address() == "::1" ? "> EPRT |2|::1|" : "> EPRT |1|127.0.0.1|";
    r = tarntool("ftp put -v --active " + quote(file) + " " + quote(url("/pub/verbose.txt")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(eprt), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("> PORT"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(server_.root() + "/pub/verbose.txt"), "hello world\n");

    r = tarntool("ftp ls " + quote(url("/pub")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("data.bin\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("hello.txt\n"), std::string::npos) << r.out;

    // pyftpdlib offers MLSD: the time is exact to the second, in UTC, and the
    // folder's own entries ("." and "..") are not shown.
    utimbuf times{1700000077, 1700000077};
    ::utime((server_.root() + "/pub/data.bin").c_str(), &times);
    r = tarntool("ftp ls " + quote(url("/pub")) + " --long --json");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("{\"name\": \"data.bin\", \"kind\": \"file\", \"size\": 1000, "
                         "\"time\": \"2023-11-14T22:14:37Z\", \"exactness\": \"utc\", \"attributes\": \"-rw-r--r--\"}"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\"name\": \".\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.front(), '[');

    r = tarntool("ftp ls " + quote(url("/pub")) + " --long");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("file\t1000\t2023-11-14T22:14:37Z (utc)\t-rw-r--r--\tdata.bin\n"), std::string::npos) << r.out;

    r = tarntool("ftp ls " + quote(url("/")) + " --long");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("folder\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tpub\n"), std::string::npos) << r.out;
}

TEST_P(FtpTransferCommands, FailuresAndBadUsage)
{
    auto r = tarntool("ftp get " + quote(url("/missing.bin")) + " " + quote(local_ / "m"));
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_EQ(r.err.rfind("tarntool: download of /missing.bin failed: the server answered: 550", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);

    r = tarntool("ftp get");
    EXPECT_EQ(r.exitCode, 2);
    r = tarntool("ftp get " + quote(url("/pub/")));
    EXPECT_EQ(r.exitCode, 2) << r.err;
    r = tarntool("ftp put " + quote(local_ / "absent") + " " + quote(url("/pub/")));
    EXPECT_EQ(r.exitCode, 2);
    r = tarntool("ftp get --buffer-size 1 " + quote(url("/hello.txt")));
    EXPECT_EQ(r.exitCode, 2);
}

TEST_P(FtpTransferCommands, InterruptAbortsAndKeepsThePartForResume)
{
    std::mt19937 rng(5);
    std::string content(4u << 20, '\0');
    for (char& c : content)
        c = static_cast<char>(rng());
    writeFile(server_.root() + "/big.bin", content);
    const std::string target = local_ / "big.bin";
    const std::string part = target + ".part";

    // Two-byte chunks make the transfer slow enough to be interrupted.
    const std::string source = url("/big.bin");
    tooltest::ToolProcess process({"ftp", "get", source, target, "--buffer-size", "2"}, local_ / "out", local_ / "err");
    const auto received = [&part] {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(part, ec);
        return ec ? 0 : size;
    };
    ASSERT_TRUE(tooltest::eventually([&] { return received() >= 1000; }, 10000));
    process.interrupt();
    ASSERT_TRUE(process.waitEnd(5000)) << "tarntool did not end after Ctrl-C";
    EXPECT_EQ(process.exitCode(), 130) << tooltest::ToolProcess::text(local_ / "err");
    const std::string partial = readFile(part);
    ASSERT_GT(partial.size(), 0u);
    ASSERT_LT(partial.size(), content.size());
    EXPECT_TRUE(partial == content.substr(0, partial.size()));

    EXPECT_FALSE(std::filesystem::exists(target));
    const auto r = tarntool("ftp get " + quote(source) + " " + quote(target) + " --resume");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(readFile(target) == content);
    EXPECT_FALSE(std::filesystem::exists(part));
}

TEST_P(FtpTransferCommands, ResumesBothWaysAboveFourGibibytes)
{
    // Sparse files of 5 GiB, each side missing the other's last 1000 bytes.
    const long long size = 5LL << 30;
    const std::string tail = testsupport::randomBytes(1000, 5);
    ASSERT_TRUE(writeSparseFile(server_.root() + "/huge.bin", size, tail));
    const std::string target = local_ / "huge.bin";
    ASSERT_TRUE(writeSparseFile(target + ".part", size - 1000, ""));
    auto r = tarntool("ftp get " + quote(url("/huge.bin")) + " " + quote(target) + " --resume");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::filesystem::file_size(target), static_cast<std::uintmax_t>(size));
    EXPECT_TRUE(readFileTail(target, 1000) == tail);

    ASSERT_TRUE(writeSparseFile(server_.root() + "/pub/huge.bin", size - 1000, ""));
    r = tarntool("ftp put " + quote(target) + " " + quote(url("/pub/huge.bin")) + " --resume");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::filesystem::file_size(server_.root() + "/pub/huge.bin"), static_cast<std::uintmax_t>(size));
    EXPECT_TRUE(readFileTail(server_.root() + "/pub/huge.bin", 1000) == tail);

    // A partial file longer than the remote one: the sizes in the message are exact.
    ASSERT_TRUE(writeSparseFile(target + ".part", size + 1, ""));
    r = tarntool("ftp get " + quote(url("/huge.bin")) + " " + quote(local_ / "huge.bin") + " --resume");
    EXPECT_EQ(r.exitCode, 9);
    EXPECT_EQ(r.err, "tarntool: cannot resume /huge.bin: the partial file " + target +
                         ".part (5368709121 bytes) is larger than the remote file (5368709120 bytes)\n");
}

INSTANTIATE_TEST_SUITE_P(Loopback, FtpTransferCommands, ::testing::Values("127.0.0.1", "::1"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param) == "::1" ? "IPv6" : "IPv4";
                         });

// proftpd and pure-ftpd, unpacked from their packages: a STOU with a path
// they store in the logon folder, so put --unique must land in the folder the
// address names, under the name printed; and get and put are byte-exact.
class FtpUnpackedServers : public ::testing::TestWithParam<RealFtpServer::Kind>
{
protected:
    void SetUp() override
    {
        if (ftptest::missing(server_.start()))
            return;
#ifdef _WIN32
        _putenv_s("TARN_FTP_PASSWORD", server_.password().c_str());
#else
        ::setenv("TARN_FTP_PASSWORD", server_.password().c_str(), 1);
#endif
    }
    std::string url(const std::string& path) const
    {
        return "ftp://" + server_.user() + "@127.0.0.1:" + std::to_string(server_.port()) + path;
    }
    // The names in a folder on the server's side, sorted.
    std::vector<std::string> names(const std::string& folder) const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    RealFtpServer server_{GetParam()};
    TempDir local_;
};

TEST_P(FtpUnpackedServers, GetAndPutAreByteExact)
{
    auto r = tarntool("ftp get " + quote(url("/hello.txt")) + " " + quote(local_ / "hello.txt"));
    EXPECT_EQ(r.exitCode, 0) << r.err << server_.log();
    EXPECT_EQ(readFile(local_ / "hello.txt"), "hello world\n");

    // Every byte value, and more than one buffer of the server's.
    const std::string content = testsupport::randomBytes(300000, 7);
    writeFile(local_ / "up.bin", content);
    r = tarntool("ftp put " + quote(local_ / "up.bin") + " " + quote(url("/pub/up.bin")));
    EXPECT_EQ(r.exitCode, 0) << r.err << server_.log();
    EXPECT_TRUE(readFile(server_.root() + "/pub/up.bin") == content);
    r = tarntool("ftp get " + quote(url("/pub/up.bin")) + " " + quote(local_ / "back.bin"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(readFile(local_ / "back.bin") == content);
}

TEST_P(FtpUnpackedServers, UniqueUploadLandsInTheNamedFolder)
{
    // A folder below pub, writable by the server's user as pub is.
    const std::string pub = server_.root() + "/pub", deep = pub + "/deep";
    std::filesystem::create_directory(deep);
    testsupport::run("chown --reference=" + quote(pub) + " " + quote(deep));
    const struct {
        const char* name;
        const char* path;   // in the address
        const char* folder; // where the file must land, as the address names it
    } cases[] = {
        {"folder", "/pub/", "/pub/"},
        {"a name in the folder", "/pub/x.bin", "/pub/"},
        {"a folder two levels down", "/pub/deep/", "/pub/deep/"},
        {"the logon folder", "/", "/"},
    };
    // One upload a case, each with bytes of its own, so that a file found
    // under a printed name can only be that upload's. (Two uploads into one
    // folder within a second may draw the same name from pure-ftpd, which
    // then stores the second under NAME.1 but still announces NAME.)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string payload = std::string("unique payload for ") + c.name + "\n";
        writeFile(local_ / "up.bin", payload);
        const std::string folder = server_.root() + c.folder;
        std::vector<std::string> expected = names(folder);
        const auto r = tarntool("ftp put --unique " + quote(local_ / "up.bin") + " " + quote(url(c.path)));
        ASSERT_EQ(r.exitCode, 0) << r.err << server_.log();
        const std::string printed = c.folder;
        ASSERT_EQ(r.out.rfind(printed, 0), 0u) << r.out;
        ASSERT_EQ(r.out.back(), '\n') << r.out;
        const std::string chosen = r.out.substr(printed.size(), r.out.size() - printed.size() - 1);
        ASSERT_FALSE(chosen.empty());
        EXPECT_EQ(chosen.find('/'), std::string::npos) << chosen;
        EXPECT_EQ(readFile(folder + chosen), payload);
        // The folder holds what it held and the new file, nothing else.
        expected.push_back(chosen);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names(folder), expected);
    }
    // Nothing went anywhere else: pub holds data.bin, deep and the files of
    // two cases, deep one, the logon folder hello.txt, pub and its own case's.
    EXPECT_EQ(names(deep).size(), 1u);
    EXPECT_EQ(names(pub).size(), 4u);
    EXPECT_EQ(names(server_.root()).size(), 3u);
}

// A folder that is not there is the server's refusal, with its reply and the
// tool's exit code for a refused transfer; no file is stored anywhere.
TEST_P(FtpUnpackedServers, UniqueUploadIntoAMissingFolderIsRefused)
{
    writeFile(local_ / "up.bin", "unique payload\n");
    const auto r = tarntool("ftp put --unique " + quote(local_ / "up.bin") + " " + quote(url("/nope/")));
    EXPECT_EQ(r.exitCode, 6) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tarntool: change into /nope failed: the server answered: 550 ", 0), 0u) << r.err;
    EXPECT_EQ(names(server_.root()), (std::vector<std::string>{"hello.txt", "pub"}));
    EXPECT_EQ(names(server_.root() + "/pub"), (std::vector<std::string>{"data.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpUnpackedServers,
                         ::testing::Values(RealFtpServer::Proftpd, RealFtpServer::PureFtpd),
                         [](const ::testing::TestParamInfo<RealFtpServer::Kind>& server) {
                             return std::string(server.param == RealFtpServer::Proftpd ? "proftpd" : "pureftpd");
                         });
