// The control connection: commands, the reply reader with its bounds, TLS on
// the control connection (RFC 4217) and the record of the last failure.
#include "ftp/ControlChannel.h"

#include <tarntools/core/TarnConvert.h>

#include "platform/Text.h"
#include "platform/Time.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace nsFTP::parts {
namespace {

using nsSocket::CBlockingSocketException;
using nsSocket::CTlsSocket;

constexpr int kStreamSocket = 1;
// ReadIntoQueue asks for one byte less than the buffer holds. With a buffer of 1 it would ask for
// 0 bytes and take the empty result for a closed connection.
constexpr unsigned int kMinimumBufferSize = 2;
// A reply larger than this is not a reply but a flood.
constexpr std::size_t kMaxReplyBytes = 16u * 1024u * 1024u;
// Polling step while waiting for a late reply.
constexpr unsigned kPollMilliseconds = 1;

const char* const kEndOfLine = "\r\n";
const char* const kCommandRefused = "Command refused: its text holds CR, LF or NUL.";
const char* const kReplyTooLong = "Reply exceeds 16 MiB; control connection dropped.";
const char* const kMaskedPassword = "PASS ****";
const char* const kQuit = "QUIT";

const char* const kAuthTls = "AUTH TLS";
const char* const kPbsz = "PBSZ 0";
const char* const kProtPrivate = "PROT P";
const char* const kAuthRefused = "The server refused AUTH TLS: the logon ends before USER is sent.";
const char* const kProtRefused = "The server refused to protect the data connections (PBSZ 0, PROT P).";
const char* const kAuthRefusedInTheClear =
    "The server refused AUTH TLS: the logon goes on in the clear, the password and the data unprotected.";
const char* const kProtRefusedInTheClear =
    "The server refused to protect the data connections (PBSZ 0, PROT P): they go on in the clear.";

bool isPasswordLine(const std::string& command)
{
    // The character after the word is checked too, so "PASS" and "PASS x" match while "PASSX" does
    // not.
    return command.compare(0, 4, "PASS") == 0 && (command.size() == 4 || command[4] == ' ');
}

bool holdsLineBreakOrNul(const std::string& command)
{
    // The explicit length 3 keeps the NUL in the set; taken as a plain C string the literal would
    // end before it.
    return command.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool isExplicit(CLogonInfo::T_enTlsMode mode)
{
    return mode == CLogonInfo::tlsExplicit || mode == CLogonInfo::tlsExplicitIfOffered;
}

// "a\r\nb" gives "a" and "b"; a text that ends with CR LF gives an empty last element, an empty
// text no element at all.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(kEndOfLine, start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 2;
    }
}

} // namespace

ControlChannel::ControlChannel(nsSocket::IBlockingSocket* pSocket, unsigned int uiTimeout, unsigned int uiBufferSize,
                               unsigned int uiResponseWait, const CFTPClient::TObserverSet& observers)
    : m_uiTimeout(uiTimeout),
      m_uiResponseWait(uiResponseWait),
      m_strEndOfLine(kEndOfLine),
      m_observers(observers),
      m_vBuffer(std::max(uiBufferSize, kMinimumBufferSize)),
      m_pSocket(pSocket ? pSocket : nsSocket::CreateDefaultBlockingSocketInstance()),
      m_pDeadline(std::make_shared<nsSocket::CDeadline>())
{
    // A connect is bounded by the time-out as every other wait is (a client
    // without one connects as the system's connect does).
    m_pDeadline->SetWaitLimit(uiTimeout > 0 ? static_cast<long long>(uiTimeout) * 1000 : -1);
    // The deadline is shared, not handed over: PrepareTls gives the same object to the TLS socket,
    // and WaitForReply and CauseOf ask it as well.
    m_pSocket->SetDeadline(m_pDeadline);
}

ControlChannel::~ControlChannel() = default;

bool ControlChannel::IsConnected() const
{
    return static_cast<SOCKET>(*m_pSocket) != 0;
}

int ControlChannel::TimeoutSeconds() const
{
    // Clamped because a larger unsigned value would turn negative as an int.
    return static_cast<int>(std::min<unsigned int>(m_uiTimeout, INT_MAX));
}

// ------------------------------------------------------------ the connection

