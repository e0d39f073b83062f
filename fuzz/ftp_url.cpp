// ftp addresses fed anything: no crash, no hang, no exception but the usage
// error; an accepted address has a host, a path that is empty or starts with
// "/", and no line break or NUL in its user or path.
#include "Commands.h"
#include "FtpUrl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool holdsLineBreakOrNul(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tarntool::FtpUrl url;
    try {
        url = tarntool::parseUrl(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const tarntool::UsageError&) {
        return 0;
    }
    if (url.host.empty() || (!url.path.empty() && url.path[0] != '/') || holdsLineBreakOrNul(url.user) ||
        holdsLineBreakOrNul(url.path))
        std::abort();
    return 0;
}
