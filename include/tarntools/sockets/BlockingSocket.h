// Blocking IPv4 and IPv6 sockets: every wait is bounded by a time-out in whole
// seconds and every failure throws CBlockingSocketException.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/sockets/Deadline.h>
#include <tarntools/sockets/SocketTypes.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace nsSocket {

// An IPv4 socket address whose memory image is exactly sockaddr_in (16 bytes),
// so that it can be passed wherever a sockaddr or sockaddr_in is expected.
class TARNTOOLS_API CSockAddr : public sockaddr_in
{
public:
    // Family 2 (AF_INET), port 0, address 0.
    CSockAddr();
    CSockAddr(const sockaddr& sa);
    CSockAddr(const sockaddr_in& sin);
    // Address and port in host byte order; they are stored in network order.
    CSockAddr(unsigned long ulAddr, unsigned short ushPort = 0);
    // Dotted-decimal text; text that does not parse gives the all-ones address.
    CSockAddr(const char* pchIP, unsigned short ushPort = 0);

    CSockAddr& operator=(const sockaddr& sa);
    CSockAddr& operator=(const sockaddr_in& sin);

    // Port and address in host byte order.
    unsigned short Port() const;
    unsigned long IPAddr() const;
    std::string DottedDecimal() const;

    operator sockaddr() const;
    operator sockaddr*();
    operator const sockaddr*() const;
    operator sockaddr_in*();
};

// A socket address of either family (IPv4 or IPv6) held in a sockaddr_storage;
// a new one holds no address (family 0). A plain value.
class TARNTOOLS_API CSockAddrStorage
{
public:
    CSockAddrStorage();
    // An IPv4 address as CSockAddr holds it.
    CSockAddrStorage(const CSockAddr& sin);
    // The first length bytes of an IPv4 or IPv6 address; anything else (or a
    // length too short for its family) gives the empty value.
    CSockAddrStorage(const sockaddr* psa, std::size_t length);

    // The system's family number (AF_INET, AF_INET6), 0 when empty.
    int Family() const;
    bool IsIPv6() const;
    bool IsEmpty() const { return Family() == 0; }
    // The length of the family's sockaddr, 0 when empty.
    std::size_t Length() const;
    // Port in host byte order; 0 when empty.
    unsigned short Port() const;
    void SetPortNumber(unsigned short ushPort);
    // "127.0.0.1", "::1"; empty when empty.
    std::string NumericHost() const;
    // The same family and address, whatever the ports.
    bool SameHost(const CSockAddrStorage& other) const;
    // The unspecified ("any") address of the same family, port 0.
    CSockAddrStorage AnyOfFamily() const;
    // The IPv4 address as CSockAddr; family 2 with address 0 for an IPv6 one.
    CSockAddr IPv4() const;

    const sockaddr* Get() const;
    sockaddr* Get();

private:
    sockaddr_storage m_storage;
};

// Thrown by value by every socket operation. The error code is the Winsock
// number of the failure, taken when the exception is built. The kind says
// what a caller may tell its user without reading the text.
class TARNTOOLS_API CBlockingSocketException
{
public:
    enum T_enKind {
        kFailed,          // the system call failed (the error code says why)
        kTimedOut,        // a wait's time-out or a deadline's limit ran out
        kCancelled,       // a deadline was cancelled
        kTlsFailed,       // a TLS handshake or record failed
        kTlsVerification, // the server's certificate was not accepted
    };

    explicit CBlockingSocketException(const char* pchMessage, T_enKind kind = kFailed);
    // With this error code instead of the thread's last one.
    CBlockingSocketException(const char* pchMessage, T_enKind kind, int nError);
    virtual ~CBlockingSocketException() = default;

    T_enKind Kind() const { return m_enKind; }
    int GetErrorCode() const { return m_nError; }

    // "<message> error 0x%08x", or "<message> error" when the code is 0.
    virtual std::string GetErrorMessage(unsigned int* pnHelpContext = nullptr);
    // Writes that text into the buffer as _snprintf does: at most uiMaxError
    // characters, terminated only when it fits. Returns 1.
    virtual int GetErrorMessage(char* lpstrError, unsigned int uiMaxError, unsigned int* pnHelpContext = nullptr);

private:
    int m_nError;
    std::string m_strMessage;
    T_enKind m_enKind;
};

