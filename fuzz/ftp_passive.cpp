// Arbitrary text after "227 " as the reply to PASV: no crash, and the address
// and port are written only on success, which needs both parentheses.
#include "FuzzSocket.h"

#include <tarntools/ftp/FTPClient.h>

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::replace(text.begin(), text.end(), '\n', ' ');
    const std::string server = "220 ready\r\n230 in\r\n250 root\r\n227 " + text + "\r\n";
    nsFTP::CFTPClient client(new FuzzSocket(server, server.size(), false), 1);
    if (!client.Login(nsFTP::CLogonInfo("127.0.0.1", 21, "alice", "", "")))
        std::abort();
    unsigned long address = 0xDEADBEEFUL;
    unsigned short port = 7;
    const int result = client.Passive(address, port);
    const std::size_t open = text.find('(');
    const bool parsable = open != std::string::npos && text.find(')', open) != std::string::npos;
    if (result == 0 && !parsable)
        std::abort();
    if (result != 0 && (address != 0xDEADBEEFUL || port != 7))
        std::abort();
    if (result == 1 || (!parsable && result != -1))
        std::abort();
    return 0;
}
