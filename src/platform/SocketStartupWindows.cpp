// Platform layer, Windows: WSAStartup and WSACleanup for the program.
#include "platform/SocketStartup.h"

#include "platform/WindowsApi.h"

namespace tarntools::platform {
namespace {

constexpr WORD kWinsockVersion = MAKEWORD(2, 2);

} // namespace

SocketStartup::SocketStartup()
{
    WSADATA data{};
    error_ = WSAStartup(kWinsockVersion, &data);
}

SocketStartup::~SocketStartup()
{
    if (error_ == 0)
        WSACleanup();
}

std::string SocketStartup::failure() const
{
    return error_ == 0 ? std::string() : "Winsock 2 did not start (error " + std::to_string(error_) + ")";
}

} // namespace tarntools::platform