// The socket operations the FTP client uses. An application may hand the
// client an implementation of its own.
class TARNTOOLS_API IBlockingSocket
{
public:
    virtual ~IBlockingSocket();
    // A new, unopened socket of a kind usable for a data connection; the caller owns it.
    virtual IBlockingSocket* CreateInstance() const = 0;
    virtual void Create(int nType = SOCK_STREAM) = 0;
    virtual void Connect(const sockaddr* psa) const = 0;
    virtual void Bind(const sockaddr* psa) const = 0;
    virtual void Listen() const = 0;
    virtual void Cleanup() = 0;
    [[nodiscard]] virtual bool Accept(IBlockingSocket& s, sockaddr* psa) const = 0;
    virtual void Close() = 0;
    virtual int Write(const char* pch, int nSize, int nSecs) const = 0;
    [[nodiscard]] virtual int Receive(char* pch, int nSize, int nSecs) const = 0;
    virtual void GetSockAddr(sockaddr* psa) const = 0;
    virtual operator SOCKET() const = 0;
    [[nodiscard]] virtual bool CheckReadability() const = 0;
    virtual CSockAddr GetHostByName(const char* pchName, unsigned short ushPort = 0) = 0;
    virtual const char* GetHostByAddr(const sockaddr* psa) = 0;

    // Operations for both address families. Each has a default built on the
    // IPv4 operations above, so that an implementation that knows only IPv4
    // keeps working (it then reaches IPv4 addresses only).

    // A socket of the family's kind; the default opens by Create (IPv4).
    virtual void CreateForFamily(int nFamily, int nType = SOCK_STREAM);
    // The default connects or binds an IPv4 address by Connect or Bind and
    // throws CBlockingSocketException for an IPv6 one.
    virtual void ConnectTo(const CSockAddrStorage& address) const;
    virtual void BindTo(const CSockAddrStorage& address) const;
    // The local address; the default is GetSockAddr's IPv4 address.
    virtual CSockAddrStorage LocalAddress() const;
    // Accept with the connector's address of either family; the default is Accept.
    [[nodiscard]] virtual bool AcceptFrom(IBlockingSocket& s, CSockAddrStorage& peer) const;
    // Every address of the host, IPv6 and IPv4, in the order to try them;
    // throws when there is none. The default is GetHostByName's one address.
    virtual std::vector<CSockAddrStorage> ResolveHost(const char* pchName, unsigned short ushPort);

    // The deadline this socket's waits obey beside their own time-outs, and
    // the sockets CreateInstance makes from it; null for none. The default
    // keeps none: a socket of the application's that does not override it
    // waits by its own time-outs only.
    virtual void SetDeadline(std::shared_ptr<const CDeadline> pDeadline);
};

// The library's socket. The destructor does not close the handle: the owner
// calls Close or Cleanup first. A copy refers to the same system socket.
class TARNTOOLS_API CBlockingSocket : public IBlockingSocket
{
public:
    CBlockingSocket() = default;

    IBlockingSocket* CreateInstance() const override;
    // Opens an AF_INET socket of the type (1 stream, 2 datagram). The handle is
    // stored even when it is the invalid one. A stream socket, here and from
    // CreateForFamily or Accept, holds at most 64 KiB that it has not sent yet
    // where the system has such a limit (TCP_NOTSENT_LOWAT on Linux): a bulk
    // sender writes as the connection drains, the data in flight unbounded.
    void Create(int nType = SOCK_STREAM) override;
    // An address of family AF_INET6 is taken as the sockaddr_in6 it is, any
    // other as an IPv4 address (sockaddr_in); so is ConnectWithin's.
    void Connect(const sockaddr* psa) const override;
    void Bind(const sockaddr* psa) const override;
    // Backlog of 5.
    void Listen() const override;
    // Closes without reporting errors; the handle becomes 0.
    void Cleanup() override;
    // Stores the new connection into s (a CBlockingSocket or derived from it);
    // false when the wait was interrupted (Winsock code 10004).
    bool Accept(IBlockingSocket& s, sockaddr* psa) const override;
    // Closes the handle if one is held; a failure throws and keeps the handle.
    void Close() override;
    // Sends the whole block, each pass with its own full time-out; returns nSize.
    int Write(const char* pch, int nSize, int nSecs) const override;
    // Bytes that have arrived, waiting for readability only while there are
    // none; 0 when the peer has closed.
    int Receive(char* pch, int nSize, int nSecs) const override;
    void GetSockAddr(sockaddr* psa) const override;
    operator SOCKET() const override { return m_hSocket; }
    // True when the socket is readable now.
    bool CheckReadability() const override;
    CSockAddr GetHostByName(const char* pchName, unsigned short ushPort = 0) override;
    // The host name lives in storage of the calling thread until its next look-up.
    const char* GetHostByAddr(const sockaddr* psa) override;

