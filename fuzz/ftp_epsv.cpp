// Arbitrary text after "229 " as the reply to EPSV: no crash; the port is
// written only on success, which needs "(", four equal delimiters with a
// port of 1 to 65535 between the third and the fourth, and ")".
#include "FuzzSocket.h"

#include <tarntools/ftp/FTPClient.h>

#include <algorithm>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::replace(text.begin(), text.end(), '\n', ' ');
    const std::string server = "220 ready\r\n230 in\r\n250 root\r\n229 " + text + "\r\n";
    nsFTP::CFTPClient client(new FuzzSocket(server, server.size(), false), 1);
    if (!client.Login(nsFTP::CLogonInfo("127.0.0.1", 21, "alice", "", "")))
        std::abort();
    unsigned short port = 7;
    const int result = client.ExtendedPassive(port);
    if (result != 0 && result != -1)
        std::abort();
    if (result != 0 && port != 7)
        std::abort();
    if (result == 0) {
        // The client drops NUL bytes from a reply before reading it.
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        const std::size_t open = text.find('(');
        if (open == std::string::npos || port == 0)
            std::abort();
        // The port's digits (perhaps behind leading zeros) follow the "(".
        if (text.find(std::to_string(port), open) == std::string::npos || text.find(')', open) == std::string::npos)
            std::abort();
    }
    return 0;
}
