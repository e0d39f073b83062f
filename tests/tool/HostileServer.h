// A small FTP server of the tool's tests that misbehaves on purpose: it refuses
// logons, drips its bytes, lies about SIZE, stalls or closes in the middle of a
// transfer and puts control characters into names and replies, as its script
// says. It serves one client on a free loopback port in passive mode (or, as
// the script says, several at once, refusing one more), records
// every command line it receives, and stops (joined) when it goes. Every wait
// is bounded. It speaks through the library's socket services, so that the
// Windows build's tests serve tarntool.exe from a thread of their own too.
#pragma once

#include <tarntools/sockets/SocketTypes.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tooltest {

class HostileServer
{
public:
    struct Script {
        std::string greeting = "220 hostile ready\r\n";
        int greetingDripMilliseconds = 0; // > 0: one byte of the greeting at a time
        std::string passReply = "230 logged on\r\n";
        long size = -2;                                 // the SIZE reply's number; -2: the data's size; -1: 550
        std::string data;                               // what RETR, LIST, NLST and MLSD send (RETR from REST on)
        std::string listing;                            // when not empty: what LIST, NLST and MLSD send instead
        std::string retrReply = "550 no such file\r\n"; // RETR of anything but dataPath
        std::string dataPath = "/file.bin";
        bool refuseRetr = false;                    // RETR of dataPath gets retrReply as well (SIZE still answers)
        int dripMilliseconds = 0;                   // > 0: one byte at a time with this pause
        std::size_t stallAfter = std::string::npos; // stop sending (data kept open) after so many bytes
        std::size_t closeAfter = std::string::npos; // close data and control after so many bytes
        std::string finalReply = "226 done\r\n";
        bool answerAbort = true; // 426 and 226 to ABOR
        std::string listReply = "150 here it comes\r\n";
        // The FEAT reply; the default is an old server's, so listings go by
        // LIST. One that offers MLST has MLSD send the data as well.
        std::string featReply = "500 FEAT not understood\r\n";
        bool storeStall = false;                          // STOR reads nothing until ABOR
        std::string hashReply = "502 not here\r\n";       // to HASH, XSHA256, XSHA1, XMD5 and XCRC
        std::string stouReply = "150 FILE: up.bin.1\r\n"; // STOU's first reply
        // > 0: that many control connections served at once, each on a thread
        // of its own, and one more refused with refuseReply; 0: one client.
        int sessions = 0;
        std::string refuseReply = "421 too many connections from your address\r\n";
        bool closeOnce = false; // closeAfter drops only the first transfer that gets so far
    };

    explicit HostileServer(Script script);
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    unsigned short port() const { return port_; }
    std::string url(const std::string& path = "") const;
    // Every command line received so far, without CR LF (a PASS line as sent).
    std::vector<std::string> commands() const;
    // Bytes sent on data connections so far.
    std::size_t dataSent() const { return dataSent_; }
    // Transfers whose data connection was taken and whose 150 was sent.
    std::size_t transfersStarted() const { return transfersStarted_; }
    // What STOR brought.
    std::string stored() const;

private:
    void serve();
    void session(SOCKET control);
    // A line of the control connection; pending holds what came after it.
    bool readLine(SOCKET s, std::string& pending, std::string& line, int milliseconds);
    bool sendData(SOCKET control, std::string& pending, SOCKET data, const std::string& bytes);
    void note(const std::string& line);

    Script script_;
    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> dataSent_{0};
    std::atomic<std::size_t> transfersStarted_{0};
    std::atomic<bool> closedOnce_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::string stored_;
};

// A loopback port that takes no more connections: its listen queue is full, so
// a connection attempt waits until the client gives up.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    unsigned short port() const { return port_; }

private:
    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    std::vector<SOCKET> fillers_;
};

} // namespace tooltest