    // With a deadline, every wait looks at it while nothing arrives, and a
    // connect gives up at the deadline's wait limit.
    void SetDeadline(std::shared_ptr<const CDeadline> pDeadline) override { m_pDeadline = std::move(pDeadline); }
    const std::shared_ptr<const CDeadline>& Deadline() const { return m_pDeadline; }

    // Connect that gives up after nMilliseconds and throws "Connect timeout"
    // (Winsock code 10060); other failures throw "Connect" as Connect does.
    void ConnectWithin(const sockaddr* psa, int nMilliseconds) const;
    // Readiness within nMilliseconds (0: now); a failed wait throws "Socket Error".
    [[nodiscard]] bool WaitReadable(int nMilliseconds) const;
    [[nodiscard]] bool WaitWritable(int nMilliseconds) const;

    // Opens a socket of the family (AF_INET or AF_INET6) and type.
    void CreateForFamily(int nFamily, int nType = SOCK_STREAM) override;
    // By Connect and Bind (virtual), for either family.
    void ConnectTo(const CSockAddrStorage& address) const override;
    void BindTo(const CSockAddrStorage& address) const override;
    CSockAddrStorage LocalAddress() const override;
    bool AcceptFrom(IBlockingSocket& s, CSockAddrStorage& peer) const override;
    // getaddrinfo's addresses of both families, in its order.
    std::vector<CSockAddrStorage> ResolveHost(const char* pchName, unsigned short ushPort) override;

    // One wait for writability, one send; may accept less than nSize.
    int Send(const char* pch, int nSize, int nSecs) const;
    // One send that does not wait: the count the system accepted, 0 when it
    // takes nothing now. A failure throws "Send" as Send does.
    [[nodiscard]] int SendNow(const char* pch, int nSize) const;
    // One receive that does not wait: the count received, 0 when the peer has
    // closed, -1 when nothing has arrived. A failure throws "Receive".
    [[nodiscard]] int ReceiveNow(char* pch, int nSize) const;
    int SendDatagram(const char* pch, int nSize, const sockaddr* psa, int nSecs) const;
    int ReceiveDatagram(char* pch, int nSize, sockaddr* psa, int nSecs) const;
    void GetPeerAddr(sockaddr* psa) const;

private:
    bool AcceptInto(IBlockingSocket& s, sockaddr* psa, std::size_t length) const;
    // Readiness within nSecs and the deadline; timeoutText or failureText is thrown.
    void Await(bool forWriting, int nSecs, const char* timeoutText, const char* failureText) const;

    SOCKET m_hSocket = 0;
    std::shared_ptr<const CDeadline> m_pDeadline;
};

// Adds buffered reading of text lines and of a response body. A line, its
// line feed included, is at most 1000 bytes long.
class TARNTOOLS_API CHttpBlockingSocket : public CBlockingSocket
{
public:
    enum { nSizeRecv = 1000 };

    CHttpBlockingSocket();
    ~CHttpBlockingSocket() override;
    // A copy gets a read buffer of its own holding the same bytes.
    CHttpBlockingSocket(const CHttpBlockingSocket& other);
    CHttpBlockingSocket& operator=(const CHttpBlockingSocket& other);

    // One line up to and including its line feed, zero-terminated in pch; a
    // line that does not fit is cut to nSize - 1 bytes and dropped whole from
    // the read buffer. Returns the count of bytes copied.
    int ReadHttpHeaderLine(char* pch, int nSize, int nSecs);
    // The bytes left over from header reading, then more until the peer closes
    // or the buffer is full. Bytes held beyond nSize stay held for the next call.
    int ReadHttpResponse(char* pch, int nSize, int nSecs);

private:
    char* m_pReadBuf;
    int m_nReadBuf = 0;
};

// A new CBlockingSocket; the caller owns it.
TARNTOOLS_API IBlockingSocket* CreateDefaultBlockingSocketInstance();

} // namespace nsSocket
