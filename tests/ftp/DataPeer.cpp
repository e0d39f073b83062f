#include "DataPeer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace ftptest {
namespace {

constexpr int kWaitMilliseconds = 5000;

void sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// Parses "PORT a,b,c,d,p1,p2" into a loopback address and port.
bool parsePort(const std::string& line, sockaddr_in& target)
{
    unsigned a, b, c, d, p1, p2;
    if (std::sscanf(line.c_str(), "PORT %u,%u,%u,%u,%u,%u", &a, &b, &c, &d, &p1, &p2) != 6)
        return false;
    target = sockaddr_in{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl((a << 24) | (b << 16) | (c << 8) | d);
    target.sin_port = htons(static_cast<unsigned short>(p1 * 256 + p2));
    return true;
}

int connectFrom(const std::string& source, const sockaddr_in& target)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits until the client has closed its end (or the wait runs out).
void waitForClose(int fd)
{
    char scratch[4096];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::recv(fd, scratch, sizeof scratch, 0) <= 0)
            return;
    }
}

} // namespace

DataPeer::DataPeer()
{
    listener_ = listenOnLoopback(port_, "data peer");
}

DataPeer::~DataPeer()
{
    join();
    if (listener_ >= 0)
        ::close(listener_);
}

std::string DataPeer::pasvReply(const std::string& address) const
{
    return "227 Entering Passive Mode (" + address + "," + std::to_string(port_ / 256) + "," +
           std::to_string(port_ % 256) + ")\r\n";
}

int DataPeer::acceptClient() const
{
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, kWaitMilliseconds) <= 0)
        return -1;
    return ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
}

void DataPeer::sendOnAccept(const std::string& bytes, int stallMilliseconds)
{
    thread_ = std::thread([this, bytes, stallMilliseconds] {
        const int fd = acceptClient();
        if (fd < 0)
            return;
        sendAll(fd, bytes);
        if (stallMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(stallMilliseconds));
        ::shutdown(fd, SHUT_WR);
        waitForClose(fd);
        ::close(fd);
    });
}

void DataPeer::streamOnAccept(const std::string& piece, std::size_t limit)
{
    thread_ = std::thread([this, piece, limit] {
        const int fd = acceptClient();
        if (fd < 0)
            return;
        // A client that stops reading without closing ends the stream too.
        const timeval stall{kWaitMilliseconds / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &stall, sizeof stall);
        std::size_t sent = 0;
        while (sent < limit) {
            const ssize_t n = ::send(fd, piece.data(), std::min(piece.size(), limit - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        waitForClose(fd);
        ::close(fd);
    });
}

void DataPeer::receiveOnAccept()
{
    thread_ = std::thread([this] {
        const int fd = acceptClient();
        if (fd < 0)
            return;
        char buffer[65536];
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            received_.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
    });
}

void DataPeer::sendToPort(const ScriptedServer& control, int n, const std::string& bytes,
                          const std::vector<std::string>& sources)
{
    thread_ = std::thread([this, &control, n, bytes, sources] {
        sockaddr_in target{};
        bool found = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
        while (!found && std::chrono::steady_clock::now() < end) {
            int seen = 0;
            for (const std::string& line : control.lines())
                if (line.rfind("PORT ", 0) == 0 && seen++ == n)
                    found = parsePort(line, target);
            if (!found)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!found)
            return;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const int fd = connectFrom(sources[i], target);
            if (fd < 0)
                continue;
            if (i + 1 == sources.size()) {
                sendAll(fd, bytes);
                ::shutdown(fd, SHUT_WR);
            }
            waitForClose(fd);
            ::close(fd);
        }
    });
}

void DataPeer::join()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace ftptest
