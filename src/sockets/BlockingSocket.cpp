// Blocking IPv4 and IPv6 sockets over the platform layer's socket services.
#include <tarntools/sockets/BlockingSocket.h>

#include "platform/Sockets.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace nsSocket {
namespace {

namespace platform = tarntools::platform;

constexpr int kAddressFamilyInet = 2;
constexpr std::size_t kAddressLength = sizeof(sockaddr_in);
constexpr int kListenBacklog = 5;
constexpr std::size_t kErrorTextSize = 512;

// The texts that name a failed operation.
const char* const kCreate = "Create";
const char* const kBind = "Bind";
const char* const kListen = "Listen";
const char* const kAccept = "Accept";
const char* const kClose = "Close";
const char* const kConnect = "Connect";
const char* const kConnectTimeout = "Connect timeout";
const char* const kSend = "Send";
const char* const kSendTimeout = "Send timeout";
const char* const kReceive = "Receive";
const char* const kReceiveTimeout = "Receive timeout";
const char* const kReceiveDatagram = "ReceiveDatagram";
const char* const kSendDatagram = "SendDatagram";
const char* const kGetPeerName = "GetPeerName";
const char* const kGetSockName = "GetSockName";
const char* const kGetHostByName = "GetHostByName";
const char* const kGetHostByAddr = "GetHostByAddr";
const char* const kSocketError = "Socket Error";
const char* const kReadHeaderLine = "ReadHeaderLine";

// What a stream socket holds at most of the bytes handed to it and not sent
// yet. A bulk sender then adds data as the connection drains, from its own
// thread, instead of queuing megabytes that the system sends from whatever
// processes the acknowledgements: on loopback the receiving server, whose
// processor time then bounds the transfer. The data in flight is not limited,
// so a long network path still fills.
constexpr std::size_t kUnsentLimit = std::size_t(64) << 10;
// The receiving side's counterpart: room for about this much before the
// program reads, from the start of a connection, so that the sender moves a
// file in a few large sends of its own instead of in pieces released by each
// of the receiver's window updates (on loopback: the sender's work done on
// the receiver's processor). As a transfer's default buffer, one read can
// take all of it.
constexpr std::size_t kReceiveRoom = std::size_t(1) << 20;

const char* const kErrorWithCode = "%s error 0x%08x";
const char* const kErrorWithoutCode = "%s error";

// The length of the address psa points to: an IPv6 address by its family,
// anything else as the IPv4 address the classic operations take.
std::size_t lengthOf(const sockaddr* psa)
{
    return psa != nullptr && psa->sa_family == platform::kFamilyIPv6 ? sizeof(sockaddr_in6) : kAddressLength;
}

std::size_t sizeOf(int n)
{
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// A new socket (INVALID_SOCKET on failure); a stream socket gets the unsent
// limit where the system has one.
SOCKET openSocket(int family, int type)
{
    const SOCKET s = platform::openSocket(family, type, 0);
    if (s != INVALID_SOCKET && type == SOCK_STREAM)
        platform::limitUnsentData(s, kUnsentLimit);
    return s;
}

// One wait for readiness: 1 ready, 0 the time ran out; a failed wait throws
// failureText, as the transfer call would have.
bool readyWithin(SOCKET s, bool forWriting, long long milliseconds, const char* failureText)
{
    const int ms = static_cast<int>(std::min<long long>(std::max(milliseconds, 0LL), INT_MAX));
    const int r = forWriting ? platform::waitWritableMilliseconds(s, ms) : platform::waitReadableMilliseconds(s, ms);
    if (r < 0)
        throw CBlockingSocketException(failureText);
    return r == 1;
}

} // namespace

// ------------------------------------------------------------------ CSockAddr

CSockAddr::CSockAddr() : sockaddr_in()
{
    sin_family = kAddressFamilyInet;
}

CSockAddr::CSockAddr(const sockaddr& sa)
{
    std::memcpy(static_cast<sockaddr_in*>(this), &sa, kAddressLength);
}

CSockAddr::CSockAddr(const sockaddr_in& sin)
{
    std::memcpy(static_cast<sockaddr_in*>(this), &sin, kAddressLength);
}

CSockAddr::CSockAddr(unsigned long ulAddr, unsigned short ushPort)
{
    sin_family = kAddressFamilyInet;
    sin_port = platform::hostToNetwork16(ushPort);
    sin_addr.s_addr = platform::hostToNetwork32(static_cast<std::uint32_t>(ulAddr));
}

CSockAddr::CSockAddr(const char* pchIP, unsigned short ushPort)
{
    sin_family = kAddressFamilyInet;
    sin_port = platform::hostToNetwork16(ushPort);
    sin_addr.s_addr = platform::parseDottedDecimal(pchIP);
}

CSockAddr& CSockAddr::operator=(const sockaddr& sa)
{
    std::memcpy(static_cast<sockaddr_in*>(this), &sa, kAddressLength);
    return *this;
}

CSockAddr& CSockAddr::operator=(const sockaddr_in& sin)
{
    std::memcpy(static_cast<sockaddr_in*>(this), &sin, kAddressLength);
    return *this;
}

unsigned short CSockAddr::Port() const
{
    return platform::networkToHost16(sin_port);
}

unsigned long CSockAddr::IPAddr() const
{
    return platform::networkToHost32(sin_addr.s_addr);
}

std::string CSockAddr::DottedDecimal() const
{
    return platform::formatDottedDecimal(sin_addr.s_addr);
}

CSockAddr::operator sockaddr() const
{
    sockaddr sa;
    std::memcpy(&sa, static_cast<const sockaddr_in*>(this), kAddressLength);
    return sa;
}

CSockAddr::operator sockaddr*()
{
    return reinterpret_cast<sockaddr*>(static_cast<sockaddr_in*>(this));
}

CSockAddr::operator const sockaddr*() const
{
    return reinterpret_cast<const sockaddr*>(static_cast<const sockaddr_in*>(this));
}

CSockAddr::operator sockaddr_in*()
{
    return this;
}

static_assert(sizeof(CSockAddr) == sizeof(sockaddr_in) && sizeof(sockaddr_in) == 16,
              "CSockAddr must be laid out as sockaddr_in");

// ----------------------------------------------------------- CSockAddrStorage

CSockAddrStorage::CSockAddrStorage() : m_storage() {}

CSockAddrStorage::CSockAddrStorage(const CSockAddr& sin) : m_storage()
{
    std::memcpy(&m_storage, static_cast<const sockaddr_in*>(&sin), sizeof(sockaddr_in));
}

CSockAddrStorage::CSockAddrStorage(const sockaddr* psa, std::size_t length) : m_storage()
{
    if (psa == nullptr || length < sizeof(psa->sa_family))
        return;
    const std::size_t needed = psa->sa_family == platform::kFamilyIPv4   ? sizeof(sockaddr_in)
                               : psa->sa_family == platform::kFamilyIPv6 ? sizeof(sockaddr_in6)
                                                                         : 0;
    if (needed != 0 && length >= needed)
        std::memcpy(&m_storage, psa, needed);
}

int CSockAddrStorage::Family() const
{
    return m_storage.ss_family;
}

bool CSockAddrStorage::IsIPv6() const
{
    return Family() == platform::kFamilyIPv6;
}

std::size_t CSockAddrStorage::Length() const
{
    return Family() == platform::kFamilyIPv4 ? sizeof(sockaddr_in) : IsIPv6() ? sizeof(sockaddr_in6) : 0;
}

unsigned short CSockAddrStorage::Port() const
{
    if (Family() == platform::kFamilyIPv4)
        return platform::networkToHost16(reinterpret_cast<const sockaddr_in*>(&m_storage)->sin_port);
    if (IsIPv6())
        return platform::networkToHost16(reinterpret_cast<const sockaddr_in6*>(&m_storage)->sin6_port);
    return 0;
}

void CSockAddrStorage::SetPortNumber(unsigned short ushPort)
{
    if (Family() == platform::kFamilyIPv4)
        reinterpret_cast<sockaddr_in*>(&m_storage)->sin_port = platform::hostToNetwork16(ushPort);
    else if (IsIPv6())
        reinterpret_cast<sockaddr_in6*>(&m_storage)->sin6_port = platform::hostToNetwork16(ushPort);
}

std::string CSockAddrStorage::NumericHost() const
{
    return platform::formatNumericHost(m_storage);
}

bool CSockAddrStorage::SameHost(const CSockAddrStorage& other) const
{
    if (Family() != other.Family())
        return false;
    if (Family() == platform::kFamilyIPv4)
        return reinterpret_cast<const sockaddr_in*>(&m_storage)->sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in*>(&other.m_storage)->sin_addr.s_addr;
    if (IsIPv6())
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&m_storage)->sin6_addr,
                           &reinterpret_cast<const sockaddr_in6*>(&other.m_storage)->sin6_addr, sizeof(in6_addr)) == 0;
    return false;
}

