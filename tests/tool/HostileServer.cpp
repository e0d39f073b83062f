#include "HostileServer.h"

#include "ScriptedServer.h"
#include "support/LoopbackSockets.h"

#include "platform/Sockets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tooltest {
namespace {

namespace net = tarntools::platform;

constexpr int kStep = 20;          // milliseconds between looks at stopping_
constexpr int kClientWait = 10000; // longest wait for the client
constexpr int kSendSeconds = 10;   // longest wait for the client to take what is sent

bool readable(SOCKET s, int milliseconds)
{
    // Only a positive result counts; a timeout and an error both read as "nothing there".
    return net::waitReadableMilliseconds(s, milliseconds) > 0;
}

bool sendAll(SOCKET s, const std::string& bytes)
{
    return testsupport::sendAll(s, bytes, kSendSeconds);
}

// A connection from the listener's queue, or INVALID_SOCKET when none came
// within the milliseconds or while stopping.
SOCKET acceptWithin(SOCKET listener, int milliseconds, const std::atomic<bool>& stopping)
{
    // The wait is cut into steps of kStep, so a set stopping flag is seen after about 20 ms and
    // not after the whole wait.
    for (int waited = 0; !stopping && waited < milliseconds; waited += kStep)
        if (readable(listener, kStep))
            return net::acceptSocket(listener, nullptr, 0);
    return INVALID_SOCKET;
}

} // namespace

// The socket listens before the thread starts, so port_ is set and a client can connect as soon as
// the constructor returns.
HostileServer::HostileServer(Script script) : script_(std::move(script))
{
    listener_ = ftptest::listenOnLoopback(port_, "HostileServer");
    thread_ = std::thread([this] { serve(); });
}

HostileServer::~HostileServer()
{
    // The order matters: the flag ends the loops, the join waits until serve() has let go of
    // listener_, and only then may the socket be closed.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    net::closeSocket(listener_);
}

std::string HostileServer::url(const std::string& path) const
{
    return "ftp://127.0.0.1:" + std::to_string(port_) + path;
}

// Hands out a copy made under the lock, so a test may call it while sessions are still adding
// lines.
std::vector<std::string> HostileServer::commands() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

std::string HostileServer::stored() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stored_;
}

void HostileServer::note(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(line);
}

// Takes one line, without its line end, from pending, and receives more only when pending holds no
// newline. What follows the newline stays for the next call: "USER a\r\nPASS b\r\n" gives "USER a"
// and leaves "PASS b\r\n". Callers must therefore keep one pending buffer per connection. Each
// line returned is also recorded for commands().
bool HostileServer::readLine(SOCKET s, std::string& pending, std::string& line, int milliseconds)
{
    for (int waited = 0; !stopping_ && waited < milliseconds; waited += kStep) {
        const std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pending.erase(0, end + 1);
            note(line);
            return true;
        }
        if (!readable(s, kStep))
            continue;
        char buffer[4096];
        const long n = net::receiveSome(s, buffer, sizeof buffer);
        if (n < 0 && net::WSAGetLastError() == net::kWsaWouldBlock)
            continue;
        // Zero means the client has closed the connection; an unfinished line left in pending is
        // not returned.
        if (n <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(n));
        // The limit is on silence, not on the time for the whole line, so the count starts again
        // after each receipt.
        waited = 0;
    }
    return false;
}

void HostileServer::serve()
{
    // Without a session count, one control connection is served and the thread then ends; later
    // connections are not accepted.
    if (script_.sessions <= 0) {
        const SOCKET control = acceptWithin(listener_, 60000, stopping_);
        if (control == INVALID_SOCKET)
            return;
        session(control);
        net::closeSocket(control);
        return;
    }
    std::vector<std::thread> sessions;
    std::atomic<int> active{0};
    while (!stopping_) {
        const SOCKET control = acceptWithin(listener_, kStep * 5, stopping_);
        if (control == INVALID_SOCKET)
            continue;
        // Only this thread raises active, so the limit cannot be overshot between this check and
        // the increment. With sessions = 2, a third connection at the same time gets refuseReply
        // and is closed.
        if (active >= script_.sessions) {
            sendAll(control, script_.refuseReply);
            net::closeSocket(control);
            continue;
        }
        ++active;
        sessions.emplace_back([this, control, &active] {
            session(control);
            net::closeSocket(control);
            --active;
        });
    }
    // The session threads hold a reference to the local active, so they must all have ended before
    // this function returns.
    for (std::thread& thread : sessions)
        thread.join();
}

