#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace ftptest {
namespace {

constexpr int kAcceptMilliseconds = 10000;
constexpr int kReadMilliseconds = 10000;
constexpr int kSlice = 20;
const char* const kQuitReply = "221 Bye.\r\n";
const char* const kUnscripted = "500 Unscripted.\r\n";

} // namespace

int listenOnLoopback(unsigned short& port, const char* who)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error(std::string(who) + ": cannot listen on loopback");
    }
    port = ntohs(a.sin_port);
    return fd;
}

ScriptedServer::ScriptedServer()
{
    listener_ = listenOnLoopback(port_, "scripted server");
}

ScriptedServer::~ScriptedServer()
{
    stop();
    if (listener_ >= 0)
        ::close(listener_);
}

ScriptedServer& ScriptedServer::send(const std::string& bytes)
{
    script_.push_back({Step::Send, bytes, 0});
    return *this;
}

ScriptedServer& ScriptedServer::read()
{
    script_.push_back({Step::Read, std::string(), 0});
    return *this;
}

ScriptedServer& ScriptedServer::pause(int milliseconds)
{
    script_.push_back({Step::Pause, std::string(), milliseconds});
    return *this;
}

ScriptedServer& ScriptedServer::close()
{
    script_.push_back({Step::Close, std::string(), 0});
    return *this;
}

void ScriptedServer::start()
{
    thread_ = std::thread([this] { serve(); });
}

void ScriptedServer::stop()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

std::vector<std::string> ScriptedServer::lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    std::size_t start = 0, lf;
    while ((lf = received_.find('\n', start)) != std::string::npos) {
        std::string line = received_.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
        start = lf + 1;
    }
    return out;
}

std::string ScriptedServer::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

bool ScriptedServer::waitReadable(int fd, int milliseconds) const
{
    for (int waited = 0; waited < milliseconds && !stopping_; waited += kSlice) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kSlice) > 0)
            return true;
    }
    return false;
}

bool ScriptedServer::readLine(int fd, std::string& line)
{
    for (;;) {
        const std::size_t lf = unread_.find('\n');
        if (lf != std::string::npos) {
            line = unread_.substr(0, lf + 1);
            unread_.erase(0, lf + 1);
            return true;
        }
        if (!waitReadable(fd, kReadMilliseconds))
            return false;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        unread_.append(buffer, static_cast<std::size_t>(n));
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
    }
}

void ScriptedServer::sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

void ScriptedServer::serve()
{
    if (!waitReadable(listener_, kAcceptMilliseconds))
        return;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool open = true;
    for (const Step& step : script_) {
        if (!open || stopping_)
            break;
        std::string line;
        switch (step.kind) {
        case Step::Send: sendAll(fd, step.bytes); break;
        case Step::Read: open = readLine(fd, line); break;
        case Step::Pause: std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds)); break;
        case Step::Close: open = false; break;
        }
    }
    std::string line;
    while (open && !stopping_ && readLine(fd, line)) {
        if (line.compare(0, 4, "QUIT") == 0) {
            sendAll(fd, kQuitReply);
            break;
        }
        sendAll(fd, kUnscripted);
    }
    ::close(fd);
}

} // namespace ftptest
