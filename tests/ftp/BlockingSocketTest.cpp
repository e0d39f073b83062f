// The blocking sockets on loopback: addresses, errors and their texts, the
// bounded waits, and the HTTP line reader.
#include <tarntools/sockets/BlockingSocket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>
#ifdef _WIN32
#  include <windows.h>
#else
#  include <csignal>
#  include <fcntl.h>
#  include <netinet/in.h>
#  include <netinet/tcp.h>
#  include <pthread.h>
#  include <unistd.h>
#endif

using namespace nsSocket;

namespace {

// Given to the calls that take their limit in seconds. WaitReadable takes milliseconds, hence the
// factor of 1000 at its calls.
constexpr int kSeconds = 2;

std::string textOf(CBlockingSocketException& e)
{
    return e.GetErrorMessage();
}

// A listener on a free loopback port.
struct Listener {
    CBlockingSocket socket;
    CSockAddr address;

    // Port 0 lets the system choose a free port, so the address can be read back only after Bind.
    // Tests connect to that address, not to the one passed in.
    Listener()
    {
        socket.Create(SOCK_STREAM);
        CSockAddr any("127.0.0.1", 0);
        socket.Bind(any);
        socket.Listen();
        socket.GetSockAddr(address);
    }
    // Runs also when a test has already closed the socket itself, so Cleanup has to accept a
    // closed one.
    ~Listener() { socket.Cleanup(); }
};

// A connected pair: client and the server's side of it.
template <class ClientSocket = CBlockingSocket> struct Pair {
    // Declared first, so it is already listening when the body of the constructor connects, and it
    // is destroyed last.
    Listener listener;
    ClientSocket client;
    CBlockingSocket server;

    Pair()
    {
        client.Create(SOCK_STREAM);
        // Connect can finish before Accept is called on the same thread: the system completes the
        // handshake for a listening socket and queues the connection until it is accepted.
        client.Connect(listener.address);
        CSockAddr peer;
        EXPECT_TRUE(listener.socket.Accept(server, peer));
    }
    ~Pair()
    {
        client.Cleanup();
        server.Cleanup();
    }
};

} // namespace

TEST(SockAddr, LayoutIsSockaddrIn)
{
    // The 16 bytes are family (2), port (2), address (4) and padding (8). The constructor and the
    // getters use host order, the memory holds network order: port 21 is 0x0015 and must lie there
    // as 00 15, and the address as 127, 0, 0, 1.
    static_assert(sizeof(CSockAddr) == 16, "one sockaddr_in");
    const CSockAddr a(0x7F000001UL, 21);
    EXPECT_EQ(a.Port(), 21);
    EXPECT_EQ(a.IPAddr(), 0x7F000001UL);
    EXPECT_EQ(a.DottedDecimal(), "127.0.0.1");
    unsigned char bytes[16];
    std::memcpy(bytes, &a, sizeof bytes);
    std::uint16_t family;
    std::memcpy(&family, bytes, 2);
    EXPECT_EQ(family, 2);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x15);
    EXPECT_EQ(bytes[4], 127);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[7], 1);

    const CSockAddr fromText("10.1.2.3", 5001);
    EXPECT_EQ(fromText.IPAddr(), 0x0A010203UL);
    EXPECT_EQ(fromText.Port(), 5001);
    EXPECT_EQ(CSockAddr("not an address").IPAddr(), 0xFFFFFFFFUL);

    const CSockAddr none;
    EXPECT_EQ(none.sin_family, 2);
    EXPECT_EQ(none.Port(), 0);
    EXPECT_EQ(none.IPAddr(), 0UL);

    // Copies through the system structures keep all 16 bytes.
    const sockaddr asSockaddr = fromText;
    CSockAddr back(asSockaddr);
    EXPECT_EQ(std::memcmp(&back, &fromText, 16), 0);
    CSockAddr assigned;
    // The cast selects assignment from the plain system structure instead of the class's own copy
    // assignment.
    assigned = *static_cast<const sockaddr_in*>(&fromText);
    EXPECT_EQ(assigned.DottedDecimal(), "10.1.2.3");
}

