// The kinds of firewall or proxy that an FTP logon can pass through.
#pragma once

#include <tarntools/Export.h>

#include <string>
#include <vector>

namespace nsFTP {

// Holds one of nine numbers as a small copyable value, so that settings can pass the choice around
// and compare it by number alone. The factories and the explicit constructor all end in the same
// field, which AsEnum gives back for a switch. After construction only assigning a whole object
// changes it.
class TARNTOOLS_API CFirewallType
{
public:
    enum T_enFirewallType {
        ftNone = 0,
        ftSiteHostName = 1,
        ftUserAfterLogon = 2,
        ftProxyOpen = 3,
        ftTransparent = 4,
        ftUserWithNoLogon = 5,
        ftUserFireIDatRemotehost = 6,
        ftUserRemoteIDatRemoteHostFireID = 7,
        ftUserRemoteIDatFireIDatRemoteHost = 8,
    };

    // None.
    CFirewallType() = default;
    // Explicit, so a bare enumerator never turns into an object unnoticed. The number is not
    // checked: static_cast<T_enFirewallType>(9) is stored as 9 and equals no factory's value.
    explicit CFirewallType(T_enFirewallType enType) : m_enType(enType) {}

    static CFirewallType None() { return CFirewallType(ftNone); }
    static CFirewallType SiteHostName() { return CFirewallType(ftSiteHostName); }
    static CFirewallType UserAfterLogon() { return CFirewallType(ftUserAfterLogon); }
    static CFirewallType ProxyOpen() { return CFirewallType(ftProxyOpen); }
    static CFirewallType Transparent() { return CFirewallType(ftTransparent); }
    static CFirewallType UserWithNoLogon() { return CFirewallType(ftUserWithNoLogon); }
    static CFirewallType UserFireIDatRemotehost() { return CFirewallType(ftUserFireIDatRemotehost); }
    static CFirewallType UserRemoteIDatRemoteHostFireID() { return CFirewallType(ftUserRemoteIDatRemoteHostFireID); }
    static CFirewallType UserRemoteIDatFireIDatRemoteHost()
    {
        return CFirewallType(ftUserRemoteIDatFireIDatRemoteHost);
    }

    T_enFirewallType AsEnum() const { return m_enType; }

    // Texts for people and for settings files; empty for a number outside the nine values.
    std::string AsDisplayString() const;
    std::string AsStorageString() const;

    // All nine values in numeric order.
    static void GetAllTypes(std::vector<CFirewallType>& vTypes);

    bool operator==(const CFirewallType& rhs) const { return m_enType == rhs.m_enType; }
    bool operator!=(const CFirewallType& rhs) const { return m_enType != rhs.m_enType; }
    // Because the constructor is explicit, a test such as type == CFirewallType::ftNone needs this
    // overload to compile.
    bool operator==(T_enFirewallType rhs) const { return m_enType == rhs; }
    bool operator!=(T_enFirewallType rhs) const { return m_enType != rhs; }

private:
    // The initializer is what makes a default-constructed value equal None().
    T_enFirewallType m_enType = ftNone;
};

} // namespace nsFTP