bool ControlChannel::Open(const std::string& strHost, unsigned short ushPort)
{
    Close();
    // Lines left over from an earlier connection are not replies of this one.
    m_qLines.clear();
    m_strPendingLine.clear();
    m_Peer = nsSocket::CSockAddrStorage();
    m_fUtf8Names = false;
    std::vector<nsSocket::CSockAddrStorage> addresses;
    try {
        addresses = m_pSocket->ResolveHost(strHost.c_str(), ushPort);
    } catch (CBlockingSocketException& e) {
        Fail(e, __LINE__, true);
        return false;
    }
    // Each address in turn; only the last failure is reported.
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        try {
            m_pSocket->CreateForFamily(addresses[i].Family(), kStreamSocket);
            m_pSocket->ConnectTo(addresses[i]);
        } catch (CBlockingSocketException& e) {
            m_pSocket->Cleanup();
            // A failed address that has a successor is passed over without a record or a word to
            // the observers, since Fail does both.
            if (i + 1 == addresses.size())
                Fail(e, __LINE__, true);
            continue;
        }
        // Set only once the connect has succeeded, so after a failed Open it holds the blank
        // address assigned above.
        m_Peer = addresses[i];
        // A new connection starts in the server's initial TYPE.
        RememberRepresentation(CRepresentation(CType::ASCII(), CTypeFormat::NonPrint()));
        return true;
    }
    return false;
}

void ControlChannel::Close()
{
    // No socket exception leaves Close: when an orderly close fails, Cleanup takes its place.
    // Lines already queued stay and can still be read; Open is what discards them.
    try {
        m_pSocket->Close();
    } catch (CBlockingSocketException&) {
        m_pSocket->Cleanup();
    }
    m_pRepresentation.reset();
}

void ControlChannel::Drop(FailureCause cause, const std::string& strMessage, unsigned long dwLine, int iSystemError)
{
    // With an empty message m_Failure stays as it is. Callers that have already recorded the
    // reason use this, passing FailureCause::None. The queued lines are kept too, which
    // ReadIntoQueue relies on when the server closes after its last reply.
    if (!strMessage.empty())
        Fail(cause, strMessage, dwLine, iSystemError);
    m_pSocket->Cleanup();
    m_pRepresentation.reset();
}

void ControlChannel::RememberRepresentation(const CRepresentation& representation)
{
    m_pRepresentation = std::make_unique<CRepresentation>(representation);
}

// ------------------------------------------------------ commands and replies

bool ControlChannel::Send(const std::string& strCommand)
{
    return Send(&strCommand, 1);
}

bool ControlChannel::Send(const std::string* pCommands, std::size_t nCount)
{
    // The connection may have been dropped by an earlier step whose failure explains more than
    // "closed", so that record is kept if there is one.
    if (!IsConnected()) {
        FailUnlessFailed(FailureCause::ConnectionClosed, __LINE__);
        return false;
    }
    // The whole batch is checked before an observer hears of it or a byte is sent. "PWD" followed
    // by "CWD a\r\nDELE b" sends nothing, not even the PWD; otherwise the server would read the
    // second text as two commands, and replies would no longer match commands.
    for (std::size_t i = 0; i < nCount; ++i)
        if (holdsLineBreakOrNul(pCommands[i])) {
            Fail(FailureCause::ProtocolError, kCommandRefused, __LINE__);
            return false;
        }
    std::string lines;
    for (std::size_t i = 0; i < nCount; ++i) {
        // The masked form is what observers see and what Refused later copies into the failure;
        // the real text goes into the wire lines alone. After a batch, the last command is the one
        // remembered.
        m_strLastCommand = isPasswordLine(pCommands[i]) ? std::string(kMaskedPassword) : pCommands[i];
        for (CFTPClient::CNotification* observer : ObserversNow())
            observer->OnCommandSent(m_strLastCommand);
        lines += ToWire(pCommands[i]) + m_strEndOfLine;
    }
    try {
        // The batch goes out in one write, and its replies are left for the caller to read, one
        // for each command.
        m_pSocket->Write(lines.data(), static_cast<int>(lines.size()), TimeoutSeconds());
    } catch (CBlockingSocketException& e) {
        // Recorded first, then dropped: part of a command may have gone out, so the connection
        // cannot be used for another one.
        Fail(e, __LINE__);
        Drop(FailureCause::None, std::string(), __LINE__);
        return false;
    }
    return true;
}