TEST(SocketException, TextForms)
{
    // A thread of its own has no socket failure recorded yet: code 0.
    std::string withoutCode;
    // The last socket error is kept per thread. On the main thread an earlier test may have left a
    // code behind, which would then appear in the text.
    std::thread([&withoutCode] {
        CBlockingSocketException e("Receive timeout");
        withoutCode = e.GetErrorMessage();
    }).join();
    EXPECT_EQ(withoutCode, "Receive timeout error");

    // Binding and then closing a listener yields a port that was free a moment ago and has nobody
    // listening, so the connection is refused.
    Listener closed;
    const CSockAddr target = closed.address;
    closed.socket.Close();
    CBlockingSocket s;
    s.Create(SOCK_STREAM);
    try {
        s.Connect(target);
        FAIL() << "connect to a closed port succeeded";
    } catch (CBlockingSocketException& e) {
        // 0x274d is 10061, the Winsock code for a refused connection. The text is the same on
        // every system, so a POSIX error number has to be translated first.
        EXPECT_EQ(textOf(e), "Connect error 0x0000274d");
        char small[8];
        std::memset(small, '#', sizeof small);
        // With a limit of 4 only "Conn" may be written. The '#' at index 4 must survive, which
        // shows that nothing is stored past the limit.
        EXPECT_EQ(e.GetErrorMessage(small, 4), 1);
        EXPECT_EQ(std::string(small, 5), "Conn#"); // cut like _snprintf: no terminator
        char exact[32];
        e.GetErrorMessage(exact, sizeof exact);
        EXPECT_STREQ(exact, "Connect error 0x0000274d");
    }
    s.Cleanup();
}

TEST(BlockingSocket, HandlesAreNeverZeroAndCloseOnExec)
{
#ifdef _WIN32
    // Winsock never hands out handle 0; the handle must not be inherited.
    CBlockingSocket s;
    s.Create(SOCK_STREAM);
    const SOCKET handle = s;
    EXPECT_NE(handle, 0u);
    EXPECT_NE(handle, INVALID_SOCKET);
    // Starts with the bit set, so a call that wrote nothing could not pass the check below.
    DWORD flags = HANDLE_FLAG_INHERIT;
    EXPECT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
#else
    // With descriptor 0 free the system would hand it out first.
    const int savedStdin = ::dup(0);
    // The saved copy is needed to put standard input back after the test has freed descriptor 0.
    ASSERT_GE(savedStdin, 0);
    ::close(0);
    CBlockingSocket s;
    s.Create(SOCK_STREAM);
    // Read out while descriptor 0 is still free. Standard input is restored before the checks, so
    // the socket must have been moved out of the way by Create itself. A handle of 0 stands for
    // "not open" in this class, and a real socket with that number could not be told from a closed
    // one.
    const SOCKET handle = s;
    ::dup2(savedStdin, 0);
    ::close(savedStdin);
    EXPECT_GE(handle, 3u);
    EXPECT_NE(handle, INVALID_SOCKET);
    EXPECT_TRUE(::fcntl(static_cast<int>(handle), F_GETFD) & FD_CLOEXEC);
#endif
    s.Close();
    EXPECT_EQ(static_cast<SOCKET>(s), 0u);
    s.Close(); // the second call does nothing
    EXPECT_EQ(static_cast<SOCKET>(s), 0u);
}

TEST(BlockingSocket, FailedCreateStoresTheInvalidHandle)
{
    CBlockingSocket s;
    try {
        s.Create(99);
        FAIL() << "a socket of type 99 was created";
    } catch (CBlockingSocketException& e) {
        // rfind with position 0 can match only at the start, so this tests for a prefix. The code
        // behind it is left open.
        EXPECT_EQ(textOf(e).rfind("Create error 0x", 0), 0u) << textOf(e);
    }
    // A failed Create leaves INVALID_SOCKET, not 0. Cleanup has to accept that value too and bring
    // the object back to 0.
    EXPECT_EQ(static_cast<SOCKET>(s), INVALID_SOCKET);
    s.Cleanup();
    EXPECT_EQ(static_cast<SOCKET>(s), 0u);
}