CSockAddrStorage CSockAddrStorage::AnyOfFamily() const
{
    CSockAddrStorage any;
    any.m_storage.ss_family = m_storage.ss_family;
    return any;
}

CSockAddr CSockAddrStorage::IPv4() const
{
    if (Family() != platform::kFamilyIPv4)
        return CSockAddr();
    return CSockAddr(*reinterpret_cast<const sockaddr_in*>(&m_storage));
}

const sockaddr* CSockAddrStorage::Get() const
{
    return reinterpret_cast<const sockaddr*>(&m_storage);
}

sockaddr* CSockAddrStorage::Get()
{
    return reinterpret_cast<sockaddr*>(&m_storage);
}

// ---------------------------------------------------- CBlockingSocketException

CBlockingSocketException::CBlockingSocketException(const char* pchMessage, T_enKind kind)
    : CBlockingSocketException(pchMessage, kind, platform::WSAGetLastError())
{}

CBlockingSocketException::CBlockingSocketException(const char* pchMessage, T_enKind kind, int nError)
    : m_nError(nError), m_strMessage(pchMessage ? pchMessage : ""), m_enKind(kind)
{}

std::string CBlockingSocketException::GetErrorMessage(unsigned int* pnHelpContext)
{
    // One byte short of the buffer, so that the text always ends in a zero.
    std::vector<char> text(kErrorTextSize, '\0');
    GetErrorMessage(text.data(), static_cast<unsigned int>(kErrorTextSize - 1), pnHelpContext);
    return text.data();
}

