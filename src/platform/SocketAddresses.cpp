// Platform layer, both systems: byte order, address texts and name look-ups,
// which POSIX and Winsock offer under the same names.
#include "platform/Sockets.h"

#include "platform/SocketErrors.h"

#ifdef _WIN32
#  include "platform/WindowsApi.h"
#else
#  include <arpa/inet.h>
#  include <netdb.h>
#endif

#include <cstring>

namespace tarntools::platform {
namespace {

// The stream addresses of a name in the family (AF_UNSPEC for both), to be
// freed with freeaddrinfo; null, the failure recorded, when there is none. An
// empty name names no host (getaddrinfo would give the machine's own
// addresses).
addrinfo* lookUp(const char* name, int family)
{
    if (name == nullptr || name[0] == '\0') {
        recordSocketError(kWsaHostNotFound);
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = family;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int r = ::getaddrinfo(name, nullptr, &hints, &found);
    if (r != 0 || found == nullptr) {
        // A result code is translated by its cause. Success with an empty list has no code to
        // translate, so it is recorded as an unknown host.
        if (r != 0)
            recordLookupFailure(r);
        else
            recordSocketError(kWsaHostNotFound);
        return nullptr;
    }
    return found;
}

} // namespace

std::uint16_t hostToNetwork16(std::uint16_t v)
{
    return htons(v);
}
std::uint32_t hostToNetwork32(std::uint32_t v)
{
    return htonl(v);
}
std::uint16_t networkToHost16(std::uint16_t v)
{
    return ntohs(v);
}
std::uint32_t networkToHost32(std::uint32_t v)
{
    return ntohl(v);
}

std::uint32_t parseDottedDecimal(const char* text)
{
    return text ? ::inet_addr(text) : INADDR_NONE;
}

std::string formatDottedDecimal(std::uint32_t networkOrder)
{
    in_addr a{};
    a.s_addr = networkOrder;
    // Zeroed, so the text is empty rather than undefined should inet_ntop write nothing.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

bool resolveIPv4(const char* name, std::uint32_t& networkOrder)
{
    addrinfo* found = lookUp(name, AF_INET);
    if (found == nullptr)
        return false;
    // The AF_INET hint in lookUp is what makes this cast valid. The address is copied out before
    // the list that holds it is freed.
    networkOrder = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

const char* reverseLookupIPv4(std::uint32_t networkOrder)
{
    // The returned pointer refers to this buffer: it outlives the call, but the next look-up on
    // the same thread overwrites it, so callers that keep the name must copy it.
    thread_local char host[NI_MAXHOST];
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = networkOrder;
    // NI_NAMEREQD makes an address without a name fail. Without it the numeric text would come
    // back as if it were a host name.
    const int r = ::getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, nullptr, 0,
                                NI_NAMEREQD);
    if (r != 0) {
        recordLookupFailure(r);
        return nullptr;
    }
    return host;
}

bool resolveAddresses(const char* name, std::uint16_t port, std::vector<sockaddr_storage>& addresses)
{
    addrinfo* found = lookUp(name, AF_UNSPEC);
    if (found == nullptr)
        return false;
    // The caller's vector may already hold addresses, so success is judged by growth and not by
    // whether it is empty.
    const std::size_t before = addresses.size();
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        sockaddr_storage address{};
        // The length is checked before the copy, so that a short address is skipped instead of
        // being read past its end.
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            std::memcpy(&address, a->ai_addr, sizeof(sockaddr_in));
            // The look-up was given no service, so the resolver set no port. It goes in here, in
            // network order.
            reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(port);
        } else if (a->ai_family == AF_INET6 && a->ai_addrlen >= sizeof(sockaddr_in6)) {
            std::memcpy(&address, a->ai_addr, sizeof(sockaddr_in6));
            reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(port);
        } else {
            continue;
        }
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    // A list with nothing but other families or short addresses adds no entry and counts as a
    // failed look-up.
    if (addresses.size() == before) {
        recordSocketError(kWsaHostNotFound);
        return false;
    }
    return true;
}

std::string formatNumericHost(const sockaddr_storage& address)
{
    // The IPv6 size is the larger of the two, so one buffer serves both families. Another family
    // leaves it empty.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
    return text;
}

} // namespace tarntools::platform
