// The pass-through socket: every operation reaches the wrapped socket.
#include <tarntools/sockets/SocketDecorator.h>

namespace nsSocket {

// The forwarding methods dereference m_pInner without a test, so a null argument is replaced by a
// default socket here.
CSocketDecorator::CSocketDecorator(IBlockingSocket* pInner)
    : m_pInner(pInner != nullptr ? pInner : CreateDefaultBlockingSocketInstance())
{}

CSocketDecorator::~CSocketDecorator() = default;

// Unwraps one layer, so that the wrapped socket accepts into a socket of its own level. With
// decorators nested on both sides, each layer's Accept removes one more. The pointer form of
// dynamic_cast yields null for a socket that is no decorator, and that one is passed on as it is.
IBlockingSocket& CSocketDecorator::AcceptTarget(IBlockingSocket& s)
{
    auto* decorator = dynamic_cast<CSocketDecorator*>(&s);
    return decorator != nullptr ? decorator->Inner() : s;
}

IBlockingSocket* CSocketDecorator::CreateInstance() const
{
    // The new socket comes from the wrapped one and lacks this decorator; a subclass that wants
    // its own kind must override this, as CTlsSocket does.
    return m_pInner->CreateInstance();
}

void CSocketDecorator::Create(int nType)
{
    m_pInner->Create(nType);
}

void CSocketDecorator::Connect(const sockaddr* psa) const
{
    m_pInner->Connect(psa);
}

void CSocketDecorator::Bind(const sockaddr* psa) const
{
    m_pInner->Bind(psa);
}

void CSocketDecorator::Listen() const
{
    m_pInner->Listen();
}

void CSocketDecorator::Cleanup()
{
    m_pInner->Cleanup();
}

bool CSocketDecorator::Accept(IBlockingSocket& s, sockaddr* psa) const
{
    // Only the target's wrapped socket is handed on, so state kept in the target's own decorator
    // stays as it was; CTlsSocket therefore resets its target before calling this.
    return m_pInner->Accept(AcceptTarget(s), psa);
}

void CSocketDecorator::Close()
{
    m_pInner->Close();
}

int CSocketDecorator::Write(const char* pch, int nSize, int nSecs) const
{
    return m_pInner->Write(pch, nSize, nSecs);
}

int CSocketDecorator::Receive(char* pch, int nSize, int nSecs) const
{
    return m_pInner->Receive(pch, nSize, nSecs);
}

void CSocketDecorator::GetSockAddr(sockaddr* psa) const
{
    m_pInner->GetSockAddr(psa);
}

CSocketDecorator::operator SOCKET() const
{
    return static_cast<SOCKET>(*m_pInner);
}

bool CSocketDecorator::CheckReadability() const
{
    return m_pInner->CheckReadability();
}

CSockAddr CSocketDecorator::GetHostByName(const char* pchName, unsigned short ushPort)
{
    return m_pInner->GetHostByName(pchName, ushPort);
}

const char* CSocketDecorator::GetHostByAddr(const sockaddr* psa)
{
    return m_pInner->GetHostByAddr(psa);
}

void CSocketDecorator::CreateForFamily(int nFamily, int nType)
{
    m_pInner->CreateForFamily(nFamily, nType);
}

void CSocketDecorator::ConnectTo(const CSockAddrStorage& address) const
{
    m_pInner->ConnectTo(address);
}

void CSocketDecorator::BindTo(const CSockAddrStorage& address) const
{
    m_pInner->BindTo(address);
}

CSockAddrStorage CSocketDecorator::LocalAddress() const
{
    return m_pInner->LocalAddress();
}

bool CSocketDecorator::AcceptFrom(IBlockingSocket& s, CSockAddrStorage& peer) const
{
    // The target is unwrapped as in Accept, and the same care for its decorator's state applies.
    return m_pInner->AcceptFrom(AcceptTarget(s), peer);
}

std::vector<CSockAddrStorage> CSocketDecorator::ResolveHost(const char* pchName, unsigned short ushPort)
{
    return m_pInner->ResolveHost(pchName, ushPort);
}

void CSocketDecorator::SetDeadline(std::shared_ptr<const CDeadline> pDeadline)
{
    // Copied before the move below, which may leave the parameter empty. The decorator and the
    // wrapped socket then share one CDeadline object.
    m_pDeadline = pDeadline;
    m_pInner->SetDeadline(std::move(pDeadline));
}

} // namespace nsSocket