TEST(BlockingSocket, ReceiveNowTellsNothingYetFromData)
{
    Pair<> p;
    char buffer[16];
    // The three results differ: -1 means nothing has arrived yet, a positive number counts the
    // bytes, and 0 means the peer has closed.
    EXPECT_EQ(p.client.ReceiveNow(buffer, sizeof buffer), -1);
    p.server.Write("abc", 3, kSeconds);
    // Even on loopback the bytes may take a moment, and ReceiveNow would answer -1 until they are
    // there.
    ASSERT_TRUE(p.client.WaitReadable(kSeconds * 1000));
    EXPECT_EQ(p.client.ReceiveNow(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(p.client.ReceiveNow(buffer, sizeof buffer), -1);
    p.server.Close();
    // The end of a connection also makes a socket readable, so it can be waited for like data.
    ASSERT_TRUE(p.client.WaitReadable(kSeconds * 1000));
    EXPECT_EQ(p.client.ReceiveNow(buffer, sizeof buffer), 0);
}

TEST(BlockingSocket, ReceiveOnClosedAndSilentPeers)
{
    {
        Pair<> p;
        p.server.Close();
        char buffer[16];
        EXPECT_EQ(p.client.Receive(buffer, sizeof buffer, kSeconds), 0);
    }
    {
        Pair<> p;
        char buffer[16];
        const auto start = std::chrono::steady_clock::now();
        try {
            p.client.Receive(buffer, sizeof buffer, 1);
            FAIL() << "a silent peer delivered data";
        } catch (CBlockingSocketException& e) {
            EXPECT_EQ(textOf(e).rfind("Receive timeout error", 0), 0u) << textOf(e);
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        // The limit was 1 second. The lower bound leaves 100 ms for timer rounding, and the upper
        // one leaves room for a busy machine.
        EXPECT_GE(waited, std::chrono::milliseconds(900));
        EXPECT_LT(waited, std::chrono::seconds(5));
    }
}

TEST(BlockingSocket, WriteLargerThanTheSendBufferSendsEverything)
{
    Pair<> p;
    const int size = 16 * 1024 * 1024;
    std::string block(static_cast<std::size_t>(size), '\0');
    // The pattern repeats after 256 bytes, so a lost or doubled stretch shows in the comparison
    // unless its length is a multiple of 256.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    std::string received;
    // Reading needs a thread of its own: 16 MiB do not fit into the buffers, so Write cannot
    // return before somebody reads.
    std::thread reader([&] {
        char buffer[65536];
        int n;
        // A slow reader: the writer must wait for room many times.
        while ((n = p.server.Receive(buffer, sizeof buffer, kSeconds)) > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
            // Only the first megabyte is read slowly. The rest runs at full speed to keep the test
            // short.
            if (received.size() < 1024 * 1024)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_EQ(p.client.Write(block.data(), size, kSeconds), size);
    // Closing makes the reader's Receive return 0 and ends its loop, so this must come before the
    // join.
    p.client.Close();
    reader.join();
    // EXPECT_TRUE on purpose: EXPECT_EQ would print both 16 MiB strings on a mismatch.
    EXPECT_TRUE(received == block);
}

TEST(BlockingSocket, WriteToAClosedPeerThrowsWithoutSigpipe)
{
#ifndef _WIN32
    // Set explicitly, because a process can inherit an ignored SIGPIPE, and the test would then
    // pass without proving anything.
    std::signal(SIGPIPE, SIG_DFL); // a SIGPIPE would end the test program
#endif
    Pair<> p;
    p.server.Close();
    const std::string chunk(65536, 'x');
    std::string text;
    try {
        // The first writes can succeed, since the system takes the data before the peer's reset
        // comes back. The loop goes on until a later write meets the error.
        for (int i = 0; i < 1000; ++i)
            p.client.Write(chunk.data(), static_cast<int>(chunk.size()), kSeconds);
    } catch (CBlockingSocketException& e) {
        text = textOf(e);
    }
    // These are 10054 (connection reset) and 10053 (connection aborted). Which one comes depends
    // on the moment the reset is noticed.
    EXPECT_TRUE(text == "Send error 0x00002746" || text == "Send error 0x00002745") << text;
}

TEST(BlockingSocket, SendTimeoutOnAPeerThatNeverReads)
{
    Pair<> p;
    const std::string chunk(1024 * 1024, 'x');
    std::string text;
    try {
        // Up to 256 MiB are offered, more than the socket buffers hold. The write that finds no
        // more room waits its 1 second and then throws.
        for (int i = 0; i < 256; ++i)
            p.client.Write(chunk.data(), static_cast<int>(chunk.size()), 1);
    } catch (CBlockingSocketException& e) {
        text = textOf(e);
    }
    EXPECT_EQ(text.rfind("Send timeout error", 0), 0u) << text;
}

TEST(BlockingSocket, SendNowTakesWhatFitsWithoutWaiting)
{
    Pair<> p;
    // Far more than the send buffer takes, so that the loop below ends at a full buffer and not at
    // the end of the data.
    std::string data(64u << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 % 251);
    // The peer does not read yet: the send buffer fills, and then a send
    // takes nothing instead of waiting.
    const auto start = std::chrono::steady_clock::now();
    std::size_t accepted = 0;
    int n = 0;
    while (accepted < data.size() &&
           (n = p.client.SendNow(data.data() + accepted, static_cast<int>(data.size() - accepted))) > 0)
        accepted += static_cast<std::size_t>(n);
    // A full buffer is reported as 0, not as an error. SendNow returns a negative or positive
    // number in other cases, so this also shows why the loop ended.
    EXPECT_EQ(n, 0);
    ASSERT_LT(accepted, data.size());
    EXPECT_GT(accepted, 0u);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);

    // Exactly the accepted bytes arrive, in order; with room again a send takes more.
    std::string received;
    std::vector<char> buffer(1 << 16);
    while (received.size() < accepted) {
        const int got = p.server.Receive(buffer.data(), static_cast<int>(buffer.size()), kSeconds);
        // ASSERT leaves the test here. With EXPECT a closed connection would return 0 again and
        // again and the loop would never end.
        ASSERT_GT(got, 0);
        received.append(buffer.data(), static_cast<std::size_t>(got));
    }
    EXPECT_EQ(received.size(), accepted);
    EXPECT_TRUE(received == data.substr(0, accepted));
    // The peer has drained everything, so the buffer that refused data before must take a byte
    // again.
    EXPECT_EQ(p.client.SendNow("z", 1), 1);
}

#ifndef _WIN32
// Unsent data beyond this mark keeps a socket from being reported writable. The option has to be
// in place however the socket came about: through Create, through Accept or through
// CreateForFamily.
TEST(BlockingSocket, StreamSocketsHoldLittleUnsentData)
{
    Pair<> p;
    CBlockingSocket v6;
    v6.CreateForFamily(AF_INET6, SOCK_STREAM);
    const struct {
        const char* name;
        SOCKET handle;
    } sockets[] = {{"connected", p.client}, {"accepted", p.server}, {"listening", p.listener.socket}, {"IPv6", v6}};
    for (const auto& s : sockets) {
        int value = 0;
        socklen_t size = sizeof value;
        ASSERT_EQ(getsockopt(static_cast<int>(s.handle), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &value, &size), 0) << s.name;
        // 64 << 10 is 65536 bytes.
        EXPECT_EQ(value, 64 << 10) << s.name;
    }
    v6.Cleanup();
}

// A connection takes in a megabyte before the program reads, from its start
// (a fresh socket has an eighth of that here), and a single byte still makes
// it readable.
TEST(BlockingSocket, ConnectedSocketsHaveRoomToReceive)
{
    Pair<> p;
    const struct {
        const char* name;
        CBlockingSocket& socket;
        CBlockingSocket& peer;
    } sockets[] = {{"connected", p.client, p.server}, {"accepted", p.server, p.client}};
    for (const auto& s : sockets) {
        const int fd = static_cast<int>(static_cast<SOCKET>(s.socket));
        int room = 0, mark = 0;
        socklen_t size = sizeof room;
        ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, &size), 0) << s.name;
        // At least, not exactly: Linux reports twice the size that was asked for.
        EXPECT_GE(room, 1 << 20) << s.name;
        // getsockopt overwrites the length with what it stored, so it is set anew for each call.
        size = sizeof mark;
        ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &mark, &size), 0) << s.name;
        // With a higher mark the system would hold back small amounts, and a short reply would not
        // wake a waiting reader.
        EXPECT_EQ(mark, 1) << s.name;
        ASSERT_EQ(s.peer.Write("x", 1, kSeconds), 1) << s.name;
        EXPECT_TRUE(s.socket.WaitReadable(5000)) << s.name;
        char byte = 0;
        EXPECT_EQ(s.socket.Receive(&byte, 1, kSeconds), 1) << s.name;
        EXPECT_EQ(byte, 'x') << s.name;
    }
}

namespace {
// Atomic, because the handler can interrupt the thread between any two instructions.
std::atomic<int> signalsSeen{0};
extern "C" void countSignal(int)
{
    ++signalsSeen;
}
} // namespace
#endif

TEST(BlockingSocket, InterruptedAcceptReturnsFalse)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no signal that interrupts a blocking accept";
#else
    struct sigaction action {};
    action.sa_handler = countSignal; // no SA_RESTART: accept returns EINTR
    sigemptyset(&action.sa_mask);
    // Installed before the thread starts sending: the default action of SIGUSR1 would end the test
    // program.
    ASSERT_EQ(::sigaction(SIGUSR1, &action, nullptr), 0);
    Listener listener;
    // Taken here, because inside the lambda pthread_self would name the interrupting thread.
    const pthread_t self = ::pthread_self();
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
        // One signal is not enough, as it could arrive before accept has begun to wait and would
        // then interrupt nothing. Up to 200 signals, 20 ms apart, cover about 4 seconds.
        for (int i = 0; i < 200 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::pthread_kill(self, SIGUSR1);
        }
    });
    CBlockingSocket accepted;
    CSockAddr peer;
    const bool result = listener.socket.Accept(accepted, peer);
    done = true;
    interrupter.join();
    // An interruption is an ordinary result, not an exception, and the socket passed in stays
    // unopened.
    EXPECT_FALSE(result);
    EXPECT_GT(signalsSeen.load(), 0);
    EXPECT_EQ(static_cast<SOCKET>(accepted), 0u);
