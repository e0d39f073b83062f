// Texts of the firewall types.
#include <tarntools/ftp/FirewallType.h>

namespace nsFTP {
namespace {

// Maps each firewall type to one text for display and one for storage, through a table in the
// enumeration's order. The two string methods look their value up with textsOf and turn its null
// answer into an empty string. GetAllTypes takes its count from the same table, so a new
// enumerator needs a row at the matching position.
struct FirewallTexts {
    const char* display;
    const char* storage;
};

// Indexed by the enumeration's value.
const FirewallTexts kFirewallTexts[] = {
    {"no firewall", "NO_FIREWALL"},
    {"SITE hostname", "SITE_HOSTNAME"},
    {"USER after logon", "USER_AFTER_LOGON"},
    {"proxy OPEN", "PROXY_OPEN"},
    {"Transparent", "TRANSPARENT"},
    {"USER with no logon", "USER_WITH_NO_LOGON"},
    {"USER fireID@remotehost", "USER_FIREID@REMOTEHOST"},
    {"USER remoteID@remotehost fireID", "USER_REMOTEID@REMOTEHOST_FIREID"},
    {"USER remoteID@fireID@remotehost", "USER_REMOTEID@FIREID@REMOTEHOST"},
};

constexpr int kTypeCount = static_cast<int>(sizeof kFirewallTexts / sizeof kFirewallTexts[0]);

const FirewallTexts* textsOf(CFirewallType::T_enFirewallType type)
{
    const int n = static_cast<int>(type);
    // The table's nine rows accept the values 0 to 8; -1 or 9 gives nullptr instead of an access
    // outside it.
    return n >= 0 && n < kTypeCount ? &kFirewallTexts[n] : nullptr;
}

} // namespace

std::string CFirewallType::AsDisplayString() const
{
    const FirewallTexts* texts = textsOf(m_enType);
    return texts ? texts->display : "";
}

std::string CFirewallType::AsStorageString() const
{
    const FirewallTexts* texts = textsOf(m_enType);
    return texts ? texts->storage : "";
}

void CFirewallType::GetAllTypes(std::vector<CFirewallType>& vTypes)
{
    vTypes.clear();
    for (int n = 0; n < kTypeCount; ++n)
        vTypes.push_back(CFirewallType(static_cast<T_enFirewallType>(n)));
}

} // namespace nsFTP
