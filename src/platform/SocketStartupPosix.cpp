// Platform layer, POSIX: sockets need no start.
#include "platform/SocketStartup.h"

namespace tarntools::platform {

SocketStartup::SocketStartup() = default;

SocketStartup::~SocketStartup() = default;

std::string SocketStartup::failure() const
{
    return std::string();
}

} // namespace tarntools::platform