int CBlockingSocketException::GetErrorMessage(char* lpstrError, unsigned int uiMaxError, unsigned int*)
{
    if (lpstrError == nullptr || uiMaxError == 0)
        return 1;
    const int needed = m_nError != 0 ? std::snprintf(nullptr, 0, kErrorWithCode, m_strMessage.c_str(),
                                                     static_cast<unsigned>(m_nError))
                                     : std::snprintf(nullptr, 0, kErrorWithoutCode, m_strMessage.c_str());
    std::vector<char> full(sizeOf(needed) + 1, '\0');
    if (m_nError != 0)
        std::snprintf(full.data(), full.size(), kErrorWithCode, m_strMessage.c_str(), static_cast<unsigned>(m_nError));
    else
        std::snprintf(full.data(), full.size(), kErrorWithoutCode, m_strMessage.c_str());
    const std::size_t length = full.size() - 1;
    const std::size_t copied = std::min<std::size_t>(length, uiMaxError);
    std::memcpy(lpstrError, full.data(), copied);
    if (copied < uiMaxError)
        lpstrError[copied] = '\0';
    return 1;
}

// ------------------------------------------------------------ IBlockingSocket

IBlockingSocket::~IBlockingSocket() = default;

void IBlockingSocket::CreateForFamily(int, int nType)
{
    Create(nType);
}

