/*
 * Plays a prepared list of sends, reads, pauses and closes to one client over a loopback socket.
 * The constructor already listens, so the port is known before start() launches the thread that
 * accepts a single connection and walks the script. That thread alone uses unread_, while
 * received_ is shared with the test's thread and guarded by mutex_. An atomic flag, polled between
 * short waits, lets stop() end the thread early.
 */
#include "ScriptedServer.h"

#include "support/LoopbackSockets.h"

#include "platform/Sockets.h"

#include <chrono>
#include <stdexcept>

namespace ftptest {
namespace {

namespace net = tarntools::platform;

constexpr int kAcceptMilliseconds = 10000;
constexpr int kReadMilliseconds = 10000;
constexpr int kSendSeconds = 10;
// Waits are cut into slices this long, so a raised stop flag is noticed after about 20 ms instead
// of the full 10 seconds.
constexpr int kSlice = 20;
const char* const kQuitReply = "221 Bye.\r\n";
const char* const kUnscripted = "500 Unscripted.\r\n";

} // namespace

SOCKET listenOnLoopback(unsigned short& port, const char* who)
{
    const SOCKET s = net::openSocket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = net::hostToNetwork32(INADDR_LOOPBACK);
    // The port in the address is still 0 here, so binding lets the system pick a free one;
    // socketName then overwrites the address with the real port. The tests short-circuit, so no
    // step runs on a socket whose earlier step failed.
    if (s == INVALID_SOCKET || net::bindSocket(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        net::listenSocket(s, 4) != 0 || net::socketName(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (s != INVALID_SOCKET)
            net::closeSocket(s);
        throw std::runtime_error(std::string(who) + ": cannot listen on loopback");
    }
    port = net::networkToHost16(a.sin_port);
    return s;
}

ScriptedServer::ScriptedServer()
{
    listener_ = listenOnLoopback(port_, "scripted server");
}

ScriptedServer::~ScriptedServer()
{
    // The thread must be joined first: serve() uses listener_, and destroying a joinable
    // std::thread ends the program.
    stop();
    if (listener_ != INVALID_SOCKET)
        net::closeSocket(listener_);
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
    // Text after the last line feed is left out: "USER a\r\nPA" gives just "USER a".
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

bool ScriptedServer::waitReadable(SOCKET s, int milliseconds) const
{
    for (int waited = 0; waited < milliseconds && !stopping_; waited += kSlice)
        if (testsupport::readableWithin(s, kSlice))
            return true;
    return false;
}

bool ScriptedServer::readLine(SOCKET s, std::string& line)
{
    for (;;) {
        // One receive can bring several lines, so the buffer is searched before the socket is
        // waited on. After "A\r\nB\r\n" arrives, the first call returns A and the next returns B
        // without reading.
        const std::size_t lf = unread_.find('\n');
        if (lf != std::string::npos) {
            line = unread_.substr(0, lf + 1);
            unread_.erase(0, lf + 1);
            return true;
        }
        if (!waitReadable(s, kReadMilliseconds))
            return false;
        char buffer[4096];
        const long n = net::receiveSome(s, buffer, sizeof buffer);
        if (n < 0 && net::WSAGetLastError() == net::kWsaWouldBlock)
            continue;
        if (n <= 0)
            return false;
        unread_.append(buffer, static_cast<std::size_t>(n));
        // The lock covers the shared record alone and is released at the end of each round, so
        // lines() and received() can run while this thread waits for data.
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
    }
}

void ScriptedServer::serve()
{
    if (!waitReadable(listener_, kAcceptMilliseconds))
        return;
    const SOCKET s = net::acceptSocket(listener_, nullptr, 0);
    if (s == INVALID_SOCKET)
        return;
    testsupport::sendWithoutDelay(s);
    bool open = true;
    for (const Step& step : script_) {
        if (!open || stopping_)
            break;
        std::string line;
        switch (step.kind) {
        case Step::Send: testsupport::sendAll(s, step.bytes, kSendSeconds); break;
        case Step::Read: open = readLine(s, line); break;
        case Step::Pause: std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds)); break;
        // This just clears the flag; the socket is closed at the end of serve(), and the loop
        // after the script is skipped. A failed read ends the script the same way.
        case Step::Close: open = false; break;
        }
    }
    std::string line;
    while (open && !stopping_ && readLine(s, line)) {
        if (line.compare(0, 4, "QUIT") == 0) {
            testsupport::sendAll(s, kQuitReply, kSendSeconds);
            break;
        }
        testsupport::sendAll(s, kUnscripted, kSendSeconds);
    }
    net::closeSocket(s);
}

} // namespace ftptest
