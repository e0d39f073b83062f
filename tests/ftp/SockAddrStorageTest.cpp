// Socket addresses of both families and the resolver of the library's socket.
#include <tarntools/sockets/BlockingSocket.h>

#include "platform/Sockets.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using nsSocket::CBlockingSocket;
using nsSocket::CBlockingSocketException;
using nsSocket::CSockAddr;
using nsSocket::CSockAddrStorage;

namespace {

// The address of a numeric IPv6 text, read by the system's resolver.
CSockAddrStorage ipv6(const char* text, unsigned short port)
{
    std::vector<sockaddr_storage> found;
    // ASSERT_* works only in functions that return void, so a wrong answer is thrown and gtest
    // reports the exception as a failure of the calling test.
    if (!tarntools::platform::resolveAddresses(text, port, found) || found.size() != 1 ||
        found.front().ss_family != AF_INET6)
        throw std::runtime_error(std::string("not one IPv6 address: ") + text);
    // The length given is that of the IPv6 structure, not of the larger sockaddr_storage that
    // holds it.
    return CSockAddrStorage(reinterpret_cast<const sockaddr*>(&found.front()), sizeof(sockaddr_in6));
}

} // namespace

TEST(SockAddrStorage, FamiliesPortsTextsAndComparison)
{
    // The empty value answers every query below with a zero or an empty text instead of failing.
    const CSockAddrStorage empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(empty.Port(), 0);
    EXPECT_EQ(empty.NumericHost(), "");

    const CSockAddrStorage four(CSockAddr("192.0.2.7", 2121));
    EXPECT_EQ(four.Family(), AF_INET);
    EXPECT_FALSE(four.IsIPv6());
    EXPECT_EQ(four.Length(), sizeof(sockaddr_in));
    EXPECT_EQ(four.Port(), 2121);
    EXPECT_EQ(four.NumericHost(), "192.0.2.7");
    // The number is in host order, first part highest: 192 is C0, then 00, 02 and 07.
    EXPECT_EQ(four.IPv4().IPAddr(), 0xC0000207UL);

    CSockAddrStorage six = ipv6("2001:db8::1", 21);
    EXPECT_TRUE(six.IsIPv6());
    EXPECT_EQ(six.Length(), sizeof(sockaddr_in6));
    EXPECT_EQ(six.NumericHost(), "2001:db8::1");
    six.SetPortNumber(60000);
    EXPECT_EQ(six.Port(), 60000);
    // An IPv6 address has no IPv4 form, so the conversion gives address 0 and not some of its
    // bytes.
    EXPECT_EQ(six.IPv4().IPAddr(), 0UL);

    // The same host whatever the ports; never across families.
    EXPECT_TRUE(six.SameHost(ipv6("2001:db8::1", 1)));
    EXPECT_FALSE(six.SameHost(ipv6("2001:db8::2", 21)));
    EXPECT_FALSE(four.SameHost(six));
    // An IPv4 address mapped into IPv6 still counts as the other family, although it names the
    // same four bytes.
    EXPECT_FALSE(ipv6("::ffff:192.0.2.7", 21).SameHost(four));
    EXPECT_TRUE(four.SameHost(CSockAddrStorage(CSockAddr("192.0.2.7", 1))));
    // Two empty values are not the same host, so an address that was never filled in matches
    // nothing.
    EXPECT_FALSE(empty.SameHost(CSockAddrStorage()));

    // The wildcard address keeps only the family: the port 60000 set above is gone as well.
    const CSockAddrStorage any = six.AnyOfFamily();
    EXPECT_TRUE(any.IsIPv6());
    EXPECT_EQ(any.NumericHost(), "::");
    EXPECT_EQ(any.Port(), 0);
    EXPECT_EQ(four.AnyOfFamily().NumericHost(), "0.0.0.0");

    // Another family, or too few bytes for the family, give the empty value.
    sockaddr other{};
    // The length is that of a full sockaddr, so it is the family that gets this one turned down.
    other.sa_family = AF_UNIX;
    EXPECT_TRUE(CSockAddrStorage(&other, sizeof other).IsEmpty());
    sockaddr_in6 cut{};
    cut.sin6_family = AF_INET6;
    // Here the family is right but the length is that of the shorter IPv4 structure; reading a
    // whole IPv6 address would run past the bytes promised.
    EXPECT_TRUE(CSockAddrStorage(reinterpret_cast<const sockaddr*>(&cut), sizeof(sockaddr_in)).IsEmpty());
    // A null pointer gives the empty value even with a length that would be enough for either
    // family.
    EXPECT_TRUE(CSockAddrStorage(nullptr, 128).IsEmpty());
}

