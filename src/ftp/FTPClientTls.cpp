// FTP over TLS (RFC 4217): securing the control connection explicitly (AUTH
// TLS) or implicitly, protecting the data connections (PBSZ 0, PROT P), and
// securing each data connection with the control connection's session.
#include <tarntools/ftp/FTPClient.h>

#include <algorithm>
#include <climits>

namespace nsFTP {
namespace {

using nsSocket::CBlockingSocketException;
using nsSocket::CTlsSocket;

const char* const kAuthTls = "AUTH TLS";
const char* const kPbsz = "PBSZ 0";
const char* const kProtPrivate = "PROT P";
const char* const kAuthRefused = "The server refused AUTH TLS: the logon ends before USER is sent.";
const char* const kProtRefused = "The server refused to protect the data connections (PBSZ 0, PROT P).";
const char* const kDataNotSecured = "The data connection cannot be secured: the control connection is not.";

// tlsExplicitIfOffered counts as explicit here; the two modes part only once the server has
// refused something.
bool isExplicit(CLogonInfo::T_enTlsMode mode)
{
    return mode == CLogonInfo::tlsExplicit || mode == CLogonInfo::tlsExplicitIfOffered;
}

} // namespace

// Null means that the control socket is not a CTlsSocket; callers that can run without TLS test
// for it before use.
CTlsSocket* CFTPClient::ControlTls() const
{
    return dynamic_cast<CTlsSocket*>(m_apSckControlConnection.get());
}

// The protection flag and the server name are set in every mode, so nothing carries over from an
// earlier logon. With TLS, release empties the holder before reset fills it, so the plain socket
// is not deleted under its new wrapper, and a socket that is already a CTlsSocket is not wrapped
// twice.
void CFTPClient::PrepareTls(const CLogonInfo& loginInfo, const std::string& strTargetHost)
{
    m_fProtectData = false;
    m_strTlsServerName = strTargetHost;
    if (loginInfo.TlsMode() == CLogonInfo::tlsNone)
        return;
    // The caller's socket carries the TLS records; the client's design stays.
    if (ControlTls() == nullptr)
        m_apSckControlConnection.reset(new CTlsSocket(m_apSckControlConnection.release()));
    ControlTls()->SetVerification(loginInfo.TlsVerification());
}

bool CFTPClient::SecureControlConnection()
{
    CTlsSocket* tls = ControlTls();
    try {
        // The clamp keeps a timeout above INT_MAX from turning into a negative int.
        tls->StartTls(m_strTlsServerName, static_cast<int>(std::min<unsigned int>(m_uiTimeout, INT_MAX)));
    } catch (CBlockingSocketException& e) {
        DropControlSocket(e.GetErrorMessage(), __LINE__);
        return false;
    }
    // Replies read in the clear are not trusted beyond the handshake.
    m_qResponseBuffer.clear();
    // Half a line read before the handshake would otherwise be joined to the first decrypted
    // bytes.
    m_strPendingLine.clear();
    for (CNotification* observer : ObserversNow())
        observer->OnTlsState(tls->State());
    return true;
}

bool CFTPClient::StartTlsBeforeGreeting(const CLogonInfo& loginInfo)
{
    return loginInfo.TlsMode() != CLogonInfo::tlsImplicit || SecureControlConnection();
}

bool CFTPClient::StartTlsAfterGreeting(const CLogonInfo& loginInfo)
{
    if (!isExplicit(loginInfo.TlsMode()))
        return true;
    CReply reply;
    if (!SendCommand(kAuthTls, reply))
        return false;
    if (reply.Code()[0] == '2')
        return SecureControlConnection();
    // A refusal is fatal only for tlsExplicit; tlsExplicitIfOffered goes on in the clear.
    if (loginInfo.TlsMode() == CLogonInfo::tlsExplicitIfOffered)
        return true;
    ReportError(kAuthRefused, __FILE__, __LINE__);
    if (Logout() == -1)
        DropControlSocket(std::string(), __LINE__);
    return false;
}

bool CFTPClient::ProtectDataConnections(const CLogonInfo& loginInfo)
{
    CTlsSocket* tls = ControlTls();
    if (tls == nullptr || !tls->IsSecured())
        return true;
    CReply reply;
    // PBSZ has to precede PROT, and the short circuit keeps PROT P from being sent once PBSZ has
    // failed.
    const bool protectedData = SendCommand(kPbsz, reply) && reply.Code()[0] == '2' &&
                               SendCommand(kProtPrivate, reply) && reply.Code()[0] == '2';
    if (protectedData) {
        m_fProtectData = true;
        return true;
    }
    // A lost connection is told apart from a refusal first, since only a refusal may be tolerated
    // below.
    if (!IsConnected())
        return false;
    if (loginInfo.TlsMode() == CLogonInfo::tlsExplicitIfOffered)
        return true;
    ReportError(kProtRefused, __FILE__, __LINE__);
    return false;
}

bool CFTPClient::SecureDataConnection(nsSocket::IBlockingSocket& sckDataConnection) const
{
    if (!m_fProtectData)
        return true;
    CTlsSocket* control = ControlTls();
    auto* data = dynamic_cast<CTlsSocket*>(&sckDataConnection);
    // Without a secured control connection there is no session to hand to the data handshake, so
    // the transfer fails instead of running in the clear.
    if (control == nullptr || !control->IsSecured() || data == nullptr) {
        ReportError(kDataNotSecured, __FILE__, __LINE__);
        return false;
    }
    try {
        data->StartTls(m_strTlsServerName, static_cast<int>(std::min<unsigned int>(m_uiTimeout, INT_MAX)), control);
    } catch (CBlockingSocketException& e) {
        ReportError(e.GetErrorMessage(), __FILE__, __LINE__);
        return false;
    }
    return true;
}

} // namespace nsFTP