bool ControlChannel::Send(const std::string& strCommand, CReply& reply)
{
    // True means that a valid reply arrived, not that the server agreed: a 5xx reply also gives
    // true, and callers look at the first digit of the code.
    return Send(strCommand) && Response(reply);
}

// Reads until at least one line is queued. A reply may arrive in pieces or several replies at
// once, so bytes pass through m_strPendingLine, which keeps an unfinished line between calls.
// False means that the connection has been dropped and no line is left to take.
bool ControlChannel::ReadIntoQueue()
{
    const int readSize = static_cast<int>(std::min<std::size_t>(m_vBuffer.size() - 1, INT_MAX));
    try {
        while (m_qLines.empty()) {
            std::string received;
            bool closed = false;
            for (;;) {
                const int n = m_pSocket->Receive(m_vBuffer.data(), readSize, TimeoutSeconds());
                if (m_uiResponseWait != 0)
                    tarntools::platform::sleepMilliseconds(m_uiResponseWait);
                if (n <= 0) {
                    closed = true;
                    break;
                }
                // Every byte counts, a NUL included (vsftpd sends one for a line
                // feed inside a path name); NULs leave the text line by line.
                received.append(m_vBuffer.data(), std::min(static_cast<std::size_t>(n), m_vBuffer.size() - 1));
                // Reads on only after a full piece and when more is ready. With a readSize of 1023
                // a reply of 1500 bytes takes two reads, the short second one ending the loop. A
                // reply of exactly 1023 bytes ends it through CheckReadability; a further Receive
                // would wait for bytes the server has no reason to send.
                if (n != readSize || received.size() > kMaxReplyBytes || !m_pSocket->CheckReadability())
                    break;
            }
            // Only lines whose line feed has arrived are handed out; the rest
            // waits for the next read.
            m_strPendingLine += received;
            std::size_t start = 0, lineFeed;
            // Pending text "220-Hi\r\n220 " puts "220-Hi\r\n" in the queue and leaves "220 " for
            // the next read. The line feed stays on the queued line; TakeLine strips the ending.
            while ((lineFeed = m_strPendingLine.find('\n', start)) != std::string::npos) {
                m_qLines.push_back(m_strPendingLine.substr(start, lineFeed + 1 - start));
                start = lineFeed + 1;
            }
            m_strPendingLine.erase(0, start);
            // Bounds a line whose line feed does not come; the size of a reply made of many
            // complete lines is checked in Response. The queue is emptied as well, so that no
            // later call hands out a part of the refused reply.
            if (m_strPendingLine.size() > kMaxReplyBytes) {
                m_strPendingLine.clear();
                m_qLines.clear();
                Drop(FailureCause::ProtocolError, kReplyTooLong, __LINE__);
                return false;
            }
            if (closed) {
                // The server has gone: what it left unterminated is its last line.
                if (!m_strPendingLine.empty())
                    m_qLines.push_back(m_strPendingLine);
                m_strPendingLine.clear();
                // A closing server often sends a last reply first. If any line is left, the call
                // succeeds and no failure is recorded yet; the next read with an empty queue then
                // finds the connection gone and records it.
                if (m_qLines.empty())
                    Fail(FailureCause::ConnectionClosed, std::string(), __LINE__);
                Drop(FailureCause::None, std::string(), __LINE__);
                return !m_qLines.empty();
            }
        }
    } catch (CBlockingSocketException& e) {
        Fail(e, __LINE__);
        Drop(FailureCause::None, std::string(), __LINE__);
        return false;
    }
    return true;
}

// One raw line for callers that do their own parsing: neither m_strLastReply nor the observers
// learn of it.
bool ControlChannel::ResponseLine(std::string& strLine)
{
    std::size_t received = 0;
    return TakeLine(strLine, received);
}

bool ControlChannel::TakeLine(std::string& strLine, std::size_t& nReceivedBytes)
{
    // The queue comes before the connection check, so lines received before a drop are still
    // delivered.
    if (m_qLines.empty()) {
        if (!IsConnected()) {
            FailUnlessFailed(FailureCause::ConnectionClosed, __LINE__);
            return false;
        }
        if (!ReadIntoQueue())
            return false;
    }
    strLine = m_qLines.front();
    m_qLines.pop_front();
    // Counted before anything is removed, and added to the caller's sum, so that Response can
    // total a reply over its lines. "200 OK\r\n" counts 8 bytes and is returned as 6 characters.
    nReceivedBytes += strLine.size();
    strLine.erase(std::remove(strLine.begin(), strLine.end(), '\0'), strLine.end());
    const std::size_t n = strLine.size();
    // The NULs are gone by now, so "\r\0\n" also counts as a line ending. A line ended by a bare
    // line feed keeps it.
    if (n > 1 && strLine[n - 2] == '\r' && strLine[n - 1] == '\n')
        strLine.erase(n - 2);
    return true;
}

