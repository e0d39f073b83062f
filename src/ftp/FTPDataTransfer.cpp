// FTP data transfers: the data connection in active and passive mode,
// restart, the chunk pump with its observer calls and abort request, and the
// file-level download and upload.
#include <tarntools/ftp/FTPClient.h>

#include "platform/FileAccess.h"
#include "platform/FilePosition.h"
#include "platform/FileSystem.h"
#include "platform/Time.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>

namespace nsFTP {
namespace {

using nsSocket::CBlockingSocketException;
using nsSocket::CSockAddrStorage;
using nsSocket::IBlockingSocket;

constexpr int kStreamSocket = 1;
// Polling step while waiting for the server's data connection or a late reply.
constexpr unsigned kPollMilliseconds = 1;

const char* const kDownloadNotComplete = "download not complete";
const char* const kFileSizeMismatch = "file size missmatch";
const char* const kLocalFileLonger = "local file is longer than the remote file: nothing to resume";
const char* const kAcceptTimeout = "Accept timeout";
const char* const kForeignDataConnection = "Data connection refused: it does not come from the server's address ";

constexpr std::size_t kReadAheadBytes = 256u << 10;

const char* const kModeAppend = "ab";
const char* const kModeWrite = "wb";
const char* const kModeRead = "rb";

// Command lines of the data commands, by CDatachannelCmd value: alone, and the
// word to put in front of a path.
struct DataCommandWords {
    const char* alone;
    const char* withPath;
};
// GetCmdString picks the row by index, so the order has to follow the enum values. A new command
// needs its row at its own value; a value beyond the last row yields an empty command line.
const DataCommandWords kDataCommands[] = {
    {"LIST", "LIST "},  {"NLST", "NLST "},  {"RETR ", "RETR "}, {"STOR ", "STOR "},
    {"STOU ", "STOU "}, {"APPE ", "APPE "}, {"MLSD", "MLSD "},
};

// Together with sends this decides the direction in TransferData; a command listed in neither
// makes the transfer fail.
bool receives(const CDatachannelCmd& cmd)
{
    return cmd == CDatachannelCmd::cmdLIST || cmd == CDatachannelCmd::cmdNLST || cmd == CDatachannelCmd::cmdRETR ||
           cmd == CDatachannelCmd::cmdMLSD;
}

bool sends(const CDatachannelCmd& cmd)
{
    return cmd == CDatachannelCmd::cmdSTOR || cmd == CDatachannelCmd::cmdSTOU || cmd == CDatachannelCmd::cmdAPPE;
}

// A socket of the client's that must never reach its destructor open.
struct SocketGuard {
    std::unique_ptr<IBlockingSocket> socket;
    explicit SocketGuard(IBlockingSocket* s) : socket(s) {}
    ~SocketGuard()
    {
        if (socket)
            socket->Cleanup();
    }
};

// The observers of the moment, copied into storage that is reused from chunk to
// chunk: an observer may detach itself while it is being called.
template <class Set>
const std::vector<typename Set::value_type>& snapshot(const Set& observers,
                                                      std::vector<typename Set::value_type>& storage)
{
    // assign reuses the vector's capacity, so later chunks need no allocation while the number of
    // observers does not grow. The result refers to storage itself and changes with the next call.
    storage.assign(observers.begin(), observers.end());
    return storage;
}

// A position or length for the long interface: -1 with EOVERFLOW, as ftell
// reports it, when the value needs more bits than long has.
long asLong(long long value)
{
    // This matters where long has 32 bits: 3000000000 becomes -1, while 2000000000 passes. A -1
    // from a failed call goes through unchanged.
    if (value > LONG_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    return static_cast<long>(value);
}

void closeQuietly(IBlockingSocket& socket)
{
    try {
        socket.Close();
    } catch (CBlockingSocketException&) {
        socket.Cleanup();
    }
}

} // namespace

// ------------------------------------------------------------ sinks, sources

ITransferNotification::~ITransferNotification() = default;

CFile::~CFile()
{
    Close();
}

bool CFile::Open(const std::wstring& strFileName, const std::string& strMode)
{
    Close();
    // A file that is only read must be a regular file: a folder would "read" as
    // nothing and a FIFO would block the transfer before it starts.
    const bool readOnly = !strMode.empty() && strMode[0] == 'r' && strMode.find('+') == std::string::npos;
    // readOnly holds for "rb" but not for "r+b", "ab" or "wb", which go to openFile. The buffer is
    // set right after opening because setvbuf has to come before the first read on the stream.
    m_pFile = readOnly ? tarntools::platform::openRegularFileForReading(strFileName.c_str())
                       : tarntools::platform::openFile(strFileName, strMode.c_str());
    // A file that is read is read ahead in large blocks, so that small transfer
    // chunks do not cost a system call each.
    if (m_pFile != nullptr && readOnly)
        std::setvbuf(m_pFile, nullptr, _IOFBF, kReadAheadBytes);
    return m_pFile != nullptr;
}

bool CFile::Close()
{
    if (m_pFile == nullptr)
        return true;
    // fclose writes out what is still buffered, so a full disk may show only in this result. The
    // stream is gone even when it fails, hence the pointer is cleared either way and a second
    // Close just returns true.
    const bool ok = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    return ok;
}

bool CFile::Seek(long lOffset, int iOrigin)
{
    return Seek64(lOffset, iOrigin);
}

long CFile::Tell()
{
    return asLong(Tell64());
}

long CFile::Length()
{
    return asLong(Length64());
}

bool CFile::Seek64(long long llOffset, int iOrigin)
{
    return m_pFile != nullptr && tarntools::platform::seekFile(m_pFile, llOffset, iOrigin);
}

long long CFile::Tell64()
{
    return m_pFile != nullptr ? tarntools::platform::tellFile(m_pFile) : -1;
}

long long CFile::Length64()
{
    if (m_pFile == nullptr)
        return -1;
    // The length is found by seeking to the end, so the position is saved and put back; otherwise
    // the next read would start at the end.
    const long long position = tarntools::platform::tellFile(m_pFile);
    if (position < 0 || !tarntools::platform::seekFile(m_pFile, 0, SEEK_END))
        return -1;
    const long long length = tarntools::platform::tellFile(m_pFile);
    tarntools::platform::seekFile(m_pFile, position, SEEK_SET);
    return length;
}

void CFile::OnDataReceived(const std::vector<char>& vBuffer, long lReceivedBytes)
{
    if (m_pFile != nullptr && lReceivedBytes > 0)
        std::fwrite(vBuffer.data(), 1, static_cast<std::size_t>(lReceivedBytes), m_pFile);
}

void CFile::OnDataToSend(std::vector<char>& vBuffer, unsigned long long& ullBytesToSend)
{
    // fread returns 0 at the end of the file, and 0 is what ends the loop in SendData. A closed
    // file reports 0 as well.
    ullBytesToSend = m_pFile != nullptr ? std::fread(vBuffer.data(), 1, vBuffer.size(), m_pFile) : 0;
}

COutputStream::COutputStream(const std::string& strEolCharacterSequence, std::size_t nMaxBytes)
    : m_strEolCharacterSequence(strEolCharacterSequence), m_nMaxBytes(nMaxBytes)
{}

bool COutputStream::GetNextLine(std::string& strLine)
{
    // An empty separator would be found at the current position again and again, giving empty
    // lines without end.
    if (m_strEolCharacterSequence.empty())
        return false;
    const std::size_t end = m_strBuffer.find(m_strEolCharacterSequence, m_nCurrentPosition);
    if (end == std::string::npos)
        return false;
    // With the separator "\r\n" and the text "ab\r\ncd", the first call gives "ab" and moves the
    // position from 0 to 4. The second finds no separator and returns false, leaving strLine alone
    // and "cd" in place until its line end arrives.
    strLine.assign(m_strBuffer, m_nCurrentPosition, end - m_nCurrentPosition);
    m_nCurrentPosition = end + m_strEolCharacterSequence.size();
    return true;
}

void COutputStream::OnDataReceived(const std::vector<char>& vBuffer, long lReceivedBytes)
{
    if (lReceivedBytes <= 0 || m_fOverflowed)
        return;
    const std::size_t count = std::min(static_cast<std::size_t>(lReceivedBytes), vBuffer.size());
    // The remaining room is compared because a sum of sizes could wrap. With a limit of 10 and 8
    // bytes held, a block of 4 exceeds the remaining 2: it is dropped whole, and the flag keeps
    // later blocks out too, so the text ends early but has no gap.
    if (count > m_nMaxBytes - m_strBuffer.size()) {
        m_fOverflowed = true;
        return;
    }
    m_strBuffer.append(vBuffer.data(), count);
}

// The count stays at the 0 that SendData passes in, so as a source this class sends nothing.
void COutputStream::OnDataToSend(std::vector<char>&, unsigned long long&) {}

// ------------------------------------------------------------ the transfer

std::string CFTPClient::GetCmdString(const CDatachannelCmd& crDatachannelCmd, const std::string& strPath) const
{
    // The range check keeps an enum value without a row from reading past the table. With a path,
    // "RETR " and "a.txt" give "RETR a.txt".
    const int value = static_cast<int>(crDatachannelCmd.AsEnum());
    if (value < 0 || value >= static_cast<int>(sizeof kDataCommands / sizeof kDataCommands[0]))
        return std::string();
    const DataCommandWords& words = kDataCommands[value];
    return strPath.empty() ? std::string(words.alone) : words.withPath + strPath;
}

bool CFTPClient::ExecuteDatachannelCommand(const CDatachannelCmd& crDatachannelCmd, const std::string& strPath,
                                           const CRepresentation& representation, bool fPasv,
                                           unsigned long dwByteOffset, ITransferNotification* pObserver,
                                           CReply& Reply) const
{
    // Only the offset type differs: unsigned long has 32 bits on some platforms and cannot hold a
    // position past 4 GiB.
    return ExecuteDatachannelCommand64(crDatachannelCmd, strPath, representation, fPasv, dwByteOffset, pObserver,
                                       Reply);
}

bool CFTPClient::ExecuteDatachannelCommand64(const CDatachannelCmd& crDatachannelCmd, const std::string& strPath,
                                             const CRepresentation& representation, bool fPasv,
                                             unsigned long long ullByteOffset, ITransferNotification* pObserver,
                                             CReply& Reply) const
{
    // An observer called during a transfer could start another one; both would share m_vBuffer and
    // the control connection, so the second is refused.
    if (m_fTransferInProgress || !IsConnected())
        return false;
    // No remembered representation: the server's TYPE is unknown (FileSize
    // changed it), so it is set whatever the transfer needs.
    if (!m_apCurrentRepresentation || representation != *m_apCurrentRepresentation) {
        if (RepresentationType(representation, 0) != 0)
            return false;
        // The command may have dropped the connection after all.
        if (!IsConnected())
            return false;
        // Remembered only after the server took it, so a failed TYPE is tried again by the next
        // transfer.
        m_apCurrentRepresentation = std::make_unique<CRepresentation>(representation);
    }

    SocketGuard data(m_apSckControlConnection->CreateInstance());
    // Becomes true once the server has answered the data command with a 1xx reply. From then on a
    // final reply is owed, which must be read even if the transfer fails, or the next command
    // would take it for its own.
    bool accepted = false;
    const bool open = fPasv
                          ? OpenPassiveDataConnection(*data.socket, crDatachannelCmd, strPath, ullByteOffset, accepted)
                          : OpenActiveDataConnection(*data.socket, crDatachannelCmd, strPath, ullByteOffset, Reply,
                                                     accepted);
    if (!open || !SecureDataConnection(*data.socket)) {
        data.socket->Cleanup();
        if (accepted)
            DropTransferReplies(1);
        return false;
    }

    const bool transferred = TransferData(crDatachannelCmd, pObserver, *data.socket);
    // In stream mode closing the connection marks the end of uploaded data, and the server
    // confirms only after that. Waiting for the final reply first would stall.
    closeQuietly(*data.socket);
    if (!transferred) {
        // The transfer's final reply is owed, and after an abort also the
        // second of ABOR's two replies (Abort has read the first).
        DropTransferReplies(1);
        return false;
    }
    return GetResponse(Reply) && Reply.Code()[0] == '2';
}

bool CFTPClient::RestartIfAsked(const CDatachannelCmd& crDatachannelCmd, unsigned long long ullByteOffset) const
{
    // The result says whether the transfer may go on, so it is true also when no REST was needed.
    // REST has to come directly before the transfer command, so both open functions call this
    // after the port is settled and just before sending it.
    const bool restartable = crDatachannelCmd == CDatachannelCmd::cmdRETR ||
                             crDatachannelCmd == CDatachannelCmd::cmdSTOR ||
                             crDatachannelCmd == CDatachannelCmd::cmdAPPE;
    if (m_fResumeIfPossible && restartable && ullByteOffset != 0)
        return Restart64(ullByteOffset) == 0;
    return true;
}

bool CFTPClient::OpenActiveDataConnection(IBlockingSocket& sckDataConnection, const CDatachannelCmd& crDatachannelCmd,
                                          const std::string& strPath, unsigned long long ullByteOffset, CReply& Reply,
                                          bool& fCommandAccepted) const
{
    SocketGuard listener(m_apSckControlConnection->CreateInstance());
    try {
        listener.socket->CreateForFamily(m_ControlPeer.Family(), kStreamSocket);
        listener.socket->BindTo(m_ControlPeer.AnyOfFamily());
        const unsigned short port = listener.socket->LocalAddress().Port();
        // Listening starts before the port is announced, so that a server that connects at once is
        // not turned away.
        listener.socket->Listen();

        // The listener is bound to any address and supplies only the port. The address announced
        // is the control connection's local one, which names a concrete interface.
        CSockAddrStorage local = m_apSckControlConnection->LocalAddress();
        local.SetPortNumber(port);
        if (!AnnounceDataPort(local))
            return false;
        if (!RestartIfAsked(crDatachannelCmd, ullByteOffset))
            return false;
        if (!SendCommand(GetCmdString(crDatachannelCmd, strPath), Reply) || Reply.Code()[0] != '1')
            return false;
        // Set before the accept, so that a timeout there still lets the caller read the reply the
        // server owes.
        fCommandAccepted = true;
        if (!AcceptFromServer(*listener.socket, sckDataConnection))
            return false;
    } catch (CBlockingSocketException& e) {
        ReportError(e.GetErrorMessage(), __FILE__, __LINE__);
        return false;
    }
    closeQuietly(*listener.socket);
    return true;
}

bool CFTPClient::AnnounceDataPort(const CSockAddrStorage& listening) const
{
    if (m_ControlPeer.IsIPv6() || (m_Features.Eprt() && !m_fEprtRefused)) {
        // Over IPv4 a result of 1 leads on to DataPort, and the flag spares later transfers the
        // refused attempt. Other results are final. IPv6 has no such fallback, because PORT can
        // carry only an IPv4 address.
        const int r = ExtendedDataPort(listening);
        if (r != 1 || m_ControlPeer.IsIPv6())
            return r == 0;
        m_fEprtRefused = true;
    }
    return DataPort(listening.NumericHost(), listening.Port()) == 0;
}

bool CFTPClient::PassivePort(unsigned short& ushPort) const
{
    if (m_ControlPeer.IsIPv6() || (m_Features.Epsv() && !m_fEpsvRefused)) {
        // Falls back as AnnounceDataPort does: a 1 over IPv4 switches to Passive and is
        // remembered, while over IPv6 the extended command is the only way to get a port.
        const int r = ExtendedPassive(ushPort);
        if (r != 1 || m_ControlPeer.IsIPv6())
            return r == 0;
        m_fEpsvRefused = true;
    }
    unsigned long statedAddress = 0;
    return Passive(statedAddress, ushPort) == 0;
}

bool CFTPClient::AcceptFromServer(IBlockingSocket& sckListen, IBlockingSocket& sckDataConnection) const
{
    // Widened before the multiplication, so that the product cannot wrap: 120 seconds give 120000
    // milliseconds.
    const std::uint64_t budget = static_cast<std::uint64_t>(m_uiTimeout) * 1000u;
    const std::uint32_t start = tarntools::platform::tickCount();
    for (;;) {
        const bool pending = sckListen.CheckReadability();
        if (pending) {
            CSockAddrStorage peer;
            if (!sckListen.AcceptFrom(sckDataConnection, peer))
                return false;
            if (peer.SameHost(m_ControlPeer))
                return true;
            // A connection from another host is closed and the wait goes on, so a stranger does
            // not cost the transfer. The time check below still runs, so repeated strangers cannot
            // stretch the wait.
            sckDataConnection.Cleanup();
            ReportError(kForeignDataConnection + peer.NumericHost(), __FILE__, __LINE__);
        }
        if (tarntools::platform::tickCount() - start >= budget) {
            ReportError(kAcceptTimeout, __FILE__, __LINE__);
            return false;
        }
        // No pause after a refused connection, since the server's own may already be queued behind
        // it.
        if (!pending)
            tarntools::platform::sleepMilliseconds(kPollMilliseconds);
    }
}

bool CFTPClient::OpenPassiveDataConnection(IBlockingSocket& sckDataConnection, const CDatachannelCmd& crDatachannelCmd,
                                           const std::string& strPath, unsigned long long ullByteOffset,
                                           bool& fCommandAccepted) const
{
    unsigned short port = 0;
    if (!PassivePort(port))
        return false;
    try {
        sckDataConnection.CreateForFamily(m_ControlPeer.Family(), kStreamSocket);
        // The stated address is not trusted: the data go only to the server.
        CSockAddrStorage target = m_ControlPeer;
        target.SetPortNumber(port);
        // Connecting comes before the data command, so a failure here leaves no transfer reply
        // owed and fCommandAccepted still false.
        sckDataConnection.ConnectTo(target);
    } catch (CBlockingSocketException& e) {
        ReportError(e.GetErrorMessage(), __FILE__, __LINE__);
        sckDataConnection.Cleanup();
        return false;
    }
    if (!RestartIfAsked(crDatachannelCmd, ullByteOffset))
        return false;
    CReply reply;
    if (!SendCommand(GetCmdString(crDatachannelCmd, strPath), reply) || reply.Code()[0] != '1')
        return false;
    fCommandAccepted = true;
    return true;
}

bool CFTPClient::TransferData(const CDatachannelCmd& crDatachannelCmd, ITransferNotification* pObserver,
                              IBlockingSocket& sckDataConnection) const
{
    if (receives(crDatachannelCmd))
        return ReceiveData(pObserver, sckDataConnection);
    if (sends(crDatachannelCmd))
        return SendData(pObserver, sckDataConnection);
    return false;
}

bool CFTPClient::ReceiveData(ITransferNotification* pObserver, IBlockingSocket& sckDataConnection) const
{
    const int timeout = static_cast<int>(std::min<unsigned int>(m_uiTimeout, INT_MAX));
    const int chunk = static_cast<int>(std::min<std::size_t>(m_vBuffer.size(), INT_MAX));
    try {
        m_fTransferInProgress = true;
        for (CNotification* observer : ObserversNow())
            observer->OnDataReceiveBegin();

        std::vector<CNotification*> observers;
        long count = sckDataConnection.Receive(m_vBuffer.data(), chunk, timeout);
        // total also counts a chunk that arrives after an abort request and is no longer handed
        // out. Chunks of 4096, 4096 and 100 followed by 0 give 8292; an empty file gives 0 and
        // still gets its begin and end calls.
        long long total = count;
        while (!m_fAbortRequested && count > 0) {
            for (CNotification* observer : snapshot(m_setObservers, observers))
                observer->OnDataChunkReceived(m_vBuffer, count);
            if (pObserver)
                pObserver->OnDataReceived(m_vBuffer, count);
            count = sckDataConnection.Receive(m_vBuffer.data(), chunk, timeout);
            total += count;
        }

        for (CNotification* observer : ObserversNow())
            observer->OnDataReceiveEnd64(total);
        m_fTransferInProgress = false;
    } catch (CBlockingSocketException& e) {
        // Cleared on this path too, otherwise ExecuteDatachannelCommand64 would refuse later
        // transfers. An error in Receive skips the OnDataReceiveEnd64 calls.
        m_fTransferInProgress = false;
        ReportError(e.GetErrorMessage(), __FILE__, __LINE__);
        sckDataConnection.Cleanup();
        return false;
    }
    if (m_fAbortRequested) {
        // Closed first, so that a server blocked on a full data connection
        // notices the end and reads the ABOR.
        closeQuietly(sckDataConnection);
        Abort();
        return false;
    }
    return true;
}

bool CFTPClient::SendData(ITransferNotification* pObserver, IBlockingSocket& sckDataConnection) const
{
    const int timeout = static_cast<int>(std::min<unsigned int>(m_uiTimeout, INT_MAX));
    try {
        m_fTransferInProgress = true;
        std::vector<CNotification*> observers;
        unsigned long long count = 0;
        // Without pObserver count stays 0 and the loop is not entered, which is why the call
        // inside it needs no null test.
        if (pObserver)
            pObserver->OnDataToSend(m_vBuffer, count);
        while (!m_fAbortRequested && count != 0) {
            // A source that reports more than the buffer holds must not cause a read past its end:
            // 10000 with a buffer of 4096 becomes 4096.
            const int n = static_cast<int>(
                std::min<unsigned long long>(std::min<unsigned long long>(count, m_vBuffer.size()), INT_MAX));
            const int written = sckDataConnection.Write(m_vBuffer.data(), n, timeout);
            for (CNotification* observer : snapshot(m_setObservers, observers))
                observer->OnDataChunkSent(m_vBuffer, written);
            // Reset so that a source that leaves count alone ends the transfer instead of having
            // the old chunk sent again.
            count = 0;
            pObserver->OnDataToSend(m_vBuffer, count);
        }
        m_fTransferInProgress = false;
    } catch (CBlockingSocketException& e) {
        m_fTransferInProgress = false;
        ReportError(e.GetErrorMessage(), __FILE__, __LINE__);
        sckDataConnection.Cleanup();
        return false;
    }
    if (m_fAbortRequested) {
        // As in ReceiveData, the data connection is closed before ABOR is sent; the false result
        // then makes the caller read the reply still owed.
        closeQuietly(sckDataConnection);
        Abort();
        return false;
    }
    return true;
}

bool CFTPClient::WaitForReply() const
{
    const std::uint64_t budget = static_cast<std::uint64_t>(m_uiTimeout) * 1000u;
    const std::uint32_t start = tarntools::platform::tickCount();
    for (;;) {
        // Replies already taken off the socket are looked at first, because the socket's
        // readability says nothing about them.
        if (!m_qResponseBuffer.empty())
            return true;
        if (!IsConnected())
            return false;
        try {
            if (m_apSckControlConnection->CheckReadability())
                return true;
        } catch (CBlockingSocketException& e) {
            DropControlSocket(e.GetErrorMessage(), __LINE__);
            return false;
        }
        // Running out of time leaves the control connection open; only a socket error drops it.
        if (tarntools::platform::tickCount() - start >= budget)
            return false;
        tarntools::platform::sleepMilliseconds(kPollMilliseconds);
    }
}

void CFTPClient::DropTransferReplies(int nReplies) const
{
    for (int i = 0; i < nReplies; ++i) {
        CReply stale;
        // WaitForReply limits the wait for a server that sends nothing. The first failure ends the
        // loop, as nothing more can be expected then.
        if (!WaitForReply() || !GetResponse(stale))
            return;
    }
}

// ------------------------------------------------------------ files

bool CFTPClient::DownloadFile(const std::string& strRemoteFile, const std::wstring& strLocalFile, CReply& Reply,
                              bool fCallerFlag, const CRepresentation& repType, bool fPasv) const
{
    CFile file;
    if (!file.Open(strLocalFile, m_fResumeIfPossible ? kModeAppend : kModeWrite)) {
        ReportError(tarntools::platform::lastErrorMessage(), __FILE__, __LINE__);
        return false;
    }
    // Append mode does not promise where the position starts, so it is moved to the end and Tell64
    // gives the bytes already present. In write mode the file was just truncated and the result is
    // 0.
    file.Seek64(0, SEEK_END);
    long long llRemoteFileSize = 0;
    const bool sizeKnown = FileSize(strRemoteFile, llRemoteFileSize) == 0;
    const long long llStartPosition = file.Tell64();
    // A local file longer than the remote one is no part of it: a REST beyond
    // the end would leave the wrong bytes in place.
    if (sizeKnown && llStartPosition > llRemoteFileSize) {
        ReportError(kLocalFileLonger, __FILE__, __LINE__);
        return false;
    }

    for (CNotification* observer : ObserversNow())
        observer->OnDownloadStart64(strRemoteFile, strLocalFile, llRemoteFileSize);

    // With 600 bytes present and 1000 on the server, the restart offset is 600 and the remaining
    // 400 are appended. A failed Tell64 gives -1, which max turns into 0 instead of a huge
    // unsigned offset.
    bool result = ExecuteDatachannelCommand64(CDatachannelCmd::RETR(), strRemoteFile, repType, fPasv,
                                              static_cast<unsigned long long>(std::max(llStartPosition, 0LL)), &file,
                                              Reply);
    // Measured before Close, since Length64 gives -1 without an open file.
    const long long llLocalFileSize = file.Length64();
    file.Close();

    for (CNotification* observer : ObserversNow())
        observer->OnDownloadEnd64(strRemoteFile, strLocalFile, llRemoteFileSize, fCallerFlag);

    // In Image the sizes must agree when the server stated one: a short or an
    // overlong file is no download.
    const bool exact = repType.Type() == CType::tyImage && sizeKnown;
    // Outside Image the line ends may be converted, so sizes can differ in a complete download;
    // the difference is reported but result stays as it was.
    if (llLocalFileSize < llRemoteFileSize) {
        ReportError(kDownloadNotComplete, __FILE__, __LINE__);
        if (exact)
            result = false;
    } else if (llLocalFileSize > llRemoteFileSize) {
        ReportError(kFileSizeMismatch, __FILE__, __LINE__);
        if (exact)
            result = false;
    }
    return result;
}

bool CFTPClient::UploadFile(const std::wstring& strLocalFile, const std::string& strRemoteFile, CReply& Reply,
                            bool fStoreUnique, const CRepresentation& repType, bool fPasv) const
{
    CFile file;
    if (!file.Open(strLocalFile, kModeRead)) {
        ReportError(tarntools::platform::lastErrorMessage(), __FILE__, __LINE__);
        return false;
    }
    long long llRemoteFileSize = 0;
    if (m_fResumeIfPossible)
        FileSize(strRemoteFile, llRemoteFileSize);

    // A remote file with content is continued with APPE, which takes precedence over fStoreUnique.
    // Without resume the size stays 0, so only STOU and STOR are left.
    const CDatachannelCmd command = llRemoteFileSize > 0 ? CDatachannelCmd::APPE()
                                    : fStoreUnique       ? CDatachannelCmd::STOU()
                                                         : CDatachannelCmd::STOR();
    const long long llLocalFileSize = file.Length64();
    // With 600 of 1000 bytes already on the server, reading starts at 600 and 400 are sent. The
    // observers below still get the full length of 1000.
    file.Seek64(std::max(llRemoteFileSize, 0LL), SEEK_SET);

    for (CNotification* observer : ObserversNow())
        observer->OnUploadStart64(strLocalFile, strRemoteFile, llLocalFileSize);

    // The offset is 0 because the local file is already positioned and APPE adds at the end of the
    // remote file, so no REST is needed.
    const bool result = ExecuteDatachannelCommand(command, strRemoteFile, repType, fPasv, 0, &file, Reply);

    for (CNotification* observer : ObserversNow())
        observer->OnUploadEnd64(strLocalFile, strRemoteFile, llLocalFileSize);
    file.Close();
    return result;
}

} // namespace nsFTP
