// netrc files fed anything: no crash, no hang; every machine entry is found by
// its host (the host in any case, and any user when none is asked for), and a
// value is only there when its keyword was.
#include "Netrc.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const tarntool::Netrc netrc(std::string(reinterpret_cast<const char*>(data), size));
    for (const tarntool::Netrc::Entry& e : netrc.entries()) {
        if ((!e.hasLogin && !e.login.empty()) || (!e.hasPassword && !e.password.empty()) ||
            (e.isDefault && !e.machine.empty()))
            std::abort();
        if (e.isDefault)
            continue;
        std::string upper = e.machine;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const tarntool::Netrc::Entry* found = netrc.find(upper, "");
        if (found == nullptr || found->isDefault)
            std::abort();
        const tarntool::Netrc::Entry* forUser = netrc.find(e.machine, e.login);
        if (forUser == nullptr || (forUser->hasLogin && !e.login.empty() && forUser->login != e.login))
            std::abort();
    }
    return 0;
}
