// What an FTP logon needs: the server, the user, and the firewall to pass.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/ftp/FirewallType.h>
#include <tarntools/sockets/TlsSocket.h>

#include <string>

namespace nsFTP {

// A plain value: port 21, user "anonymous", no firewall and no TLS by default.
class TARNTOOLS_API CLogonInfo
{
public:
    // How the control and data connections are secured.
    //  tlsExplicit: AUTH TLS after the greeting; a server that refuses it ends
    //    the logon before USER is sent.
    //  tlsExplicitIfOffered: the same, but a refusal of AUTH TLS, or of PBSZ
    //    and PROT P, goes on in the clear; the observers hear it (OnError),
    //    and CFTPClient::IsControlProtected and IsDataProtected tell.
    //  tlsImplicit: TLS from the first byte (servers listen on ImplicitTlsPort).
    // Secured logons then send PBSZ 0 and PROT P, so that every data
    // connection is secured too, resuming the control connection's session.
    enum T_enTlsMode { tlsNone, tlsExplicit, tlsExplicitIfOffered, tlsImplicit };
    static constexpr unsigned short ImplicitTlsPort = 990;

    CLogonInfo() = default;
    CLogonInfo(const std::string& strHostname, unsigned short ushHostport, const std::string& strUsername,
               const std::string& strPassword, const std::string& strAccount);
    CLogonInfo(const std::string& strHostname, unsigned short ushHostport, const std::string& strUsername,
               const std::string& strPassword, const std::string& strAccount, const std::string& strFwHostname,
               const std::string& strFwUsername, const std::string& strFwPassword, unsigned short ushFwPort,
               const CFirewallType& crFwType);

    void SetHost(const std::string& strHostname, unsigned short ushHostport, const std::string& strUsername,
                 const std::string& strPassword, const std::string& strAccount);
    void SetFirewall(const std::string& strFwHostname, const std::string& strFwUsername,
                     const std::string& strFwPassword, unsigned short ushFwPort, const CFirewallType& crFwType);
    // Sets the firewall type to None; the other firewall fields stay.
    void DisableFirewall() { m_FwType = CFirewallType::None(); }
    // The certificate of the host connected to (the firewall host when there
    // is one) is checked as the verification says.
    void SetTls(T_enTlsMode mode, const nsSocket::CTlsVerification& verification = nsSocket::CTlsVerification())
    {
        m_TlsMode = mode;
        m_TlsVerification = verification;
    }

    const std::string& Hostname() const { return m_strHostname; }
    unsigned short Hostport() const { return m_ushHostport; }
    const std::string& Username() const { return m_strUsername; }
    const std::string& Password() const { return m_strPassword; }
    const std::string& Account() const { return m_strAccount; }
    const std::string& FwHost() const { return m_strFwHostname; }
    const std::string& FwUsername() const { return m_strFwUsername; }
    const std::string& FwPassword() const { return m_strFwPassword; }
    unsigned short FwPort() const { return m_ushFwPort; }
    const CFirewallType& FwType() const { return m_FwType; }
    T_enTlsMode TlsMode() const { return m_TlsMode; }
    const nsSocket::CTlsVerification& TlsVerification() const { return m_TlsVerification; }

private:
    std::string m_strHostname;
    unsigned short m_ushHostport = 21;
    std::string m_strUsername = "anonymous";
    std::string m_strPassword;
    std::string m_strAccount;
    std::string m_strFwHostname;
    std::string m_strFwUsername;
    std::string m_strFwPassword;
    unsigned short m_ushFwPort = 21;
    CFirewallType m_FwType;
    T_enTlsMode m_TlsMode = tlsNone;
    nsSocket::CTlsVerification m_TlsVerification;
};

} // namespace nsFTP