bool ControlChannel::Response(CReply& reply)
{
    std::string line;
    // Bytes as received: the bound holds for a reply of lines that are all NUL.
    std::size_t received = 0;
    if (!TakeLine(line, received))
        return false;
    std::string text = line;
    // A hyphen after the three digits opens a reply of several lines.
    if (line.size() >= 4 && line[3] == '-') {
        const long code = std::strtol(line.c_str(), nullptr, 10);
        for (;;) {
            if (!TakeLine(line, received))
                return false;
            text += m_strEndOfLine;
            text += line;
            // Both sums are needed: NULs count in the first but not in the text, while a line
            // ended by a bare line feed grows in the text by the CR LF put before it.
            if (received > kMaxReplyBytes || text.size() > kMaxReplyBytes) {
                m_qLines.clear();
                m_strPendingLine.clear();
                Drop(FailureCause::ProtocolError, kReplyTooLong, __LINE__);
                return false;
            }
            // Ends at the same code followed by a blank. After "220-Welcome" neither "221 soon"
            // nor "220-more" ends the reply, but "220 Ready" does.
            if (line.size() > 3 && line[3] == ' ' && std::strtol(line.c_str(), nullptr, 10) == code)
                break;
        }
    }
    const bool valid = reply.Set(text);
    // Stored before the validity is judged, because Refused copies m_strLastReply into the
    // failure; the other way round it would show the previous reply. Observers are told of an
    // invalid reply too.
    m_strLastReply = text;
    for (CFTPClient::CNotification* observer : ObserversNow())
        observer->OnReplyReceived(reply);
    if (!valid)
        Refused(FailureCause::ProtocolError);
    return valid;
}

// Waits without consuming anything. A time-out returns false, records no failure and leaves the
// connection open, unlike a time-out inside Response.
bool ControlChannel::WaitForReply()
{
    const nsSocket::CDeadline wait(static_cast<long long>(m_uiTimeout) * 1000);
    for (;;) {
        if (!m_qLines.empty())
            return true;
        if (!IsConnected())
            return false;
        try {
            if (m_pSocket->CheckReadability())
                return true;
        } catch (CBlockingSocketException& e) {
            Fail(e, __LINE__);
            Drop(FailureCause::None, std::string(), __LINE__);
            return false;
        }
        // Two limits apply: this wait's own, counted from the call, and the deadline shared with
        // the socket. They come after the readability check, so a reply that is already there is
        // found even when the time is up.
        if (wait.StopsWaits() || m_pDeadline->StopsWaits())
            return false;
        tarntools::platform::sleepMilliseconds(kPollMilliseconds);
    }
}

// Takes up to nReplies outstanding replies off the connection, so that the next command is not
// paired with an old one.
void ControlChannel::DropReplies(int nReplies)
{
    // The failure that ended the transfer is the one to keep.
    const Failure kept = m_Failure;
    for (int i = 0; i < nReplies; ++i) {
        CReply stale;
        // Waiting first lets a missing reply end the loop quietly; Response alone would treat the
        // time-out as a failure and drop the connection.
        if (!WaitForReply() || !Response(stale))
            break;
    }
    m_Failure = kept;
}

// Gives 0 for a 2xx reply such as 221, 1 for a 4xx or 5xx one, and -1 for another first digit or
// no valid reply. Once a valid reply is in, the connection is closed whatever its code; without
// one it may still be open.
int ControlChannel::Quit()
{
    CReply reply;
    if (!Send(kQuit, reply))
        return -1;
    Close();
    switch (reply.Code()[0]) {
    case '2': return 0;
    case '4':
    case '5': return 1;
    default: return -1;
    }
}

std::string ControlChannel::ToWire(const std::string& strText) const
{
    // Text passes unchanged when the connection does not use UTF-8 names or when the local code
    // page is UTF-8 already. FromWire applies the same test, so the two directions match.
    if (!m_fUtf8Names || tarntools::platform::narrowCodePageIsUtf8())
        return strText;
    std::string wire;
    return tarnsdll::TarnConvert::CP_to_UTF8(strText.c_str(), wire);
}