TEST(SockAddrStorage, ResolverGivesBothFamiliesWithThePort)
{
    // The socket is never created: resolving works without an open handle.
    CBlockingSocket socket;
    const auto six = socket.ResolveHost("::1", 2121);
    // The size is asserted, not just expected, because the lines below read element 0.
    ASSERT_EQ(six.size(), 1u);
    EXPECT_TRUE(six[0].IsIPv6());
    EXPECT_EQ(six[0].NumericHost(), "::1");
    EXPECT_EQ(six[0].Port(), 2121);

    const auto four = socket.ResolveHost("127.0.0.1", 21);
    ASSERT_EQ(four.size(), 1u);
    EXPECT_EQ(four[0].NumericHost(), "127.0.0.1");
    EXPECT_EQ(four[0].Port(), 21);

    // The top-level domain "invalid" is reserved and has no hosts, so the lookup fails on any
    // network that follows the standard.
    EXPECT_THROW(socket.ResolveHost("no-such-host.invalid", 21), CBlockingSocketException);
    EXPECT_THROW(socket.ResolveHost(nullptr, 21), CBlockingSocketException);
}

TEST(SockAddrStorage, ListenConnectAndAcceptOverIPv6Loopback)
{
    CBlockingSocket listener, client, accepted;
    listener.CreateForFamily(AF_INET6);
    // Port 0 lets the system pick a free port, so the test cannot collide with a running server.
    // The real port is known only after binding, through LocalAddress.
    listener.BindTo(ipv6("::1", 0));
    listener.Listen();
    const CSockAddrStorage bound = listener.LocalAddress();
    EXPECT_EQ(bound.NumericHost(), "::1");
    ASSERT_NE(bound.Port(), 0);

    client.CreateForFamily(AF_INET6);
    // One thread is enough: the system completes the connection from the listening queue before
    // AcceptFrom is called.
    client.ConnectTo(bound);
    CSockAddrStorage peer;
    ASSERT_TRUE(listener.AcceptFrom(accepted, peer));
    EXPECT_TRUE(peer.SameHost(bound));
    // The port seen by the accepting side is the one the system gave the client, which ties this
    // connection to this client.
    EXPECT_EQ(peer.Port(), client.LocalAddress().Port());
    EXPECT_EQ(client.Write("ping", 4, 2), 4);
    // The buffer is all zeros and longer than the four bytes sent, so the text is terminated for
    // the comparison below.
    char text[8] = {};
    EXPECT_EQ(accepted.Receive(text, sizeof text, 2), 4);
    EXPECT_STREQ(text, "ping");
    accepted.Close();
    client.Close();
    listener.Close();

    // An empty address connects nowhere.
    CBlockingSocket lost;
    // The socket is created first so that the exception comes from the empty address and not from
    // a missing handle.
    lost.CreateForFamily(AF_INET6);
    EXPECT_THROW(lost.ConnectTo(CSockAddrStorage()), CBlockingSocketException);
    lost.Close();
}

