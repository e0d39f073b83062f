// Data connections: passive and active, REST, the data command's reply, TLS
// on data connections and the abort of a running transfer.
#include "ftp/DataChannel.h"

#include "ftp/ControlChannel.h"

#include "platform/Time.h"

#include <memory>

namespace nsFTP::parts {
namespace {

using nsSocket::CBlockingSocketException;
using nsSocket::CSockAddrStorage;
using nsSocket::IBlockingSocket;

constexpr int kStreamSocket = 1;
// Polling step while waiting for the server's data connection.
constexpr unsigned kPollMilliseconds = 1;

const char* const kAcceptTimeout = "Accept timeout";
const char* const kForeignDataConnection = "Data connection refused: it does not come from the server's address ";
const char* const kDataNotSecured = "The data connection cannot be secured: the control connection is not.";

} // namespace

void closeQuietly(IBlockingSocket& socket)
{
    try {
        socket.Close();
    } catch (CBlockingSocketException&) {
        socket.Cleanup();
    }
}

DataChannel::DataChannel(const CFTPClient& client, ControlChannel& control) : m_client(client), m_control(control) {}

void DataChannel::Reset()
{
    m_fEpsvRefused = false;
    m_fEprtRefused = false;
}

bool DataChannel::Open(IBlockingSocket& data, const std::string& strCommandLine, bool fPasv,
                       unsigned long long ullRestartAt, CReply& reply, bool& fAccepted)
{
    fAccepted = false;
    const bool open = fPasv ? OpenPassive(data, strCommandLine, ullRestartAt, fAccepted)
                            : OpenActive(data, strCommandLine, ullRestartAt, reply, fAccepted);
    return open && Secure(data);
}

bool DataChannel::Restart(unsigned long long ullRestartAt)
{
    return ullRestartAt == 0 || m_client.Restart64(ullRestartAt) == 0;
}

bool DataChannel::Command(const std::string& strCommandLine, CReply& reply, bool& fAccepted)
{
    if (!m_control.Send(strCommandLine, reply))
        return false;
    if (reply.Code()[0] != '1') {
        m_control.Refused(FailureCause::RemoteFileRefused);
        return false;
    }
    fAccepted = true;
    return true;
}

bool DataChannel::OpenActive(IBlockingSocket& data, const std::string& strCommandLine, unsigned long long ullRestartAt,
                             CReply& reply, bool& fAccepted)
{
    const CSockAddrStorage& peer = m_control.Peer();
    SocketGuard listener(m_control.Socket().CreateInstance());
    try {
        listener.socket->CreateForFamily(peer.Family(), kStreamSocket);
        // Only the address the server was reached from is offered, and only
        // it listens: the port is not open on every other interface.
        CSockAddrStorage local = m_control.Socket().LocalAddress();
        local.SetPortNumber(0);
        listener.socket->BindTo(local);
        local.SetPortNumber(listener.socket->LocalAddress().Port());
        listener.socket->Listen();

        if (!AnnounceDataPort(local) || !Restart(ullRestartAt) || !Command(strCommandLine, reply, fAccepted) ||
            !AcceptFromServer(*listener.socket, data))
            return false;
    } catch (CBlockingSocketException& e) {
        m_control.Fail(e, __LINE__);
        return false;
    }
    closeQuietly(*listener.socket);
    return true;
}

bool DataChannel::OpenPassive(IBlockingSocket& data, const std::string& strCommandLine, unsigned long long ullRestartAt,
                              bool& fAccepted)
{
    unsigned short port = 0;
    if (!PassivePort(port))
        return false;
    try {
        data.CreateForFamily(m_control.Peer().Family(), kStreamSocket);
        // The stated address is not trusted: the data go only to the server.
        CSockAddrStorage target = m_control.Peer();
        target.SetPortNumber(port);
        data.ConnectTo(target);
    } catch (CBlockingSocketException& e) {
        m_control.Fail(e, __LINE__);
        data.Cleanup();
        return false;
    }
    CReply reply;
    return Restart(ullRestartAt) && Command(strCommandLine, reply, fAccepted);
}

bool DataChannel::AnnounceDataPort(const CSockAddrStorage& listening)
{
    const bool ipv6 = m_control.Peer().IsIPv6();
    if (ipv6 || (m_client.Features().Eprt() && !m_fEprtRefused)) {
        const int r = m_client.ExtendedDataPort(listening);
        if (r != 1 || ipv6)
            return r == 0;
        m_fEprtRefused = true;
    }
    return m_client.DataPort(listening.NumericHost(), listening.Port()) == 0;
}

bool DataChannel::PassivePort(unsigned short& ushPort)
{
    const bool ipv6 = m_control.Peer().IsIPv6();
    if (ipv6 || (m_client.Features().Epsv() && !m_fEpsvRefused)) {
        const int r = m_client.ExtendedPassive(ushPort);
        if (r != 1 || ipv6)
            return r == 0;
        m_fEpsvRefused = true;
    }
    unsigned long statedAddress = 0;
    return m_client.Passive(statedAddress, ushPort) == 0;
}

bool DataChannel::AcceptFromServer(IBlockingSocket& listener, IBlockingSocket& data)
{
    const nsSocket::CDeadline wait(static_cast<long long>(m_control.Timeout()) * 1000);
    const nsSocket::CDeadline& deadline = m_control.Deadline();
    for (;;) {
        deadline.ThrowIfStopped(kAcceptTimeout);
        const bool pending = listener.CheckReadability();
        if (pending) {
            CSockAddrStorage peer;
            if (!listener.AcceptFrom(data, peer)) {
                m_control.Fail(FailureCause::ConnectionClosed, std::string(), __LINE__);
                return false;
            }
            if (peer.SameHost(m_control.Peer()))
                return true;
            data.Cleanup();
            m_control.Report(kForeignDataConnection + peer.NumericHost(), __LINE__);
        }
        if (wait.StopsWaits()) {
            m_control.Fail(FailureCause::TimedOut, kAcceptTimeout, __LINE__);
            return false;
        }
        if (!pending)
            tarntools::platform::sleepMilliseconds(kPollMilliseconds);
    }
}

bool DataChannel::Secure(IBlockingSocket& data)
{
    if (!m_control.ProtectsData())
        return true;
    nsSocket::CTlsSocket* control = m_control.Tls();
    auto* tls = dynamic_cast<nsSocket::CTlsSocket*>(&data);
    if (control == nullptr || !control->IsSecured() || tls == nullptr) {
        m_control.Fail(FailureCause::TlsRefused, kDataNotSecured, __LINE__);
        return false;
    }
    try {
        tls->StartTls(m_control.TlsServerName(), m_control.TimeoutSeconds(), control);
    } catch (CBlockingSocketException& e) {
        m_control.Fail(e, __LINE__);
        return false;
    }
    return true;
}

void DataChannel::Abort(IBlockingSocket& data) const
{
    closeQuietly(data);
    m_client.Abort();
}

} // namespace nsFTP::parts
