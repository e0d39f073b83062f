// The FTP client's data connections: passive (EPSV, PASV) and active (EPRT,
// PORT) with their safe forms, TLS on them, and the abort of a transfer.
#pragma once

#include <tarntools/ftp/FTPClient.h>

#include <memory>
#include <string>

namespace nsFTP::parts {

class ControlChannel;

// A socket of the client's that must never reach its destructor open.
struct SocketGuard {
    std::unique_ptr<nsSocket::IBlockingSocket> socket;
    explicit SocketGuard(nsSocket::IBlockingSocket* s) : socket(s) {}
    ~SocketGuard()
    {
        if (socket)
            socket->Cleanup();
    }
};

// Closes a data socket; a close that throws cleans it up instead.
void closeQuietly(nsSocket::IBlockingSocket& socket);

class DataChannel
{
public:
    // The client's commands (PASV, EPSV, PORT, EPRT, REST, ABOR) go over its
    // control channel.
    DataChannel(const CFTPClient& client, ControlChannel& control);
    DataChannel(const DataChannel&) = delete;
    DataChannel& operator=(const DataChannel&) = delete;

    // A new control connection: the refusals of EPSV and EPRT are forgotten.
    void Reset();

    // Opens the data connection into the socket for the command line: REST
    // first when ullRestartAt is not 0, then the command, whose reply must be
    // preliminary (1xx). fAccepted tells whether it was, so that the server
    // owes the transfer's final reply; in active mode the command's reply is
    // left in reply. Under PROT P the connection is secured. False, with the
    // failure recorded, when any step fails.
    bool Open(nsSocket::IBlockingSocket& data, const std::string& strCommandLine, bool fPasv,
              unsigned long long ullRestartAt, CReply& reply, bool& fAccepted);

    // Ends a transfer that stopped on request: the data connection is closed
    // first, so that a server blocked on a full connection notices and reads
    // the ABOR that follows.
    void Abort(nsSocket::IBlockingSocket& data) const;

private:
    bool OpenActive(nsSocket::IBlockingSocket& data, const std::string& strCommandLine, unsigned long long ullRestartAt,
                    CReply& reply, bool& fAccepted);
    bool OpenPassive(nsSocket::IBlockingSocket& data, const std::string& strCommandLine,
                     unsigned long long ullRestartAt, bool& fAccepted);
    bool Restart(unsigned long long ullRestartAt);
    // Sends the data command; true when its reply is preliminary.
    bool Command(const std::string& strCommandLine, CReply& reply, bool& fAccepted);
    // The port for a passive connection: EPSV, or PASV (see SetUseExtensions).
    bool PassivePort(unsigned short& ushPort);
    // EPRT or PORT for the listening address.
    bool AnnounceDataPort(const nsSocket::CSockAddrStorage& listening);
    // Accepts the server's connection within the time-out and the deadline,
    // only from the control connection's peer.
    bool AcceptFromServer(nsSocket::IBlockingSocket& listener, nsSocket::IBlockingSocket& data);
    // Secures an opened data connection when PROT P is in force.
    bool Secure(nsSocket::IBlockingSocket& data);

    const CFTPClient& m_client;
    ControlChannel& m_control;
    // The server refused EPSV or EPRT on this connection: PASV or PORT from now on.
    bool m_fEpsvRefused = false;
    bool m_fEprtRefused = false;
};

} // namespace nsFTP::parts
