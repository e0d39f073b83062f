// A scripted FTP server of the test suite: on a free loopback port it plays
// the given bytes exactly as written, reads what the client sends, and records
// every byte received. After its script it answers QUIT with 221 and closes,
// and anything else with "500 Unscripted.".
#pragma once

#include <tarntools/sockets/SocketTypes.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ftptest {

// A listening TCP socket on a free loopback port: its handle, with the port
// in port. Throws std::runtime_error naming who wanted it on failure.
SOCKET listenOnLoopback(unsigned short& port, const char* who);

class ScriptedServer
{
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // Script steps, played in order once a client has connected.
    ScriptedServer& send(const std::string& bytes); // one send of exactly these bytes
    ScriptedServer& read();                         // wait for one line from the client
    ScriptedServer& reply(const std::string& bytes) { return read().send(bytes); }
    ScriptedServer& pause(int milliseconds);
    ScriptedServer& close(); // close the connection

    // Starts serving; the script cannot change afterwards.
    void start();
    unsigned short port() const { return port_; }

    // Every line received so far, without its CR LF, and all bytes received.
    std::vector<std::string> lines() const;
    std::string received() const;
    // Stops the server and waits for it.
    void stop();

private:
    struct Step {
        enum Kind { Send, Read, Pause, Close } kind;
        std::string bytes;
        int milliseconds;
    };

    void serve();
    bool waitReadable(SOCKET s, int milliseconds) const;
    // Reads until a line is complete; false when the client closed or went silent.
    bool readLine(SOCKET s, std::string& line);

    std::vector<Step> script_;
    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::string received_;
    std::string unread_;
};

} // namespace ftptest
