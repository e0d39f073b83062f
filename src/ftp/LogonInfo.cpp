// The logon data of an FTP connection.
#include <tarntools/ftp/LogonInfo.h>

namespace nsFTP {

// Keeps what a logon needs: the server's address and credentials and, as a separate group, those
// of a firewall with its type. Both constructors fill the object through SetHost, the longer one
// through SetFirewall as well, so each group is assigned in one place. A setter overwrites its
// whole group, leaves the other as it was and stores the values without checking them.
CLogonInfo::CLogonInfo(const std::string& strHostname, unsigned short ushHostport, const std::string& strUsername,
                       const std::string& strPassword, const std::string& strAccount)
{
    SetHost(strHostname, ushHostport, strUsername, strPassword, strAccount);
}

CLogonInfo::CLogonInfo(const std::string& strHostname, unsigned short ushHostport, const std::string& strUsername,
                       const std::string& strPassword, const std::string& strAccount, const std::string& strFwHostname,
                       const std::string& strFwUsername, const std::string& strFwPassword, unsigned short ushFwPort,
                       const CFirewallType& crFwType)
{
    // The groups share no field, so the order of these two calls does not matter.
    SetHost(strHostname, ushHostport, strUsername, strPassword, strAccount);
    SetFirewall(strFwHostname, strFwUsername, strFwPassword, ushFwPort, crFwType);
}

void CLogonInfo::SetHost(const std::string& strHostname, unsigned short ushHostport, const std::string& strUsername,
                         const std::string& strPassword, const std::string& strAccount)
{
    m_strHostname = strHostname;
    m_ushHostport = ushHostport;
    m_strUsername = strUsername;
    m_strPassword = strPassword;
    m_strAccount = strAccount;
}

void CLogonInfo::SetFirewall(const std::string& strFwHostname, const std::string& strFwUsername,
                             const std::string& strFwPassword, unsigned short ushFwPort, const CFirewallType& crFwType)
{
    m_strFwHostname = strFwHostname;
    m_strFwUsername = strFwUsername;
    m_strFwPassword = strFwPassword;
    m_ushFwPort = ushFwPort;
    m_FwType = crFwType;
}

} // namespace nsFTP
