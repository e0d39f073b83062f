// The server's end of one FTP data connection, for tests with the scripted
// server: it listens on loopback for the client's passive connection, or
// connects to the address of the client's PORT line, and then sends or
// receives. Every wait is bounded; the thread is joined by the destructor.
#pragma once

#include "ScriptedServer.h"

#include <string>
#include <thread>
#include <vector>

namespace ftptest {

class DataPeer
{
public:
    DataPeer();
    ~DataPeer();
    DataPeer(const DataPeer&) = delete;
    DataPeer& operator=(const DataPeer&) = delete;

    unsigned short port() const { return port_; }
    // The 227 reply naming this peer's port, with the given address numbers.
    std::string pasvReply(const std::string& address = "127,0,0,1") const;

    // Passive mode: once the client has connected, sends the bytes, waits
    // stallMilliseconds, and closes.
    void sendOnAccept(const std::string& bytes, int stallMilliseconds = 0);
    // Passive mode: once the client has connected, sends the piece again and
    // again until the client closes its end or limit bytes have gone.
    void streamOnAccept(const std::string& piece, std::size_t limit);
    // Passive mode: receives until the client closes.
    void receiveOnAccept();
    // Active mode: waits for the client's n-th PORT line (counted from 0) at
    // the control server, connects to it from each source address in turn
    // (the earlier ones are expected to be turned away) and sends the bytes on
    // the connection from the last one. With a probe address, it first
    // tries the line's port at that address, and closes what it reaches.
    void sendToPort(const ScriptedServer& control, int n, const std::string& bytes,
                    const std::vector<std::string>& sources = {"127.0.0.1"}, const std::string& probe = "");
    // Whether the probe reached a listener; valid after join.
    bool probeReached() const { return probeReached_; }

    // Everything received; valid after join.
    const std::string& received() const { return received_; }
    void join();

private:
    SOCKET acceptClient() const;

    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    std::thread thread_;
    std::string received_;
    bool probeReached_ = false;
};

} // namespace ftptest
