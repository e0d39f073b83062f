// The FTP client's control connection: opening and closing it, commands and
// the reply reader, securing it with TLS, and the record of the last failure.
#pragma once

#include <tarntools/ftp/FTPClient.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace nsFTP::parts {

class ControlChannel
{
public:
    // Takes ownership of the socket; the observers are the client's.
    ControlChannel(nsSocket::IBlockingSocket* pSocket, unsigned int uiTimeout, unsigned int uiBufferSize,
                   unsigned int uiResponseWait, const CFTPClient::TObserverSet& observers);
    ~ControlChannel();
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;

    // ---- the connection
    // Connects to the first address of the host that answers; false with the
    // failure recorded and reported.
    bool Open(const std::string& strHost, unsigned short ushPort);
    // Closes (a failure to close cleans the socket up unreported) and forgets
    // the remembered representation.
    void Close();
    // Cleans the socket up after a failure; the failure is recorded and
    // reported when a text is given.
    void Drop(FailureCause cause, const std::string& strMessage, unsigned long dwLine, int iSystemError = 0);
    bool IsConnected() const;
    nsSocket::IBlockingSocket& Socket() const { return *m_pSocket; }
    // The address the connection was made to: the only one data connections
    // go to or are accepted from. Empty when not connected.
    const nsSocket::CSockAddrStorage& Peer() const { return m_Peer; }
    nsSocket::CDeadline& Deadline() const { return *m_pDeadline; }
    // The client's time-out for one wait, as the socket calls take it.
    int TimeoutSeconds() const;
    unsigned int Timeout() const { return m_uiTimeout; }
    // The transfer buffer: the control connection's receive buffer and the
    // chunk buffer of every data transfer.
    std::vector<char>& Buffer() { return m_vBuffer; }
    const std::string& EndOfLine() const { return m_strEndOfLine; }
    const CFTPClient::TObserverSet& Observers() const { return m_observers; }
    // A copy to call them from: an observer may detach itself while it is called.
    CFTPClient::TObserverSet ObserversNow() const { return m_observers; }

    // ---- commands and replies
    // Sends one line (refused without sending when it holds CR, LF or NUL).
    bool Send(const std::string& strCommand);
    bool Send(const std::string& strCommand, CReply& reply);
    // Sends nCount lines in one write, ahead of their replies, which the
    // caller reads in their order; none is sent when one is refused.
    bool Send(const std::string* pCommands, std::size_t nCount);
    // The next complete reply; false when none could be read (the failure is
    // recorded) or it is not well formed.
    bool Response(CReply& reply);
    bool ResponseLine(std::string& strLine);
    // Waits at most the time-out (and the deadline) for a reply to arrive,
    // without dropping the connection when none does.
    bool WaitForReply();
    // Reads and drops up to nReplies replies that belong to an ended transfer.
    void DropReplies(int nReplies);
    // QUIT: on a reply closes the connection and returns its class, else -1.
    int Quit();

    // The TYPE last set on the server; null when unknown.
    const CRepresentation* Representation() const { return m_pRepresentation.get(); }
    void RememberRepresentation(const CRepresentation& representation);
    void ForgetRepresentation() { m_pRepresentation.reset(); }

    // Names cross the wire in UTF-8 once the server has said it uses them.
    void SetUtf8Names(bool fUtf8) { m_fUtf8Names = fUtf8; }
    std::string ToWire(const std::string& strText) const;
    std::string FromWire(const std::string& strText) const;
    // The same into strText, whose room is reused (a listing's lines).
    void FromWire(const char* pchText, std::size_t nLength, std::string& strText) const;
    // Whether FromWire changes a text at all (UTF-8 names, another code page).
    bool ConvertsNames() const;

    // ---- TLS
    // Readies the socket for the logon's TLS mode (wraps it in a CTlsSocket).
    void PrepareTls(const CLogonInfo& logon, const std::string& strTargetHost);
    // Implicit TLS, before the greeting is read.
    bool StartTlsBeforeGreeting(const CLogonInfo& logon);
    // AUTH TLS, after the greeting.
    bool StartTlsAfterGreeting(const CLogonInfo& logon);
    // PBSZ 0 and PROT P once logged on over a secured connection.
    bool ProtectDataConnections(const CLogonInfo& logon);
    // Whether PROT P is in force: data connections are then secured.
    bool ProtectsData() const { return m_fProtectData; }
    // Connected, and the connection secured by TLS.
    bool IsSecured() const;
    const std::string& TlsServerName() const { return m_strTlsServerName; }
    nsSocket::CTlsSocket* Tls() const;

    // ---- failures
    void ClearFailure() { m_Failure = Failure(); }
    // Records the failure and reports its text to the observers (OnError).
    void Fail(FailureCause cause, const std::string& strText, unsigned long dwLine, int iSystemError = 0);
    // Records the cause (unreported) unless a failure is recorded already: the
    // connection lost earlier keeps the reason it was lost for.
    void FailUnlessFailed(FailureCause cause, unsigned long dwLine);
    // Records a socket exception's failure (its kind and code, the deadline's
    // state, whether the connection was being made) and reports it.
    void Fail(nsSocket::CBlockingSocketException& e, unsigned long dwLine, bool fConnecting = false);
    // Records the refusal in the last reply (nothing is reported: the
    // observers heard the reply).
    void Refused(FailureCause cause);
    // The cause a socket exception stands for.
    FailureCause CauseOf(const nsSocket::CBlockingSocketException& e, bool fConnecting) const;
    const Failure& LastFailure() const { return m_Failure; }
    // Puts back a failure that a later step (tidying up) would hide.
    void SetFailure(const Failure& failure) { m_Failure = failure; }
    // OnError on every observer.
    void Report(const std::string& strText, unsigned long dwLine) const;

private:
    bool ReadIntoQueue();
    bool TakeLine(std::string& strLine, std::size_t& nReceivedBytes);
    bool SecureConnection();

    const unsigned int m_uiTimeout;
    const unsigned int m_uiResponseWait;
    const std::string m_strEndOfLine;
    const CFTPClient::TObserverSet& m_observers;
    std::vector<char> m_vBuffer;
    std::deque<std::string> m_qLines;
    // The start of a reply line whose line feed has not arrived yet.
    std::string m_strPendingLine;
    std::unique_ptr<nsSocket::IBlockingSocket> m_pSocket;
    std::shared_ptr<nsSocket::CDeadline> m_pDeadline;
    std::unique_ptr<CRepresentation> m_pRepresentation;
    nsSocket::CSockAddrStorage m_Peer;
    bool m_fUtf8Names = false;
    std::string m_strTlsServerName;
    bool m_fProtectData = false;
    // The last command sent (masked) and the last reply's text, for failures.
    std::string m_strLastCommand;
    std::string m_strLastReply;
    Failure m_Failure;
};

} // namespace nsFTP::parts
