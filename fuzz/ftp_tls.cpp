// Hostile TLS records as the server's side of a handshake, through the TLS
// socket directly and through an implicit-TLS logon of the FTP client: no
// crash, no hang, no leak, and no password ever leaves unless the connection
// was secured first.
#include "FuzzSocket.h"

#include <tarntools/ftp/FTPClient.h>
#include <tarntools/sockets/TlsSocket.h>

#include <cstdlib>

namespace {

// A password on a connection that is not secured would be a leak.
struct PasswordWatch : nsFTP::CFTPClient::CNotification {
    bool secured = false;
    void OnTlsState(const nsSocket::CTlsState&) override { secured = true; }
    void OnCommandSent(const std::string& command) override
    {
        if (command.compare(0, 4, "PASS") == 0 && !secured)
            std::abort();
    }
};

nsSocket::CTlsVerification verificationFor(unsigned choice)
{
    nsSocket::CTlsVerification verification;
    switch (choice) {
    case 0: verification.SetVerifyPeer(false); break;
    case 1: verification.SetPinnedSha256(std::string(64, 'a')); break;
    case 2: verification.SetPinnedSha256("not a fingerprint"); break;
    // The system's store costs a whole load each run; the real servers' tests
    // cover it.
    default: verification.SetCaFile("/nonexistent/ca.pem"); break;
    }
    return verification;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // One control byte: the verification, the piece size, whether the server
    // ends silent, and which way in.
    const unsigned choice = data[0] & 0x03u;
    const std::size_t piece = 1 + ((data[0] >> 2) & 0x0Fu) * 97u;
    const bool silent = (data[0] & 0x40u) != 0;
    const bool viaClient = (data[0] & 0x80u) != 0;
    std::string server(reinterpret_cast<const char*>(data + 1), size - 1);

    if (viaClient) {
        PasswordWatch watch;
        nsFTP::CFTPClient client(new FuzzSocket(std::move(server), piece, silent), 1, 4096);
        client.AttachObserver(&watch);
        nsFTP::CLogonInfo info("ftp.example", 990, "alice", "secret", "");
        info.SetTls(nsFTP::CLogonInfo::tlsImplicit, verificationFor(choice));
        if (client.Login(info)) {
            std::vector<std::string> lines;
            static_cast<void>(client.List("/", lines, true));
        }
        return 0;
    }

    nsSocket::CTlsSocket socket(new FuzzSocket(std::move(server), piece, silent), verificationFor(choice));
    socket.Create(1);
    try {
        socket.StartTls((data[0] & 0x04u) != 0 ? "192.0.2.1" : "ftp.example", 1);
        char buffer[512];
        static_cast<void>(socket.CheckReadability());
        static_cast<void>(socket.Receive(buffer, sizeof buffer, 1));
        socket.Write("NOOP\r\n", 6, 1);
        socket.Close();
    } catch (nsSocket::CBlockingSocketException& e) {
        e.GetErrorMessage();
        socket.Cleanup();
    }
    return 0;
}