#endif
}

TEST(BlockingSocket, CheckReadabilityAndAddresses)
{
    Pair<> p;
    EXPECT_FALSE(p.client.CheckReadability());
    p.server.Write("a", 1, kSeconds);
    ASSERT_TRUE(p.client.WaitReadable(kSeconds * 1000));
    EXPECT_TRUE(p.client.CheckReadability());

    CSockAddr peer, local;
    p.client.GetPeerAddr(peer);
    p.server.GetSockAddr(local);
    // Both calls describe the same end of the connection, seen from either side, so the ports must
    // agree.
    EXPECT_EQ(peer.Port(), local.Port());
    EXPECT_EQ(peer.DottedDecimal(), "127.0.0.1");

    // It still has handle 0, so the system calls fail, and the text names the call that did.
    CBlockingSocket unopened;
    CSockAddr none;
    try {
        unopened.GetSockAddr(none);
        FAIL();
    } catch (CBlockingSocketException& e) {
        EXPECT_EQ(textOf(e).rfind("GetSockName error 0x", 0), 0u);
    }
    try {
        unopened.GetPeerAddr(none);
        FAIL();
    } catch (CBlockingSocketException& e) {
        EXPECT_EQ(textOf(e).rfind("GetPeerName error 0x", 0), 0u);
    }
}

