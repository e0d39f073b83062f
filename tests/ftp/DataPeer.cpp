/*
 * Plays the far end of FTP data connections on loopback. In passive mode a test hands out
 * pasvReply and one of the OnAccept methods serves the client that connects; in active mode
 * sendToPort finds the client's PORT command in the control server's lines and connects to it.
 * Each script runs on thread_, so join() must come before the next script starts and before its
 * results are read. The waits have limits, so a client that never comes does not hang the test.
 */
#include "DataPeer.h"

#include "support/LoopbackSockets.h"

#include "platform/Sockets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace ftptest {
namespace {

namespace net = tarntools::platform;

constexpr int kWaitMilliseconds = 5000;
constexpr int kWaitSeconds = kWaitMilliseconds / 1000;

// Parses "PORT a,b,c,d,p1,p2" into a loopback address and port.
bool parsePort(const std::string& line, sockaddr_in& target)
{
    // For example "PORT 127,0,0,1,19,137" gives the address 0x7F000001 and port 19 * 256 + 137 =
    // 5001. Both are then stored in network order.
    unsigned a, b, c, d, p1, p2;
    if (std::sscanf(line.c_str(), "PORT %u,%u,%u,%u,%u,%u", &a, &b, &c, &d, &p1, &p2) != 6)
        return false;
    target = sockaddr_in{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = net::hostToNetwork32((a << 24) | (b << 16) | (c << 8) | d);
    target.sin_port = net::hostToNetwork16(static_cast<unsigned short>(p1 * 256 + p2));
    return true;
}

SOCKET connectFrom(const std::string& source, const sockaddr_in& target)
{
    const SOCKET s = net::openSocket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    // Binding before connecting fixes the address the client sees as the sender. The port stays 0,
    // so the system picks one.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = net::parseDottedDecimal(source.c_str());
    if (net::bindSocket(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        net::connectSocket(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        net::closeSocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// One receive once the socket is readable within 50 ms: the count, 0 when the
// client closed, -1 on failure, and -2 when nothing came.
long receiveAWhile(SOCKET s, char* buffer, std::size_t size)
{
    if (!testsupport::readableWithin(s, 50))
        return -2;
    const long n = net::receiveSome(s, buffer, size);
    // A socket reported readable can still have nothing to read. That counts as "nothing came", so
    // callers keep polling instead of giving up.
    return n < 0 && net::WSAGetLastError() == net::kWsaWouldBlock ? -2 : n;
}

// Waits until the client has closed its end (or the wait runs out).
void waitForClose(SOCKET s)
{
    char scratch[4096];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    while (std::chrono::steady_clock::now() < end) {
        // What the client sends is read and thrown away, since its close shows only after the data
        // before it. A result of -2 just polls again.
        const long n = receiveAWhile(s, scratch, sizeof scratch);
        if (n == 0 || n == -1)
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
    // The thread uses listener_ and other members, so it must have ended before they go.
    join();
    if (listener_ != INVALID_SOCKET)
        net::closeSocket(listener_);
}

std::string DataPeer::pasvReply(const std::string& address) const
{
    // Port 5001 is written as 19,137. The address goes in as given, so the caller has to pass it
    // with commas.
    return "227 Entering Passive Mode (" + address + "," + std::to_string(port_ / 256) + "," +
           std::to_string(port_ % 256) + ")\r\n";
}

SOCKET DataPeer::acceptClient() const
{
    // Without this limit a client that never connects would block the accept, and join() with it.
    if (!testsupport::readableWithin(listener_, kWaitMilliseconds))
        return INVALID_SOCKET;
    return net::acceptSocket(listener_, nullptr, 0);
}

void DataPeer::sendOnAccept(const std::string& bytes, int stallMilliseconds)
{
    // The bytes are copied, because the caller's string may be gone before the thread uses it.
    thread_ = std::thread([this, bytes, stallMilliseconds] {
        const SOCKET s = acceptClient();
        if (s == INVALID_SOCKET)
            return;
        testsupport::sendAll(s, bytes, kWaitSeconds);
        if (stallMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(stallMilliseconds));
        // Only the sending side is closed, after any stall: the client sees the end of the data
        // while this end still waits for its close. Closing at once could reset the connection and
        // lose bytes on their way.
        testsupport::shutdownSending(s);
        waitForClose(s);
        net::closeSocket(s);
    });
}

void DataPeer::streamOnAccept(const std::string& piece, std::size_t limit)
{
    thread_ = std::thread([this, piece, limit] {
        const SOCKET s = acceptClient();
        if (s == INVALID_SOCKET)
            return;
        // A client that stops reading without closing ends the stream too.
        std::size_t sent = 0;
        while (sent < limit) {
            // The last piece is cut to the limit: pieces of 4 bytes with a limit of 10 go out as
            // 4, 4 and 2. The piece must not be empty, or sent would never grow.
            const std::size_t n = std::min(piece.size(), limit - sent);
            if (!testsupport::sendAll(s, piece.data(), n, kWaitSeconds))
                break;
            sent += n;
        }
        testsupport::shutdownSending(s);
        waitForClose(s);
        net::closeSocket(s);
    });
}

void DataPeer::receiveOnAccept()
{
    thread_ = std::thread([this] {
        const SOCKET s = acceptClient();
        if (s == INVALID_SOCKET)
            return;
        char buffer[65536];
        // One limit for the whole transfer, not a new one for each receive.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
        while (std::chrono::steady_clock::now() < end) {
            const long n = receiveAWhile(s, buffer, sizeof buffer);
            if (n == -2)
                continue;
            if (n <= 0)
                break;
            // Written without a lock, so received_ may be read only after join().
            received_.append(buffer, static_cast<std::size_t>(n));
        }
        net::closeSocket(s);
    });
}

void DataPeer::sendToPort(const ScriptedServer& control, int n, const std::string& bytes,
                          const std::vector<std::string>& sources, const std::string& probe)
{
    // The control server is held by reference and must outlive the thread.
    thread_ = std::thread([this, &control, n, bytes, sources, probe] {
        sockaddr_in target{};
        bool found = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
        while (!found && std::chrono::steady_clock::now() < end) {
            // Starts again at 0 on every poll, as the full list is searched each time. n counts
            // from 0, so n = 1 picks the second PORT line.
            int seen = 0;
            for (const std::string& line : control.lines())
                if (line.rfind("PORT ", 0) == 0 && seen++ == n)
                    found = parsePort(line, target);
            if (!found)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!found)
            return;
        // The probe tries the same port at another address, which tells whether the client listens
        // there too.
        if (!probe.empty()) {
            sockaddr_in elsewhere = target;
            elsewhere.sin_addr.s_addr = net::parseDottedDecimal(probe.c_str());
            const SOCKET s = connectFrom("127.0.0.1", elsewhere);
            probeReached_ = s != INVALID_SOCKET;
            if (probeReached_)
                net::closeSocket(s);
        }
        // The sources connect one after another, each waiting for the client to close it before
        // the next begins. Only the last one sends the bytes; a source that cannot connect is
        // skipped.
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const SOCKET s = connectFrom(sources[i], target);
            if (s == INVALID_SOCKET)
                continue;
            if (i + 1 == sources.size()) {
                testsupport::sendAll(s, bytes, kWaitSeconds);
                testsupport::shutdownSending(s);
            }
            waitForClose(s);
            net::closeSocket(s);
        }
    });
}

void DataPeer::join()
{
    // May be called with no script started or a second time, as the destructor does after a test's
    // own call.
    if (thread_.joinable())
        thread_.join();
}

} // namespace ftptest