// Sends the bytes on the data connection as the script says; false when the
// control connection is to be closed as well (closeAfter).
bool HostileServer::sendData(SOCKET control, std::string& pending, SOCKET data, const std::string& bytes)
{
    // With closeOnce, the first transfer long enough to be cut is cut, and later ones run without
    // the limit. The length is tested before the exchange, so a shorter transfer does not use up
    // the one cut.
    std::size_t closeAfter = script_.closeAfter;
    if (script_.closeOnce && closeAfter < bytes.size() && closedOnce_.exchange(true))
        closeAfter = std::string::npos;
    const std::size_t step = script_.dripMilliseconds > 0 ? 1 : 64 * 1024;
    std::size_t sent = 0;
    while (sent < bytes.size() && !stopping_) {
        if (sent >= closeAfter)
            return false;
        if (sent >= script_.stallAfter) {
            // Stalled: the data connection stays open; only ABOR ends it.
            std::string line;
            while (!stopping_) {
                if (readLine(control, pending, line, kStep * 5)) {
                    if (line == "ABOR" && script_.answerAbort)
                        sendAll(control, "426 aborted\r\n226 ABOR done\r\n");
                    if (line == "ABOR")
                        return true;
                }
            }
            return true;
        }
        std::size_t n = std::min(step, bytes.size() - sent);
        // Ends the chunk exactly at the nearer limit. With closeAfter = 100000 and no nearer
        // stall, the chunks are 65536 and 34464 bytes. The subtraction cannot wrap, because sent
        // is below both limits here.
        n = std::min(n, std::min(closeAfter, script_.stallAfter) - sent);
        if (!sendAll(data, bytes.substr(sent, n)))
            break;
        sent += n;
        dataSent_ += n;
        if (script_.dripMilliseconds > 0) {
            // A dripping server still hears ABOR.
            if (readable(control, script_.dripMilliseconds)) {
                std::string line;
                if (readLine(control, pending, line, kStep) && line == "ABOR") {
                    if (script_.answerAbort)
                        sendAll(control, "426 aborted\r\n226 ABOR done\r\n");
                    return true;
                }
            }
        }
    }
    // Catches a limit equal to the length: with 1000 bytes and closeAfter = 1000 the loop ends
    // before its own check, and the final reply must still be withheld.
    if (sent >= closeAfter)
        return false;
    sendAll(control, script_.finalReply);
    return true;
}