void IBlockingSocket::ConnectTo(const CSockAddrStorage& address) const
{
    if (address.Family() != kAddressFamilyInet)
        throw CBlockingSocketException(kConnect);
    Connect(address.IPv4());
}

void IBlockingSocket::BindTo(const CSockAddrStorage& address) const
{
    if (address.Family() != kAddressFamilyInet)
        throw CBlockingSocketException(kBind);
    Bind(address.IPv4());
}

CSockAddrStorage IBlockingSocket::LocalAddress() const
{
    CSockAddr local;
    GetSockAddr(local);
    return CSockAddrStorage(local);
}

bool IBlockingSocket::AcceptFrom(IBlockingSocket& s, CSockAddrStorage& peer) const
{
    CSockAddr connector;
    const bool accepted = Accept(s, connector);
    peer = CSockAddrStorage(connector);
    return accepted;
}

std::vector<CSockAddrStorage> IBlockingSocket::ResolveHost(const char* pchName, unsigned short ushPort)
{
    return {CSockAddrStorage(GetHostByName(pchName, ushPort))};
}

void IBlockingSocket::SetDeadline(std::shared_ptr<const CDeadline>) {}

// ------------------------------------------------------------ CBlockingSocket

IBlockingSocket* CBlockingSocket::CreateInstance() const
{
    auto* socket = new CBlockingSocket;
    socket->m_pDeadline = m_pDeadline;
    return socket;
}

void CBlockingSocket::Await(bool forWriting, int nSecs, const char* timeoutText, const char* failureText) const
{
    const long long own = static_cast<long long>(std::max(nSecs, 0)) * 1000;
    if (!m_pDeadline) {
        if (!readyWithin(m_hSocket, forWriting, own, failureText))
            throw CBlockingSocketException(timeoutText, CBlockingSocketException::kTimedOut);
        return;
    }
    // In slices, so that a cancellation from another thread ends the wait soon.
    const CDeadline wait(own);
    for (;;) {
        m_pDeadline->ThrowIfStopped(timeoutText);
        const long long ownLeft = wait.MillisecondsLeft();
        if (ownLeft == 0)
            throw CBlockingSocketException(timeoutText, CBlockingSocketException::kTimedOut);
        long long slice = std::min<long long>(ownLeft, CDeadline::kSliceMilliseconds);
        const long long left = m_pDeadline->MillisecondsLeft();
        if (left >= 0)
            slice = std::min(slice, left);
        if (readyWithin(m_hSocket, forWriting, slice, failureText))
            return;
    }
}

void CBlockingSocket::Create(int nType)
{
    m_hSocket = openSocket(kAddressFamilyInet, nType);
    if (m_hSocket == INVALID_SOCKET)
        throw CBlockingSocketException(kCreate);
}

void CBlockingSocket::Connect(const sockaddr* psa) const
{
    if (m_pDeadline) {
        m_pDeadline->ThrowIfStopped(kConnectTimeout);
        long long bound = m_pDeadline->WaitLimit();
        const long long left = m_pDeadline->MillisecondsLeft();
        if (left >= 0)
            bound = bound < 0 ? left : std::min(bound, left);
        if (bound >= 0) {
            ConnectWithin(psa, static_cast<int>(std::min<long long>(bound, INT_MAX)));
            return;
        }
    }
    if (platform::connectSocket(m_hSocket, psa, lengthOf(psa)) != 0)
        throw CBlockingSocketException(kConnect);
    platform::widenReceiveRoom(m_hSocket, kReceiveRoom);
}

