// tarntool: the socket the ftp commands hand the library's client. It keeps
// every wait within what the user asked for: the connection attempt within
// --timeout, the whole command within --max-time, and after Ctrl-C the
// transfer ends within a second (the data connection asks the client to
// abort, which sends ABOR; the control connection gets a short grace for the
// server's answer to it).
#pragma once

#include <tarntools/ftp/FTPClient.h>
#include <tarntools/sockets/BlockingSocket.h>

#include <chrono>
#include <memory>

namespace tarntool {

// Shared by the control socket and every data socket made from it.
struct SocketLimits {
    using Clock = std::chrono::steady_clock;

    int connectMilliseconds = 10000;
    bool hasDeadline = false;
    Clock::time_point deadline;
    // The client whose running transfer an interrupt aborts.
    const nsFTP::CFTPClient* client = nullptr;

    // What happened, for the failure message.
    bool deadlinePassed = false;
    bool abortAsked = false;
    Clock::time_point abortAskedAt;
};

class BoundedSocket : public nsSocket::CBlockingSocket
{
public:
    BoundedSocket(std::shared_ptr<SocketLimits> limits, bool data) : limits_(std::move(limits)), data_(data) {}

    nsSocket::IBlockingSocket* CreateInstance() const override;
    using nsSocket::CBlockingSocket::Connect;
    void Connect(const sockaddr* psa) const override;
    int Write(const char* pch, int nSize, int nSecs) const override;
    int Receive(char* pch, int nSize, int nSecs) const override;
    bool CheckReadability() const override;

private:
    // Waits for readiness within nSecs, the deadline and the interrupt rules:
    // true when ready, false when an interrupt has just asked the transfer to
    // abort (data connections only). Throws when the time runs out.
    bool await(bool writing, int nSecs) const;
    // After Ctrl-C, asks the client to abort its running transfer (once, data
    // connections only); true when it just did.
    bool abortOnInterrupt() const;
    // Throws when an interrupt or the deadline forbids further waiting.
    void checkLimits(SocketLimits::Clock::time_point now) const;

    std::shared_ptr<SocketLimits> limits_;
    const bool data_;
};

} // namespace tarntool