std::string ControlChannel::FromWire(const std::string& strText) const
{
    if (!m_fUtf8Names || tarntools::platform::narrowCodePageIsUtf8())
        return strText;
    std::string text;
    return tarnsdll::TarnConvert::UTF8_to_CP(strText.c_str(), text);
}

void ControlChannel::FromWire(const char* pchText, std::size_t nLength, std::string& strText) const
{
    // Copies straight into the caller's string when nothing is converted, without a temporary. The
    // length is given, so the text needs no NUL at its end.
    if (!ConvertsNames())
        strText.assign(pchText, nLength);
    else
        strText = FromWire(std::string(pchText, nLength));
}

bool ControlChannel::ConvertsNames() const
{
    return m_fUtf8Names && !tarntools::platform::narrowCodePageIsUtf8();
}

// ------------------------------------------------------------------- TLS

CTlsSocket* ControlChannel::Tls() const
{
    // Null as long as the socket is a plain one. The type is asked rather than a flag, so a TLS
    // socket passed in by the caller is recognised as well.
    return dynamic_cast<CTlsSocket*>(m_pSocket.get());
}

bool ControlChannel::IsSecured() const
{
    const CTlsSocket* tls = Tls();
    return IsConnected() && tls != nullptr && tls->IsSecured();
}

// Must run before the StartTls functions: SecureConnection uses the TLS socket without testing for
// null. The data protection of an earlier logon is reset in every mode, tlsNone included.
void ControlChannel::PrepareTls(const CLogonInfo& logon, const std::string& strTargetHost)
{
    m_fProtectData = false;
    m_strTlsServerName = strTargetHost;
    if (logon.TlsMode() == CLogonInfo::tlsNone)
        return;
    // The caller's socket carries the TLS records; the client's design stays.
    if (Tls() == nullptr) {
        // release() gives the plain socket to the wrapper, which then takes its place in
        // m_pSocket. The deadline is set again because calls now go to the wrapper. A second logon
        // finds it in place and does not wrap it twice.
        m_pSocket.reset(new CTlsSocket(m_pSocket.release()));
        m_pSocket->SetDeadline(m_pDeadline);
    }
    Tls()->SetVerification(logon.TlsVerification());
}

bool ControlChannel::SecureConnection()
{
    CTlsSocket* tls = Tls();
    try {
        tls->StartTls(m_strTlsServerName, TimeoutSeconds());
    } catch (CBlockingSocketException& e) {
        Fail(e, __LINE__);
        // A failed handshake ends the connection in every mode; the fallback to clear text covers
        // a server's refusal, not this.
        Drop(FailureCause::None, std::string(), __LINE__);
        return false;
    }
    // Replies read in the clear are not trusted beyond the handshake.
    m_qLines.clear();
    m_strPendingLine.clear();
    for (CFTPClient::CNotification* observer : ObserversNow())
        observer->OnTlsState(tls->State());
    return true;
}

bool ControlChannel::StartTlsBeforeGreeting(const CLogonInfo& logon)
{
    // In implicit mode the handshake comes before the server's greeting, so the greeting itself is
    // read encrypted. Other modes succeed here without doing anything.
    return logon.TlsMode() != CLogonInfo::tlsImplicit || SecureConnection();
}

bool ControlChannel::StartTlsAfterGreeting(const CLogonInfo& logon)
{
    if (!isExplicit(logon.TlsMode()))
        return true;
    CReply reply;
    if (!Send(kAuthTls, reply))
        return false;
    if (reply.Code()[0] == '2')
        return SecureConnection();
    // The server answered, but not with 2xx. In this mode the logon goes on: true is returned
    // although IsSecured() stays false, and the observers are told.
    if (logon.TlsMode() == CLogonInfo::tlsExplicitIfOffered) {
        Report(kAuthRefusedInTheClear, __LINE__);
        return true;
    }
    Report(kAuthRefused, __LINE__);
    // Has to come before Quit, whose own command and reply replace the ones copied here. The
    // record is then saved and put back, so that the caller sees the AUTH TLS refusal and not the
    // outcome of QUIT.
    Refused(FailureCause::TlsRefused);
    const Failure refusal = m_Failure;
    // -1 may mean that the connection is still open, so it is dropped; otherwise Quit has closed
    // it.
    if (Quit() == -1)
        Drop(FailureCause::None, std::string(), __LINE__);
    m_Failure = refusal;
    return false;
}

