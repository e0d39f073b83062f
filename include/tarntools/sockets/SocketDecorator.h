// A socket that passes every operation to a socket it wraps: the base of the
// TLS socket and of any wrapper that changes a few operations and keeps the rest.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/sockets/BlockingSocket.h>

#include <memory>

namespace nsSocket {

// Owns the wrapped socket and deletes it without closing its handle, as
// CBlockingSocket's destructor does: the owner closes first. A derived class
// overrides what it changes; everything else reaches the wrapped socket.
class TARNTOOLS_API CSocketDecorator : public IBlockingSocket
{
public:
    // Takes ownership of the socket (null: a new default socket).
    explicit CSocketDecorator(IBlockingSocket* pInner);
    ~CSocketDecorator() override;
    CSocketDecorator(const CSocketDecorator&) = delete;
    CSocketDecorator& operator=(const CSocketDecorator&) = delete;

    // The wrapped socket's CreateInstance: a plain socket of its kind.
    IBlockingSocket* CreateInstance() const override;
    void Create(int nType = SOCK_STREAM) override;
    void Connect(const sockaddr* psa) const override;
    void Bind(const sockaddr* psa) const override;
    void Listen() const override;
    void Cleanup() override;
    // Into s, or into the socket s wraps when s is a decorator.
    bool Accept(IBlockingSocket& s, sockaddr* psa) const override;
    void Close() override;
    int Write(const char* pch, int nSize, int nSecs) const override;
    int Receive(char* pch, int nSize, int nSecs) const override;
    void GetSockAddr(sockaddr* psa) const override;
    operator SOCKET() const override;
    bool CheckReadability() const override;
    CSockAddr GetHostByName(const char* pchName, unsigned short ushPort = 0) override;
    const char* GetHostByAddr(const sockaddr* psa) override;

    void CreateForFamily(int nFamily, int nType = SOCK_STREAM) override;
    void ConnectTo(const CSockAddrStorage& address) const override;
    void BindTo(const CSockAddrStorage& address) const override;
    CSockAddrStorage LocalAddress() const override;
    bool AcceptFrom(IBlockingSocket& s, CSockAddrStorage& peer) const override;
    std::vector<CSockAddrStorage> ResolveHost(const char* pchName, unsigned short ushPort) override;
    // Kept here and handed to the wrapped socket.
    void SetDeadline(std::shared_ptr<const CDeadline> pDeadline) override;

protected:
    IBlockingSocket& Inner() const { return *m_pInner; }
    const std::shared_ptr<const CDeadline>& Deadline() const { return m_pDeadline; }
    // The socket an accepted connection goes into: the one s wraps, or s.
    static IBlockingSocket& AcceptTarget(IBlockingSocket& s);

private:
    std::unique_ptr<IBlockingSocket> m_pInner;
    std::shared_ptr<const CDeadline> m_pDeadline;
};

} // namespace nsSocket