void CBlockingSocket::ConnectWithin(const sockaddr* psa, int nMilliseconds) const
{
    if (platform::connectSocketWithin(m_hSocket, psa, lengthOf(psa), nMilliseconds) != 0) {
        if (platform::WSAGetLastError() == platform::kWsaTimedOut)
            throw CBlockingSocketException(kConnectTimeout, CBlockingSocketException::kTimedOut);
        throw CBlockingSocketException(kConnect);
    }
    platform::widenReceiveRoom(m_hSocket, kReceiveRoom);
}

bool CBlockingSocket::WaitReadable(int nMilliseconds) const
{
    const int r = platform::waitReadableMilliseconds(m_hSocket, nMilliseconds);
    if (r < 0)
        throw CBlockingSocketException(kSocketError);
    return r == 1;
}

bool CBlockingSocket::WaitWritable(int nMilliseconds) const
{
    const int r = platform::waitWritableMilliseconds(m_hSocket, nMilliseconds);
    if (r < 0)
        throw CBlockingSocketException(kSocketError);
    return r == 1;
}

void CBlockingSocket::Bind(const sockaddr* psa) const
{
    if (platform::bindSocket(m_hSocket, psa, lengthOf(psa)) != 0)
        throw CBlockingSocketException(kBind);
}

void CBlockingSocket::Listen() const
{
    if (platform::listenSocket(m_hSocket, kListenBacklog) != 0)
        throw CBlockingSocketException(kListen);
}

void CBlockingSocket::Cleanup()
{
    if (m_hSocket != 0)
        platform::closeSocket(m_hSocket);
    m_hSocket = 0;
}

bool CBlockingSocket::Accept(IBlockingSocket& s, sockaddr* psa) const
{
    return AcceptInto(s, psa, kAddressLength);
}

bool CBlockingSocket::AcceptInto(IBlockingSocket& s, sockaddr* psa, std::size_t length) const
{
    auto* target = dynamic_cast<CBlockingSocket*>(&s);
    const SOCKET accepted = platform::acceptSocket(m_hSocket, psa, length);
    if (accepted == INVALID_SOCKET) {
        if (platform::WSAGetLastError() == platform::kWsaInterrupted)
            return false;
        throw CBlockingSocketException(kAccept);
    }
    if (target == nullptr) {
        // The connection has nowhere to go: it is refused rather than leaked.
        platform::closeSocket(accepted);
        throw CBlockingSocketException(kAccept);
    }
    platform::limitUnsentData(accepted, kUnsentLimit);
    platform::widenReceiveRoom(accepted, kReceiveRoom);
    target->m_hSocket = accepted;
    return target->m_hSocket != 0 && target->m_hSocket != INVALID_SOCKET;
}

void CBlockingSocket::Close()
{
    if (m_hSocket != 0 && platform::closeSocket(m_hSocket) != 0)
        throw CBlockingSocketException(kClose);
    m_hSocket = 0;
}

int CBlockingSocket::Write(const char* pch, int nSize, int nSecs) const
{
    // Send first and wait only when the send buffer is full: a transfer that
    // keeps up with the network then costs one system call a block, not two.
    int sent = 0;
    while (sent < nSize) {
        const int n = SendNow(pch + sent, nSize - sent);
        sent += n;
        if (n == 0)
            Await(true, nSecs, kSendTimeout, kSend);
    }
    return sent;
}

int CBlockingSocket::Send(const char* pch, int nSize, int nSecs) const
{
    Await(true, nSecs, kSendTimeout, kSend);
    return SendNow(pch, nSize);
}

int CBlockingSocket::SendNow(const char* pch, int nSize) const
{
    const long n = platform::sendSome(m_hSocket, pch, sizeOf(nSize));
    if (n < 0) {
        if (platform::WSAGetLastError() == platform::kWsaWouldBlock)
            return 0;
        throw CBlockingSocketException(kSend);
    }
    return static_cast<int>(n);
}

int CBlockingSocket::Receive(char* pch, int nSize, int nSecs) const
{
    // Taken before any wait: while a transfer's data keeps coming, a chunk
    // costs one system call.
    for (;;) {
        const int n = ReceiveNow(pch, nSize);
        if (n >= 0)
            return n;
        Await(false, nSecs, kReceiveTimeout, kReceive);
    }
}