bool ControlChannel::ProtectDataConnections(const CLogonInfo& logon)
{
    CTlsSocket* tls = Tls();
    if (tls == nullptr || !tls->IsSecured())
        return true;
    CReply reply;
    // The order is fixed by RFC 4217, which wants PBSZ before PROT. The chain stops at the first
    // step that fails: if PBSZ is refused, PROT is not sent and the reply shown in the failure is
    // that of PBSZ.
    const bool protectedData = Send(kPbsz, reply) && reply.Code()[0] == '2' && Send(kProtPrivate, reply) &&
                               reply.Code()[0] == '2';
    if (protectedData) {
        m_fProtectData = true;
        return true;
    }
    // The connection was lost on the way and that failure is already recorded; going on would
    // replace it with a refusal the server did not give.
    if (!IsConnected())
        return false;
    if (logon.TlsMode() == CLogonInfo::tlsExplicitIfOffered) {
        Report(kProtRefusedInTheClear, __LINE__);
        return true;
    }
    Report(kProtRefused, __LINE__);
    // Unlike a refused AUTH TLS, this leaves the connection open, and ending it is up to the
    // caller.
    Refused(FailureCause::TlsRefused);
    return false;
}

// --------------------------------------------------------------- failures

void ControlChannel::Report(const std::string& strText, unsigned long dwLine) const
{
    // Tells the observers only; m_Failure is untouched, so a warning such as the one about going
    // on in the clear does not count as a failure.
    for (CFTPClient::CNotification* observer : ObserversNow())
        observer->OnError(strText, __FILE__, dwLine);
}

void ControlChannel::Fail(FailureCause cause, const std::string& strText, unsigned long dwLine, int iSystemError)
{
    // Starts from a fresh record, so no command of an earlier refusal survives. The reply lines
    // are those of the last reply received, which may be older than the failure. An empty text is
    // recorded without a call to the observers.
    m_Failure = Failure();
    m_Failure.cause = cause;
    m_Failure.text = strText;
    m_Failure.reply = linesOf(m_strLastReply);
    m_Failure.systemError = iSystemError;
    if (!strText.empty())
        Report(strText, dwLine);
}

FailureCause ControlChannel::CauseOf(const CBlockingSocketException& e, bool fConnecting) const
{
    switch (e.Kind()) {
    case CBlockingSocketException::kTimedOut: return FailureCause::TimedOut;
    case CBlockingSocketException::kCancelled: return FailureCause::Cancelled;
    case CBlockingSocketException::kTlsFailed: return FailureCause::TlsRefused;
    case CBlockingSocketException::kTlsVerification: return FailureCause::TlsVerificationFailed;
    case CBlockingSocketException::kFailed: break;
    }
    // A general failure after the shared deadline has run out is put down to the time-out.
    // Otherwise the phase decides: the same error counts as refused during Open and as closed
    // later on.
    if (m_pDeadline->HasExpired())
        return FailureCause::TimedOut;
    return fConnecting ? FailureCause::ConnectionRefused : FailureCause::ConnectionClosed;
}

void ControlChannel::FailUnlessFailed(FailureCause cause, unsigned long dwLine)
{
    // Keeps the first cause: when a time-out has dropped the connection, a later Send still leaves
    // TimedOut on record instead of ConnectionClosed.
    if (m_Failure.cause == FailureCause::None)
        Fail(cause, std::string(), dwLine);
}

void ControlChannel::Fail(CBlockingSocketException& e, unsigned long dwLine, bool fConnecting)
{
    Fail(CauseOf(e, fConnecting), e.GetErrorMessage(), dwLine, e.GetErrorCode());
}

// For failures the server expressed in a reply: text and lines come from the last reply, and the
// command is noted, which Fail does not do. It must be called before another command is sent, and
// it does not notify the observers.
void ControlChannel::Refused(FailureCause cause)
{
    m_Failure = Failure();
    m_Failure.cause = cause;
    m_Failure.text = m_strLastReply;
    m_Failure.reply = linesOf(m_strLastReply);
    m_Failure.command = m_strLastCommand;
}

} // namespace nsFTP::parts