namespace {

// An application's socket written before the operations of both families:
// only the IPv4 operations, forwarded to the library's socket.
class IPv4OnlySocket : public nsSocket::IBlockingSocket
{
public:
    nsSocket::IBlockingSocket* CreateInstance() const override { return new IPv4OnlySocket; }
    void Create(int nType) override { m_socket.Create(nType); }
    void Connect(const sockaddr* psa) const override { m_socket.Connect(psa); }
    void Bind(const sockaddr* psa) const override { m_socket.Bind(psa); }
    void Listen() const override { m_socket.Listen(); }
    void Cleanup() override { m_socket.Cleanup(); }
    bool Accept(nsSocket::IBlockingSocket& s, sockaddr* psa) const override
    {
        // The accepted connection must land in the inner socket of the other wrapper. The cast is
        // unchecked, so callers have to pass an IPv4OnlySocket.
        return m_socket.Accept(static_cast<IPv4OnlySocket&>(s).m_socket, psa);
    }
    void Close() override { m_socket.Close(); }
    int Write(const char* pch, int nSize, int nSecs) const override { return m_socket.Write(pch, nSize, nSecs); }
    int Receive(char* pch, int nSize, int nSecs) const override { return m_socket.Receive(pch, nSize, nSecs); }
    void GetSockAddr(sockaddr* psa) const override { m_socket.GetSockAddr(psa); }
    operator SOCKET() const override { return static_cast<SOCKET>(m_socket); }
    bool CheckReadability() const override { return m_socket.CheckReadability(); }
    CSockAddr GetHostByName(const char* pchName, unsigned short ushPort) override
    {
        return m_socket.GetHostByName(pchName, ushPort);
    }
    const char* GetHostByAddr(const sockaddr* psa) override { return m_socket.GetHostByAddr(psa); }

private:
    CBlockingSocket m_socket;
};

} // namespace

TEST(SockAddrStorage, AnIPv4OnlySocketKeepsWorkingThroughTheDefaults)
{
    // The class overrides none of CreateForFamily, BindTo, LocalAddress, AcceptFrom, ConnectTo and
    // ResolveHost. These calls therefore run the interface's own versions, which have to get by
    // with the IPv4 operations above.
    IPv4OnlySocket listener, client, accepted;
    listener.CreateForFamily(AF_INET6); // falls back to IPv4
    listener.BindTo(CSockAddrStorage(CSockAddr("127.0.0.1", 0)));
    listener.Listen();
    const CSockAddrStorage bound = listener.LocalAddress();
    EXPECT_EQ(bound.NumericHost(), "127.0.0.1");

    const auto resolved = client.ResolveHost("127.0.0.1", bound.Port());
    ASSERT_EQ(resolved.size(), 1u);
    // The family comes from the resolved address, as in an application that does not know
    // beforehand which one it will get.
    client.CreateForFamily(resolved[0].Family());
    client.ConnectTo(resolved[0]);
    CSockAddrStorage peer;
    ASSERT_TRUE(listener.AcceptFrom(accepted, peer));
    EXPECT_EQ(peer.NumericHost(), "127.0.0.1");
    EXPECT_EQ(peer.Port(), client.LocalAddress().Port());
    // IPv6 addresses are out of its reach.
    EXPECT_THROW(client.ConnectTo(ipv6("::1", 21)), CBlockingSocketException);
    EXPECT_THROW(listener.BindTo(ipv6("::1", 0)), CBlockingSocketException);
    accepted.Close();
    client.Close();
    listener.Close();
}

namespace {

// A socket that watches its connections, as one with a connect time-out does.
class WatchedSocket : public CBlockingSocket
{
public:
    using CBlockingSocket::Connect;
    void Connect(const sockaddr* psa) const override
    {
        // The family is noted before connecting, so an attempt that fails is recorded too.
        families.push_back(psa->sa_family);
        CBlockingSocket::Connect(psa);
    }
    // Mutable because Connect is const in the interface.
    mutable std::vector<int> families;
};

} // namespace

TEST(SockAddrStorage, ConnectToGoesThroughTheOverriddenConnectForBothFamilies)
{
    // These listeners never accept; the connections below complete from their queues, which is all
    // the test needs.
    CBlockingSocket six, four;
    six.CreateForFamily(AF_INET6);
    six.BindTo(ipv6("::1", 0));
    six.Listen();
    four.CreateForFamily(AF_INET);
    four.BindTo(CSockAddrStorage(CSockAddr("127.0.0.1", 0)));
    four.Listen();

    WatchedSocket a, b;
    a.CreateForFamily(AF_INET6);
    a.ConnectTo(six.LocalAddress());
    b.CreateForFamily(AF_INET);
    b.ConnectTo(four.LocalAddress());
    // Exactly one entry shows that ConnectTo entered the override once. If it went straight to the
    // system, a derived class's own handling, such as a connect time-out, would be skipped without
    // notice.
    EXPECT_EQ(a.families, (std::vector<int>{AF_INET6}));
    EXPECT_EQ(b.families, (std::vector<int>{AF_INET}));
    a.Close();
    b.Close();
    six.Close();
    four.Close();
}
