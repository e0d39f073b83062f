#include "ServerProcess.h"

#include "platform/Sockets.h"

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace ftptest {
namespace {

namespace net = tarntools::platform;

using testsupport::quote;
using testsupport::run;

constexpr int kPollMilliseconds = 25;

const char* const kIPv6Loopback = "::1";

// The loopback address of the text's family with the port.
sockaddr_storage loopback(const std::string& address, unsigned short port, std::size_t& length)
{
    // The storage starts zeroed, so setting the last address byte to 1 is enough for ::1. A text
    // other than "::1" selects 127.0.0.1. The length is that of the family's own structure, not of
    // the larger storage.
    sockaddr_storage s{};
    if (address == kIPv6Loopback) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&s);
        a->sin6_family = AF_INET6;
        a->sin6_addr.s6_addr[15] = 1;
        a->sin6_port = net::hostToNetwork16(port);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&s);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = net::hostToNetwork32(INADDR_LOOPBACK);
        a->sin_port = net::hostToNetwork16(port);
        length = sizeof *a;
    }
    return s;
}

bool portAnswers(const std::string& address, unsigned short port)
{
    std::size_t length = 0;
    sockaddr_storage a = loopback(address, port, length);
    const SOCKET s = net::openSocket(a.ss_family, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return false;
    const bool ok = net::connectSocket(s, reinterpret_cast<sockaddr*>(&a), length) == 0;
    net::closeSocket(s);
    return ok;
}

// The shell words that print, in hexadecimal, the port of the first TCP socket
// the process PID listens on, as the kernel's tables show it (the socket
// inodes among its descriptors, looked up in /proc/net/tcp and tcp6, state 0A
// LISTEN); nothing while it listens on none.
const char* const kListeningPortCommand =
    R"sh(inodes=" $(for f in /proc/PID/fd/*; do readlink "$f"; done 2>/dev/null |)sh"
    R"sh( sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p' | tr '\n' ' ')"; )sh"
    R"sh(awk -v inodes="$inodes" '$4 == "0A" && index(inodes, " " $10 " ") { split($2, a, ":"); print a[2]; exit }')sh"
    R"sh( /proc/net/tcp /proc/net/tcp6)sh";
const char* const kPidPlaceholder = "PID";

// The port the process listens on; 0 while it listens on none.
unsigned short listeningPort(long pid)
{
    std::string command = kListeningPortCommand;
    command.replace(command.find(kPidPlaceholder), std::string(kPidPlaceholder).size(), std::to_string(pid));
    const std::string hex = run(command).out;
    return static_cast<unsigned short>(std::strtoul(hex.c_str(), nullptr, 16));
}

// A file's text once it is complete (written as NAME.part, then renamed),
// waiting for up to the milliseconds; empty when it did not come.
std::string awaitFile(const std::string& path, int milliseconds)
{
    // The file is looked for before the time is compared, so 0 milliseconds still means one look.
    // With 2000 there are up to 81 looks and 80 sleeps of 25 ms.
    for (int waited = 0;; waited += kPollMilliseconds) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec))
            return testsupport::readFile(path);
        if (waited >= milliseconds)
            return std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
}

const char* const kVsftpd = "/usr/sbin/vsftpd";
// Where scripts/fetch-ftp-servers unpacks proftpd and pure-ftpd, as the
// Linux side's shell names it.
const char* const kUnpackedServers = "${XDG_CACHE_HOME:-$HOME/.cache}/tarntools/ftp-servers/current";
const char* const kVirtualUser = "tester";
const char* const kVirtualPassword = "secret-Pa55";
// A port that was free is taken by another program now and then: so many tries.
constexpr int kStartTries = 3;
const char* const kPython = "/usr/bin/python3";
constexpr int kPidMilliseconds = 5000;

} // namespace

std::string linuxSide(const std::string& path)
{
#ifdef _WIN32
    return testsupport::linuxName(path);
#else
    return path;
#endif
}

// Binding to port 0 makes the system choose a number, which is read back from the socket. The
// socket is closed before returning so that the server can bind the port itself; nothing reserves
// it in between.
unsigned short freeLoopbackPort(const std::string& address)
{
    std::size_t length = 0;
    sockaddr_storage a = loopback(address, 0, length);
    const SOCKET s = net::openSocket(a.ss_family, SOCK_STREAM, 0);
    net::bindSocket(s, reinterpret_cast<sockaddr*>(&a), length);
    net::socketName(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    net::closeSocket(s);
    return net::networkToHost16(a.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port
                                                        : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

bool inCI()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

namespace {

void reportMissing(const std::string& why)
{
    if (inCI())
        FAIL() << why;
    GTEST_SKIP() << why;
}

} // namespace

bool missing(const std::string& why)
{
    if (why.empty())
        return false;
    reportMissing(why);
    return true;
}

std::string vsftpdAnonymousConfig(unsigned short port, const std::string& root, const std::string& emptyDir,
                                  const std::string& address)
{
    // vsftpd listens on one family: IPv6 needs listen=NO with listen_ipv6=YES.
    const std::string listening = address == kIPv6Loopback ? "listen=NO\nlisten_ipv6=YES\nlisten_address6=::1\n"
                                                           : "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n";
    // background=NO keeps vsftpd in the process the shell started, so the recorded process id
    // stays the one to signal. Both folders go through linuxSide because the server reads these
    // paths itself.
    return listening + "listen_port=" + std::to_string(port) +
           "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
           "anon_upload_enable=YES\nanon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
           "anon_umask=022\nanon_root=" +
           linuxSide(root) +
           "\nftp_username=ftp\nno_anon_password=NO\n"
           "secure_chroot_dir=" +
           linuxSide(emptyDir) +
           "\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
           "xferlog_enable=NO\ndirmessage_enable=NO\nuse_localtime=NO\nconnect_from_port_20=NO\n"
           "pasv_enable=YES\npasv_address=127.0.0.1\n";
}

bool ServerProcess::start(const std::vector<std::string>& argv, const std::string& logFile, unsigned short& port,
                          const std::string& address)
{
    // The program runs in the background of a shell that has already ended;
    // a subshell waits for it and writes its exit status.
    const std::string pidFile = files_ / "pid", exitFile = files_ / "exit";
    // A program started before in this object left its files.
    std::error_code ec;
    std::filesystem::remove(pidFile, ec);
    std::filesystem::remove(exitFile, ec);
    std::string command;
    for (const std::string& a : argv)
        command += quote(a) + " ";
    const std::string line = "{ " + command + ">" + quote(logFile) + " 2>&1 </dev/null & echo $! >" +
                             quote(pidFile + ".part") + " && mv " + quote(pidFile + ".part") + " " + quote(pidFile) +
                             "; wait $!; echo $? >" + quote(exitFile + ".part") + " && mv " +
                             quote(exitFile + ".part") + " " + quote(exitFile) + "; } >/dev/null 2>&1 &";
    if (run(line).exitCode != 0)
        return false;
    pid_ = std::atol(awaitFile(pidFile, kPidMilliseconds).c_str());
    if (pid_ <= 0) {
        pid_ = -1;
        return false;
    }
    for (int i = 0; i < 200; ++i) {
        if (port == 0)
            port = listeningPort(pid_);
        if (port != 0 && portAnswers(address, port))
            return true;
        if (ended(0)) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
    stop();
    return false;
}

bool ServerProcess::ended(int milliseconds) const
{
    return !awaitFile(files_ / "exit", milliseconds).empty();
}

void ServerProcess::stop()
{
    // Zero and negative numbers must not reach kill, where they address process groups or many
    // processes instead of one.
    if (pid_ <= 0)
        return;
    run("kill " + std::to_string(pid_));
    // The server gets 2 seconds to end by itself before the signal it cannot ignore, then up to 5
    // more for the exit file to appear.
    if (!ended(2000)) {
        run("kill -KILL " + std::to_string(pid_));
        ended(5000);
    }
    pid_ = -1;
}

RealFtpServer::RealFtpServer(Kind kind, std::string address) : kind_(kind), address_(std::move(address)) {}

std::string RealFtpServer::user() const
{
    return kind_ == Proftpd || kind_ == PureFtpd ? kVirtualUser : "anonymous";
}

std::string RealFtpServer::password() const
{
    return kind_ == Proftpd || kind_ == PureFtpd ? kVirtualPassword : "guest@example.com";
}

std::string RealFtpServer::log() const
{
    return testsupport::readFile(dir_ / "server.log");
}

std::vector<std::string> RealFtpServer::unpackedServer(std::string& why)
{
    const std::string name = kind_ == Proftpd ? "proftpd" : "pure-ftpd";
    const auto tree = run(std::string("cd \"") + kUnpackedServers + "\" && test -x usr/sbin/" + name + " && pwd -P");
    if (tree.exitCode != 0 || tree.out.empty()) {
        why = name + " is not unpacked (scripts/fetch-ftp-servers)";
        return {};
    }
    const std::string base = tree.out.substr(0, tree.out.find('\n'));
    const std::string libraries = "LD_LIBRARY_PATH=" + base + "/usr/lib/x86_64-linux-gnu";
    // The virtual user's files belong to an unprivileged user: the server's
    // user when the tests run as root, the tests' own otherwise.
    const bool root = run("test \"$(id -u)\" = 0").exitCode == 0;
    const std::string owner = root ? "nobody" : "";
    const auto text = [](const std::string& command) {
        const std::string out = run(command).out;
        return out.substr(0, out.find('\n'));
    };
    const std::string uid = text("id -u " + owner), gid = text("id -g " + owner);
    const std::string userName = text("id -un " + owner), groupName = text("id -gn " + owner);
    run("chown -R " + uid + ":" + gid + " " + quote(this->root()));
    const std::string home = linuxSide(this->root()), files = linuxSide(dir_.str());
    if (kind_ == Proftpd) {
        // A crypt(3) hash for the user file, as proftpd's own ftpasswd writes it.
        const std::string hash = text(std::string("openssl passwd -6 ") + kVirtualPassword);
        testsupport::writeFile(dir_ / "passwd", std::string(kVirtualUser) + ":" + hash + ":" + uid + ":" + gid +
                                                    "::" + home + ":/bin/sh\n");
        testsupport::writeFile(dir_ / "group", groupName + ":x:" + gid + ":\n");
        run("chmod 600 " + quote(dir_ / "passwd") + " " + quote(dir_ / "group"));
        testsupport::writeFile(
            dir_ / "proftpd.conf",
            "ServerType standalone\nDefaultAddress 127.0.0.1\nPort " + std::to_string(port_) +
                "\nSocketBindTight on\nUseIPv6 off\nUseReverseDNS off\nUser " + userName + "\nGroup " + groupName +
                "\nPidFile " + files + "/proftpd.pid\nScoreboardFile " + files +
                "/proftpd.scoreboard\nDelayTable none\nWtmpLog off\nTransferLog none\n"
                "RequireValidShell off\nAuthOrder mod_auth_file.c\nAuthUserFile " +
                files + "/passwd\nAuthGroupFile " + files + "/group\nDefaultRoot ~\nAllowOverwrite on\nUmask 022\n");
        return {"env", libraries, base + "/usr/sbin/proftpd", "-n", "-c", files + "/proftpd.conf"};
    }
    const std::string passwd = files + "/pureftpd.passwd", db = files + "/pureftpd.pdb";
    const std::string pw = libraries + " " + quote(base + "/usr/bin/pure-pw");
    // In braces: run() gives the command line's last command /dev/null as stdin.
    const auto added = run("{ printf '%s\\n%s\\n' " + quote(kVirtualPassword) + " " + quote(kVirtualPassword) + " | " +
                           pw + " useradd " + kVirtualUser + " -u " + uid + " -g " + gid + " -d " + quote(home) +
                           " -f " + quote(passwd) + "; }");
    // pure-pw's argon2id hash costs seconds of every logon: a SHA-512 crypt
    // hash, which pure-ftpd takes as well, stands in for it before mkdb.
    std::string line = testsupport::readFile(dir_ / "pureftpd.passwd");
    const std::size_t from = line.find(':'), to = line.find(':', from + 1);
    if (added.exitCode != 0 || to == std::string::npos) {
        why = "pure-pw did not add the user: " + added.err + added.out;
        return {};
    }
    line.replace(from + 1, to - from - 1, text(std::string("openssl passwd -6 ") + kVirtualPassword));
    testsupport::writeFile(dir_ / "pureftpd.passwd", line);
    const auto made = run(pw + " mkdb " + quote(db) + " -f " + quote(passwd));
    if (made.exitCode != 0) {
        why = "pure-pw mkdb failed: " + made.err + made.out;
        return {};
    }
    // -E: no anonymous logon, -A: everyone chrooted, -H: no name look-ups.
    return {"env",
            libraries,
            base + "/usr/sbin/pure-ftpd",
            "-S",
            "127.0.0.1," + std::to_string(port_),
            "-l",
            "puredb:" + db,
            "-E",
            "-A",
            "-H"};
}

std::string RealFtpServer::start()
{
    if (kind_ == Proftpd || kind_ == PureFtpd) {
        const std::string root = this->root(), pub = root + "/pub";
        std::filesystem::create_directory(root);
        std::filesystem::create_directory(pub);
        run("chmod 755 " + quote(dir_.str()) + " " + quote(root) + " " + quote(pub));
        testsupport::writeFile(root + "/hello.txt", "hello world\n");
        testsupport::writeFile(pub + "/data.bin", std::string(1000, 'x'));
        std::string why;
        // proftpd takes no port 0 (it turns the server off): a free one, tried again when taken.
        for (int attempt = 0; attempt < (kind_ == Proftpd ? kStartTries : 1); ++attempt) {
            port_ = kind_ == Proftpd ? freeLoopbackPort() : 0;
            const std::vector<std::string> argv = unpackedServer(why);
            if (argv.empty())
                return why;
            if (process_.start(argv, dir_ / "server.log", port_, address_))
                return std::string();
        }
        return std::string(kind_ == Proftpd ? "proftpd" : "pure-ftpd") + " did not start: " + log();
    }
    const std::string program = kind_ == Vsftpd ? kVsftpd : kPython;
    if (run("test -x " + quote(program)).exitCode != 0)
        return program + " is not installed";
    if (kind_ == Pyftpdlib && run(std::string(kPython) + " -c 'import pyftpdlib'").exitCode != 0)
        return "python3-pyftpdlib is not installed";

    const std::string root = this->root(), pub = root + "/pub";
    std::filesystem::create_directory(root);
    std::filesystem::create_directory(pub);
    // The server's own user walks into the temporary folder after chroot.
    run("chmod 755 " + quote(dir_.str()) + " " + quote(root) + " " + quote(pub));
    testsupport::writeFile(root + "/hello.txt", "hello world\n");
    testsupport::writeFile(pub + "/data.bin", std::string(1000, 'x'));
    // The server takes a port of its own choosing, which start() finds.
    port_ = 0;

    std::vector<std::string> argv;
    if (kind_ == Vsftpd) {
        if (run("id -u ftp").exitCode != 0)
            return "the ftp user of the vsftpd package is missing";
        run("chown ftp:ftp " + quote(pub) + " " + quote(pub + "/data.bin"));
        const std::string empty = dir_ / "empty";
        std::filesystem::create_directory(empty);
        run("chmod 755 " + quote(empty));
        const std::string conf = dir_ / "vsftpd.conf";
        testsupport::writeFile(conf, vsftpdAnonymousConfig(port_, root, empty, address_) + vsftpdExtra_);
        argv = {kVsftpd, conf};
    } else {
        argv = {kPython, "-m", "pyftpdlib", "-i", address_, "-p", std::to_string(port_), "-w", "-d", root};
    }
    if (!process_.start(argv, dir_ / "server.log", port_, address_))
        return program + " did not start: " + log();
    return std::string();
}

} // namespace ftptest