int CBlockingSocket::ReceiveNow(char* pch, int nSize) const
{
    const long n = platform::receiveSome(m_hSocket, pch, sizeOf(nSize));
    if (n >= 0)
        return static_cast<int>(n);
    if (platform::WSAGetLastError() != platform::kWsaWouldBlock)
        throw CBlockingSocketException(kReceive);
    return -1;
}

int CBlockingSocket::SendDatagram(const char* pch, int nSize, const sockaddr* psa, int nSecs) const
{
    Await(true, nSecs, kSendTimeout, kSendDatagram);
    const long n = platform::sendSomeTo(m_hSocket, pch, sizeOf(nSize), psa, kAddressLength);
    if (n < 0)
        throw CBlockingSocketException(kSendDatagram);
    return static_cast<int>(n);
}

int CBlockingSocket::ReceiveDatagram(char* pch, int nSize, sockaddr* psa, int nSecs) const
{
    for (;;) {
        Await(false, nSecs, kReceiveTimeout, kReceiveDatagram);
        const long n = platform::receiveSomeFrom(m_hSocket, pch, sizeOf(nSize), psa, kAddressLength);
        if (n >= 0)
            return static_cast<int>(n);
        if (platform::WSAGetLastError() != platform::kWsaWouldBlock)
            throw CBlockingSocketException(kReceiveDatagram);
    }
}

bool CBlockingSocket::CheckReadability() const
{
    const int r = platform::waitReadable(m_hSocket, 0);
    if (r < 0)
        throw CBlockingSocketException(kSocketError);
    return r == 1;
}

void CBlockingSocket::GetSockAddr(sockaddr* psa) const
{
    if (platform::socketName(m_hSocket, psa, kAddressLength) != 0)
        throw CBlockingSocketException(kGetSockName);
}

void CBlockingSocket::GetPeerAddr(sockaddr* psa) const
{
    if (platform::peerName(m_hSocket, psa, kAddressLength) != 0)
        throw CBlockingSocketException(kGetPeerName);
}

CSockAddr CBlockingSocket::GetHostByName(const char* pchName, unsigned short ushPort)
{
    std::uint32_t address = 0;
    if (!platform::resolveIPv4(pchName, address))
        throw CBlockingSocketException(kGetHostByName);
    CSockAddr result;
    result.sin_port = platform::hostToNetwork16(ushPort);
    result.sin_addr.s_addr = address;
    return result;
}

const char* CBlockingSocket::GetHostByAddr(const sockaddr* psa)
{
    if (psa == nullptr)
        throw CBlockingSocketException(kGetHostByAddr);
    const char* name = platform::reverseLookupIPv4(reinterpret_cast<const sockaddr_in*>(psa)->sin_addr.s_addr);
    if (name == nullptr)
        throw CBlockingSocketException(kGetHostByAddr);
    return name;
}

void CBlockingSocket::CreateForFamily(int nFamily, int nType)
{
    m_hSocket = openSocket(nFamily, nType);
    if (m_hSocket == INVALID_SOCKET)
        throw CBlockingSocketException(kCreate);
}

// Through Connect and Bind, so that a class derived from this one that bounds
// or watches them (a connect time-out) does so for both families.
void CBlockingSocket::ConnectTo(const CSockAddrStorage& address) const
{
    if (address.IsEmpty())
        throw CBlockingSocketException(kConnect);
    Connect(address.Get());
}

void CBlockingSocket::BindTo(const CSockAddrStorage& address) const
{
    if (address.IsEmpty())
        throw CBlockingSocketException(kBind);
    Bind(address.Get());
}

