#include "ServerProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ftptest {
namespace {

bool portAnswers(unsigned short port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

bool exists(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

const char* const kVsftpd = "/usr/sbin/vsftpd";
const char* const kPython = "/usr/bin/python3";

} // namespace

unsigned short freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool inCI()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

std::string vsftpdAnonymousConfig(unsigned short port, const std::string& root, const std::string& emptyDir)
{
    return "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port) +
           "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
           "anon_upload_enable=YES\nanon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
           "anon_umask=022\nanon_root=" + root + "\nftp_username=ftp\nno_anon_password=NO\n"
           "secure_chroot_dir=" + emptyDir + "\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
           "xferlog_enable=NO\ndirmessage_enable=NO\nuse_localtime=NO\nconnect_from_port_20=NO\n"
           "pasv_enable=YES\npasv_address=127.0.0.1\n";
}

bool ServerProcess::start(const std::vector<std::string>& argv, const std::string& logFile, unsigned short port)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    if (pid_ < 0)
        return false;
    for (int i = 0; i < 200; ++i) {
        if (portAnswers(port))
            return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    stop();
    return false;
}

void ServerProcess::stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 80; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

RealFtpServer::RealFtpServer(Kind kind) : kind_(kind)
{
}

std::string RealFtpServer::log() const
{
    return testsupport::readFile(dir_ / "server.log");
}

std::string RealFtpServer::start()
{
    const std::string program = kind_ == Vsftpd ? kVsftpd : kPython;
    if (!exists(program))
        return program + " is not installed";
    if (kind_ == Pyftpdlib &&
        testsupport::run(std::string(kPython) + " -c 'import pyftpdlib'").exitCode != 0)
        return "python3-pyftpdlib is not installed";

    const std::string root = this->root(), pub = root + "/pub";
    ::mkdir(root.c_str(), 0755);
    ::mkdir(pub.c_str(), 0755);
    // The server's own user walks into the temporary folder after chroot.
    ::chmod(dir_.str().c_str(), 0755);
    testsupport::writeFile(root + "/hello.txt", "hello world\n");
    testsupport::writeFile(pub + "/data.bin", std::string(1000, 'x'));
    port_ = freeLoopbackPort();

    std::vector<std::string> argv;
    if (kind_ == Vsftpd) {
        const passwd* ftp = ::getpwnam("ftp");
        if (ftp == nullptr)
            return "the ftp user of the vsftpd package is missing";
        ::chown(pub.c_str(), ftp->pw_uid, ftp->pw_gid);
        ::chown((pub + "/data.bin").c_str(), ftp->pw_uid, ftp->pw_gid);
        const std::string empty = dir_ / "empty";
        ::mkdir(empty.c_str(), 0755);
        const std::string conf = dir_ / "vsftpd.conf";
        testsupport::writeFile(conf, vsftpdAnonymousConfig(port_, root, empty));
        argv = {kVsftpd, conf};
    } else {
        argv = {kPython, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port_), "-w", "-d", root};
    }
    if (!process_.start(argv, dir_ / "server.log", port_))
        return program + " did not start: " + log();
    return std::string();
}

} // namespace ftptest
