// Arbitrary server bytes into the logon and a few commands: no crash, no hang,
// and no observer ever sees a password.
#include "FuzzSocket.h"

#include <tarntools/ftp/FTPClient.h>

#include <cstdlib>

namespace {

struct PasswordWatch : nsFTP::CFTPClient::CNotification {
    void OnCommandSent(const std::string& command) override
    {
        if (command.compare(0, 4, "PASS") == 0 && command != "PASS ****")
            std::abort();
        if (command.find("secret") != std::string::npos)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Two control bytes: the firewall type, the piece size, the buffer size
    // and whether the server ends silent.
    const unsigned type = data[0] % 9u;
    const std::size_t piece = 1 + (data[1] & 0x3Fu);
    const unsigned buffer = 2 + (data[0] / 9u) * 97u;
    const bool silent = (data[1] & 0x40u) != 0;
    std::string server(reinterpret_cast<const char*>(data + 2), size - 2);

    PasswordWatch watch;
    nsFTP::CFTPClient client(new FuzzSocket(std::move(server), piece, silent), 1, buffer);
    client.AttachObserver(&watch);
    nsFTP::CLogonInfo info("ftp.example", 2121, "alice", "secret", "acct", "fw.example", "gate", "secret2", 21,
                           nsFTP::CFirewallType(static_cast<nsFTP::CFirewallType::T_enFirewallType>(type)));
    // The results do not matter here: every reply is played whatever came before.
    static_cast<void>(client.Login(info));
    client.Noop();
    unsigned long address = 0;
    unsigned short port = 0;
    static_cast<void>(client.Passive(address, port));
    long fileSize = 0;
    static_cast<void>(client.FileSize("f", fileSize));
    tm time{};
    static_cast<void>(client.FileModificationTime("f", time));
    client.Rename("a", "b");
    client.Reinitialize();
    client.Restart(10);
    client.Logout();
    return 0;
}