void HostileServer::session(SOCKET control)
{
    if (script_.greetingDripMilliseconds > 0) {
        for (char c : script_.greeting) {
            if (stopping_ || !sendAll(control, std::string(1, c)))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(script_.greetingDripMilliseconds));
        }
    } else if (!sendAll(control, script_.greeting)) {
        return;
    }
    // A greeting that is not a 2xx reply is a refusal, so the session ends without reading a
    // command.
    if (script_.greeting.compare(0, 1, "2") != 0)
        return;
    SOCKET passive = INVALID_SOCKET;
    long restart = 0;
    std::string pending;
    std::string line;
    while (!stopping_ && readLine(control, pending, line, kClientWait)) {
        const std::string word = line.substr(0, line.find(' '));
        const std::string argument = line.size() > word.size() ? line.substr(word.size() + 1) : std::string();
        if (word == "USER") {
            sendAll(control, "331 password please\r\n");
        } else if (word == "PASS") {
            sendAll(control, script_.passReply);
            if (script_.passReply.compare(0, 1, "2") != 0 && script_.passReply.compare(0, 1, "3") != 0)
                continue;
        } else if (word == "SIZE") {
            // A size of -2 reports the real length of data, and any other negative value refuses
            // SIZE. Any other number is sent as it stands, even when it disagrees with data.
            const long size = script_.size == -2 ? static_cast<long>(script_.data.size()) : script_.size;
            if (argument != script_.dataPath || size < 0)
                sendAll(control, "550 no size for that\r\n");
            else
                sendAll(control, "213 " + std::to_string(size) + "\r\n");
        } else if (word == "REST") {
            restart = std::atol(argument.c_str());
            sendAll(control, "350 restarting at " + argument + "\r\n");
        } else if (word == "PASV") {
            // A repeated PASV replaces the earlier listener, which would otherwise stay open.
            if (passive != INVALID_SOCKET)
                net::closeSocket(passive);
            unsigned short port = 0;
            passive = ftptest::listenOnLoopback(port, "HostileServer data");
            char reply[96];
            // The port goes out as its high and low byte: 50000 becomes 195,80, since 195 * 256 +
            // 80 = 50000.
            std::snprintf(reply, sizeof reply, "227 Entering Passive Mode (127,0,0,1,%u,%u)\r\n", port / 256u,
                          port % 256u);
            sendAll(control, reply);
        } else if (word == "RETR" || word == "LIST" || word == "NLST" || word == "MLSD" || word == "STOR" ||
                   word == "APPE" || word == "STOU") {
            if (word == "RETR" && (argument != script_.dataPath || script_.refuseRetr)) {
                sendAll(control, script_.retrReply);
                continue;
            }
            const SOCKET data = passive == INVALID_SOCKET ? INVALID_SOCKET
                                                          : acceptWithin(passive, kClientWait, stopping_);
            if (data == INVALID_SOCKET) {
                sendAll(control, "425 no data connection\r\n");
                continue;
            }
            sendAll(control, word == "RETR"   ? "150 opening data connection\r\n"
                             : word == "STOU" ? script_.stouReply
                                              : script_.listReply);
            // Counted only once a data connection was accepted; a refused RETR and a 425 do not
            // count.
            ++transfersStarted_;
            bool keepControl = true;
            const bool stores = word == "STOR" || word == "APPE" || word == "STOU";
            if (stores && script_.storeStall) {
                std::string abort;
                // The data connection is left unread, so a large upload stops once the socket
                // buffers are full. Other commands are recorded but get no answer.
                while (!stopping_ && !(readLine(control, pending, abort, kStep * 5) && abort == "ABOR")) {
                }
                sendAll(control, "426 aborted\r\n226 ABOR done\r\n");
            } else if (stores) {
                char buffer[65536];
                long n = 0;
                // An upload ends when the client closes the data connection, on an error or after
                // kClientWait of silence. stored_ gathers the bytes of all uploads and is not
                // cleared between them.
                while (!stopping_ && readable(data, kClientWait) &&
                       (n = net::receiveSome(data, buffer, sizeof buffer)) > 0) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    stored_.append(buffer, static_cast<std::size_t>(n));
                }
                sendAll(control, script_.finalReply);
            } else {
                const std::size_t from = word == "RETR" ? static_cast<std::size_t>(restart) : 0;
                const std::string& bytes = word != "RETR" && !script_.listing.empty() ? script_.listing : script_.data;
                // An offset at or past the end sends nothing: of 1000 bytes, REST 990 leaves 10
                // and REST 1000 none, with no error reply.
                keepControl = sendData(control, pending, data, from < bytes.size() ? bytes.substr(from) : "");
            }
            // A restart offset holds for one transfer; kept, it would cut the start off the next
            // RETR.
            restart = 0;
            // sendData() sends the final reply before this close, so a client may see that reply
            // before the end of the data.
            net::closeSocket(data);
            if (!keepControl)
                break;
        } else if (word == "ABOR") {
            if (script_.answerAbort)
                sendAll(control, "226 nothing to abort\r\n");
        } else if (word == "QUIT") {
            sendAll(control, "221 bye\r\n");
            break;
        } else if (word == "CWD") {
            sendAll(control, "250 here\r\n");
        } else if (word == "TYPE" || word == "NOOP") {
            sendAll(control, "200 ok\r\n");
        } else if (word == "HASH" || word == "XSHA256" || word == "XSHA1" || word == "XMD5" || word == "XCRC") {
            sendAll(control, script_.hashReply);
        } else if (word == "FEAT") {
            sendAll(control, script_.featReply);
        } else if (word == "RNFR") {
            sendAll(control, "350 ready for RNTO\r\n");
        } else if (word == "RNTO") {
            sendAll(control, "250 renamed\r\n");
        } else if (word == "SYST") {
            sendAll(control, "215 UNIX Type: L8\r\n");
        } else if (word == "PWD") {
            sendAll(control, "257 \"/\"\r\n");
        } else {
            // EPSV, EPRT and PORT end up here too, so PASV is the only way to a data connection.
            sendAll(control, "502 not here\r\n");
        }
    }
    if (passive != INVALID_SOCKET)
        net::closeSocket(passive);
}

SilentListener::SilentListener()
{
    listener_ = net::openSocket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = net::hostToNetwork32(INADDR_LOOPBACK);
    // The port in the address is zero, so the system picks a free one; socketName() then writes it
    // into a, which the connects below use as their target.
    if (listener_ == INVALID_SOCKET || net::bindSocket(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        net::listenSocket(listener_, 0) != 0 ||
        net::socketName(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("SilentListener: no listening socket");
    port_ = net::networkToHost16(a.sin_port);
    // Connections that fill the queue; the kernel then drops further attempts.
    // An attempt that finds the queue full stays pending once the short wait
    // has run out, and holds its place as well.
    for (int i = 0; i < 4; ++i) {
        const SOCKET filler = net::openSocket(AF_INET, SOCK_STREAM, 0);
        if (filler == INVALID_SOCKET)
            throw std::runtime_error("SilentListener: no socket to fill the queue");
        net::connectSocketWithin(filler, reinterpret_cast<sockaddr*>(&a), sizeof a, 50);
        // The fillers are kept open for the life of the object, because closing them would give up
        // their places in the queue.
        fillers_.push_back(filler);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

SilentListener::~SilentListener()
{
    for (SOCKET filler : fillers_)
        net::closeSocket(filler);
    net::closeSocket(listener_);
}

} // namespace tooltest