TEST(BlockingSocket, NameLookups)
{
    CBlockingSocket s;
    const CSockAddr a = s.GetHostByName("127.0.0.1", 2121);
    EXPECT_EQ(a.DottedDecimal(), "127.0.0.1");
    EXPECT_EQ(a.Port(), 2121);
    EXPECT_EQ(a.sin_family, 2);
    EXPECT_EQ(s.GetHostByName("localhost", 21).DottedDecimal(), "127.0.0.1");
    try {
        // An empty name must throw and not resolve to some local address.
        s.GetHostByName("", 21);
        FAIL() << "an empty name resolved";
    } catch (CBlockingSocketException& e) {
        EXPECT_EQ(textOf(e).rfind("GetHostByName error", 0), 0u);
    }
    const CSockAddr loopback(0x7F000001UL, 0);
    // The name found depends on the machine's configuration, so the test asks only for a non-empty
    // one.
    const char* name = s.GetHostByAddr(loopback);
    ASSERT_NE(name, nullptr);
    EXPECT_GT(std::strlen(name), 0u);
}

TEST(BlockingSocket, Datagrams)
{
    CBlockingSocket receiver, sender;
    receiver.Create(SOCK_DGRAM);
    receiver.Bind(CSockAddr("127.0.0.1", 0));
    CSockAddr where;
    receiver.GetSockAddr(where);
    // The sender is never bound. The system gives it a port with the first datagram.
    sender.Create(SOCK_DGRAM);
    EXPECT_EQ(sender.SendDatagram("ping", 4, where, kSeconds), 4);
    // Zero-filled, so the four received bytes are followed by a terminator for the string
    // comparison.
    char buffer[16] = {};
    CSockAddr from;
    EXPECT_EQ(receiver.ReceiveDatagram(buffer, sizeof buffer, from, kSeconds), 4);
    EXPECT_STREQ(buffer, "ping");
    EXPECT_EQ(from.DottedDecimal(), "127.0.0.1");
    try {
        // The only datagram has been taken, so this second call has to run into its limit of 1
        // second.
        receiver.ReceiveDatagram(buffer, sizeof buffer, from, 1);
        FAIL();
    } catch (CBlockingSocketException& e) {
        EXPECT_EQ(textOf(e).rfind("Receive timeout error", 0), 0u);
    }
    receiver.Close();
    sender.Close();
}