CSockAddrStorage CBlockingSocket::LocalAddress() const
{
    sockaddr_storage local{};
    if (platform::socketName(m_hSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        throw CBlockingSocketException(kGetSockName);
    return CSockAddrStorage(reinterpret_cast<const sockaddr*>(&local), sizeof local);
}

bool CBlockingSocket::AcceptFrom(IBlockingSocket& s, CSockAddrStorage& peer) const
{
    sockaddr_storage connector{};
    const bool accepted = AcceptInto(s, reinterpret_cast<sockaddr*>(&connector), sizeof connector);
    peer = CSockAddrStorage(reinterpret_cast<const sockaddr*>(&connector), sizeof connector);
    return accepted;
}

std::vector<CSockAddrStorage> CBlockingSocket::ResolveHost(const char* pchName, unsigned short ushPort)
{
    std::vector<sockaddr_storage> found;
    if (!platform::resolveAddresses(pchName, ushPort, found))
        throw CBlockingSocketException(kGetHostByName);
    std::vector<CSockAddrStorage> addresses;
    for (const sockaddr_storage& address : found)
        addresses.emplace_back(reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return addresses;
}

// -------------------------------------------------------- CHttpBlockingSocket

CHttpBlockingSocket::CHttpBlockingSocket() : m_pReadBuf(new char[nSizeRecv]) {}

CHttpBlockingSocket::~CHttpBlockingSocket()
{
    delete[] m_pReadBuf;
}

CHttpBlockingSocket::CHttpBlockingSocket(const CHttpBlockingSocket& other)
    : CBlockingSocket(other), m_pReadBuf(new char[nSizeRecv]), m_nReadBuf(other.m_nReadBuf)
{
    std::memcpy(m_pReadBuf, other.m_pReadBuf, sizeOf(m_nReadBuf));
}

CHttpBlockingSocket& CHttpBlockingSocket::operator=(const CHttpBlockingSocket& other)
{
    if (this != &other) {
        CBlockingSocket::operator=(other);
        std::memcpy(m_pReadBuf, other.m_pReadBuf, sizeOf(other.m_nReadBuf));
        m_nReadBuf = other.m_nReadBuf;
    }
    return *this;
}

int CHttpBlockingSocket::ReadHttpHeaderLine(char* pch, int nSize, int nSecs)
{
    if (pch == nullptr || nSize < 1)
        return 0;
    int searched = 0;
    const char* lineFeed = nullptr;
    while ((lineFeed = static_cast<const char*>(
                std::memchr(m_pReadBuf + searched, '\n', sizeOf(m_nReadBuf - searched)))) == nullptr) {
        const int n = Receive(m_pReadBuf + m_nReadBuf, nSizeRecv - m_nReadBuf, nSecs);
        if (n <= 0)
            throw CBlockingSocketException(kReadHeaderLine);
        searched = m_nReadBuf;
        m_nReadBuf += n;
    }
    const int lineLength = static_cast<int>(lineFeed - m_pReadBuf) + 1;
    const int copied = lineLength < nSize ? lineLength : nSize - 1;
    std::memcpy(pch, m_pReadBuf, sizeOf(copied));
    pch[copied] = '\0';
    m_nReadBuf -= lineLength;
    std::memmove(m_pReadBuf, m_pReadBuf + lineLength, sizeOf(m_nReadBuf));
    return copied;
}

int CHttpBlockingSocket::ReadHttpResponse(char* pch, int nSize, int nSecs)
{
    if (pch == nullptr || nSize < 1)
        return 0;
    int total = std::min(m_nReadBuf, nSize);
    std::memcpy(pch, m_pReadBuf, sizeOf(total));
    m_nReadBuf -= total;
    std::memmove(m_pReadBuf, m_pReadBuf + total, sizeOf(m_nReadBuf));
    while (total < nSize) {
        const int n = Receive(pch + total, std::min(nSize - total, static_cast<int>(nSizeRecv)), nSecs);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

IBlockingSocket* CreateDefaultBlockingSocketInstance()
{
    return new CBlockingSocket;
}

} // namespace nsSocket
