// Platform layer, for the programs (the tool and the test programs): the
// start of the system's socket services. The library never starts them; the
// program that uses it does, first thing in main, as the host application does.
#pragma once

#include <string>

namespace tarntools::platform {

// Starts Winsock 2 on Windows (WSAStartup) and ends it (WSACleanup) when the
// object goes; on POSIX sockets need no start and the object does nothing.
class SocketStartup
{
public:
    SocketStartup();
    ~SocketStartup();
    SocketStartup(const SocketStartup&) = delete;
    SocketStartup& operator=(const SocketStartup&) = delete;

    // Whether sockets can be used; otherwise failure() says why.
    bool ok() const { return error_ == 0; }
    std::string failure() const;

private:
    int error_ = 0;
};

} // namespace tarntools::platform