TEST(BlockingSocket, CreateInstanceGivesAFreshUnopenedSocket)
{
    std::unique_ptr<IBlockingSocket> def(CreateDefaultBlockingSocketInstance());
    std::unique_ptr<IBlockingSocket> other(def->CreateInstance());
    EXPECT_EQ(static_cast<SOCKET>(*def), 0u);
    EXPECT_EQ(static_cast<SOCKET>(*other), 0u);
    CHttpBlockingSocket http;
    std::unique_ptr<IBlockingSocket> fromHttp(http.CreateInstance());
    // An HTTP socket creates a plain CBlockingSocket, not one of its own kind, so the new object
    // has no line reader.
    EXPECT_NE(dynamic_cast<CBlockingSocket*>(fromHttp.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CHttpBlockingSocket*>(fromHttp.get()), nullptr);
}

// ---------------------------------------------------------------- HTTP lines

TEST(HttpBlockingSocket, HeaderLineKeepsTheRestForLater)
{
    Pair<CHttpBlockingSocket> p;
    const std::string status = "HTTP/1.0 200 OK\r\n";
    // The first body byte travels with the status line and can land in the read buffer together
    // with it.
    const std::string sent = status + "X";
    p.server.Write(sent.data(), static_cast<int>(sent.size()), kSeconds);
    char line[100];
    // The returned length includes the CR LF, which stays in the line.
    EXPECT_EQ(p.client.ReadHttpHeaderLine(line, sizeof line, kSeconds), static_cast<int>(status.size()));
    EXPECT_EQ(std::string(line), status);
    p.server.Write("YZ", 2, kSeconds);
    p.server.Close();
    char body[1000];
    // One call has to join the byte left in the read buffer with those that came later: "X" and
    // then "YZ".
    const int n = p.client.ReadHttpResponse(body, sizeof body, kSeconds);
    EXPECT_EQ(std::string(body, static_cast<std::size_t>(n)), "XYZ");
}

TEST(HttpBlockingSocket, ShortCallerBuffers)
{
    Pair<CHttpBlockingSocket> p;
    const std::string sent = "HTTP/1.0 200 OK\r\nabcdef";
    p.server.Write(sent.data(), static_cast<int>(sent.size()), kSeconds);
    ASSERT_TRUE(p.client.WaitReadable(kSeconds * 1000));
    char line[5];
    // Five bytes hold four characters and the terminator. The rest of the line is dropped, not
    // kept: the next read starts with the body.
    EXPECT_EQ(p.client.ReadHttpHeaderLine(line, sizeof line, kSeconds), 4);
    EXPECT_STREQ(line, "HTTP");
    // What the read buffer holds beyond a small caller buffer stays for the next call.
    char body[3];
    // Here all three bytes are data and no terminator is added, so the caller must go by the
    // count.
    EXPECT_EQ(p.client.ReadHttpResponse(body, sizeof body, kSeconds), 3);
    EXPECT_EQ(std::string(body, 3), "abc");
    p.server.Close();
    char rest[1000];
    const int n = p.client.ReadHttpResponse(rest, sizeof rest, kSeconds);
    EXPECT_EQ(std::string(rest, static_cast<std::size_t>(n)), "def");
}

TEST(HttpBlockingSocket, LineLimitsAndClosedPeer)
{
    {
        SCOPED_TRACE("a line that arrives in pieces");
        Pair<CHttpBlockingSocket> p;
        p.server.Write("Host: a", 7, kSeconds);
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            p.server.Write("bc\n", 3, kSeconds);
        });
        char line[100];
        // 7 bytes from the first write and 3 from the second, line feed included.
        EXPECT_EQ(p.client.ReadHttpHeaderLine(line, sizeof line, kSeconds), 10);
        EXPECT_STREQ(line, "Host: abc\n");
        later.join();
    }
    {
        SCOPED_TRACE("more than 1000 bytes without a line feed");
        Pair<CHttpBlockingSocket> p;
        const std::string longLine(1001, 'a');
        p.server.Write(longLine.data(), static_cast<int>(longLine.size()), kSeconds);
        ASSERT_TRUE(p.client.WaitReadable(kSeconds * 1000));
        // Larger than the line sent, so the error comes from the reader's own limit and not from
        // this buffer.
        char line[2000];
        try {
            p.client.ReadHttpHeaderLine(line, sizeof line, kSeconds);
            FAIL();
        } catch (CBlockingSocketException& e) {
            EXPECT_EQ(textOf(e).rfind("ReadHeaderLine error", 0), 0u) << textOf(e);
        }
    }
    {
        SCOPED_TRACE("the peer closes before a line feed");
        Pair<CHttpBlockingSocket> p;
        p.server.Write("partial", 7, kSeconds);
        p.server.Close();
        char line[100];
        try {
            p.client.ReadHttpHeaderLine(line, sizeof line, kSeconds);
            FAIL();
        } catch (CBlockingSocketException& e) {
            EXPECT_EQ(textOf(e).rfind("ReadHeaderLine error", 0), 0u) << textOf(e);
        }
    }
    {
        SCOPED_TRACE("a copy has a read buffer of its own");
        Pair<CHttpBlockingSocket> p;
        p.server.Write("one\ntwo\n", 8, kSeconds);
        ASSERT_TRUE(p.client.WaitReadable(kSeconds * 1000));
        char line[100];
        EXPECT_EQ(p.client.ReadHttpHeaderLine(line, sizeof line, kSeconds), 4);
        // Both lines arrived in one write, and "two" is still in the read buffer when the copy is
        // made. The copy takes that content along, and reading from it does not use up the
        // original's, so each returns "two" once.
        CHttpBlockingSocket copy(p.client);
        EXPECT_EQ(copy.ReadHttpHeaderLine(line, sizeof line, kSeconds), 4);
        EXPECT_STREQ(line, "two\n");
        EXPECT_EQ(p.client.ReadHttpHeaderLine(line, sizeof line, kSeconds), 4);
        EXPECT_STREQ(line, "two\n");
    }
}
