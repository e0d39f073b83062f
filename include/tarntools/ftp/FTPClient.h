// A synchronous FTP client over a blocking IPv4 or IPv6 control connection:
// every operation sends its command, waits for the complete reply and returns.
//
// Command operations return 0 for a positive completion (2xx), 1 for a
// negative reply (4xx, 5xx) and -1 for any other reply or none. A reply's text
// reaches the application through CNotification::OnReplyReceived.
//
// Safe forms a caller may rely on:
//  - a command whose text holds CR, LF or NUL is never sent: it is refused with
//    an OnError report, the operation fails and the connection stays usable;
//  - observers see every PASS line as "PASS ****";
//  - a reply of more than 16 MiB ends the read with an OnError report, the
//    control connection is dropped and the operation fails;
//  - every byte of a reply counts: a NUL byte is dropped from the reply text
//    (vsftpd sends one for a line feed inside a path name), its line still
//    ends at its line feed and the replies after it are kept.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/ftp/DatachannelCmd.h>
#include <tarntools/ftp/FTPFeatures.h>
#include <tarntools/ftp/FTPFileStatus.h>
#include <tarntools/ftp/Failure.h>
#include <tarntools/ftp/LogonInfo.h>
#include <tarntools/ftp/RateLimit.h>
#include <tarntools/ftp/Reply.h>
#include <tarntools/ftp/Representation.h>
#include <tarntools/ftp/TransferNotification.h>
#include <tarntools/sockets/BlockingSocket.h>
#include <tarntools/sockets/Deadline.h>
#include <tarntools/sockets/TlsSocket.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nsFTP {

namespace parts {
class ControlChannel;
class DataChannel;
class Transfer;
} // namespace parts

// Takes each record of a listing as it is parsed; false stops the listing.
typedef std::function<bool(const CFTPFileStatus& status)> TRecordSink;

// The client is built of three parts with one job each: the control channel
// (commands, the reply reader, TLS on the control connection), the data
// channel (passive and active connections, TLS on them, abort) and the
// transfer (REST, size checks, sinks and sources, progress, observers).
class TARNTOOLS_API CFTPClient
{
public:
    // The observer interface: an application watches everything the client
    // does. Observers are called synchronously, in the order of their
    // addresses; the client never deletes one.
    class TARNTOOLS_API CNotification
    {
    public:
        virtual ~CNotification();
        virtual void OnError(const std::string& strErrorMsg, const std::string& strFileName, unsigned long dwLineNr);
        virtual void OnDataReceiveBegin();
        virtual void OnDataReceiveEnd(long lTotalBytes);
        virtual void OnDataChunkReceived(const std::vector<char>& vBuffer, long lCount);
        virtual void OnDataChunkSent(const std::vector<char>& vBuffer, long lCount);
        virtual void OnDownloadStart(const std::string& strRemoteFile, const std::wstring& strLocalFile,
                                     long lRemoteSize);
        virtual void OnDownloadEnd(const std::string& strRemoteFile, const std::wstring& strLocalFile, long lRemoteSize,
                                   bool fCallerFlag);
        virtual void OnUploadStart(const std::wstring& strLocalFile, const std::string& strRemoteFile, long lLocalSize);
        virtual void OnUploadEnd(const std::wstring& strLocalFile, const std::string& strRemoteFile, long lLocalSize);
        // The command line without its line end; a PASS line as "PASS ****".
        virtual void OnCommandSent(const std::string& strCommand);
        virtual void OnReplyReceived(const CReply& Reply);
        // The control connection was secured: the version, cipher and server
        // certificate agreed on, and how the certificate was accepted (a logon
        // with verification turned off says so here).
        virtual void OnTlsState(const nsSocket::CTlsState& State);

        // Totals and file sizes in 64 bits on every system. The client raises
        // these in place of OnDataReceiveEnd, OnDownloadStart, OnDownloadEnd,
        // OnUploadStart and OnUploadEnd; by default each calls its long form
        // with the value cut to LONG_MAX when it is larger (on Windows, where
        // long has 32 bits, for anything of 2 GiB and more), so an observer of
        // the long forms is told "at least LONG_MAX bytes", never a wrapped or
        // negative number. An observer that overrides these hears the exact
        // value and is not called in the long forms (unless it calls them).
        virtual void OnDataReceiveEnd64(long long llTotalBytes);
        virtual void OnDownloadStart64(const std::string& strRemoteFile, const std::wstring& strLocalFile,
                                       long long llRemoteSize);
        virtual void OnDownloadEnd64(const std::string& strRemoteFile, const std::wstring& strLocalFile,
                                     long long llRemoteSize, bool fCallerFlag);
        virtual void OnUploadStart64(const std::wstring& strLocalFile, const std::string& strRemoteFile,
                                     long long llLocalSize);
        virtual void OnUploadEnd64(const std::wstring& strLocalFile, const std::string& strRemoteFile,
                                   long long llLocalSize);
    };

    typedef std::set<CNotification*> TObserverSet;

    // Takes ownership of the socket (a null socket is replaced by a default
    // one). The time-out bounds every wait; the buffer (at least 2 bytes) is
    // the receive buffer of the control connection; the response wait is a
    // pause after every read of the control connection.
    explicit CFTPClient(nsSocket::IBlockingSocket* apSocket = nsSocket::CreateDefaultBlockingSocketInstance(),
                        unsigned int uiTimeout = 10, unsigned int uiBufferSize = 2048, unsigned int uiResponseWait = 0);
    // Aborts a running transfer, logs out, and deletes the socket.
    virtual ~CFTPClient();
    CFTPClient(const CFTPClient&) = delete;
    CFTPClient& operator=(const CFTPClient&) = delete;

    // Connects (dropping an existing connection with Logout first) to the
    // first address of the host that answers (its IPv6 and IPv4 addresses in
    // the resolver's order), logs on by the sequence of the firewall type and
    // changes to "/". A logon with TLS (CLogonInfo::SetTls) wraps the control
    // socket in a CTlsSocket, secures the control connection before USER, then
    // sends PBSZ 0 and PROT P; a failed handshake or certificate check is an
    // OnError report with OpenSSL's reason and ends the logon. With the
    // extensions on, the logon ends by reading FEAT once (see SetUseExtensions).
    [[nodiscard]] bool Login(const CLogonInfo& loginInfo);
    // QUIT; on a reply closes the connection and returns its class, else -1
    // with the connection left open.
    int Logout();
    bool IsConnected() const;
    // Whether the control connection is secured by TLS now. False when not
    // connected, and after a tlsExplicitIfOffered logon whose AUTH TLS was
    // refused (the observers heard it as an OnError report).
    bool IsControlProtected() const;
    // Whether every data connection is secured now: the control connection
    // is, and the server accepted PBSZ 0 and PROT P. A data connection that
    // cannot then be secured fails its transfer; none goes in the clear.
    bool IsDataProtected() const;
    const CLogonInfo& LastLogonInfo() const { return m_LastLogonInfo; }

    void AttachObserver(CNotification* pObserver);
    void DetachObserver(CNotification* pObserver);

    bool IsTransferringData() const { return m_fTransferInProgress; }
    void SetResumeMode(bool fEnable) { m_fResumeIfPossible = fEnable; }

    // Why the last call that failed did so: the cause, the text the
    // observers heard (or the refusing reply), the server's whole last reply,
    // the system's error. A call that succeeds may leave it as it was.
    const Failure& LastFailure() const;
    // The deadline every wait of this client obeys: the connect, the TLS
    // handshake and close, every reply, data and listing. Set a limit for a
    // whole operation (SetLimit), or cancel from any thread (Cancel, or a
    // cancel check): a running transfer then ends with ABOR, its answer taken
    // within a short grace, and the call fails with FailureCause::Cancelled.
    // A cancellation stays until ResetCancel.
    nsSocket::CDeadline& Deadline() const;
    // The limit of bytes per second the data of this client's transfers
    // keeps (files, streams and listings alike), shared with whatever other
    // clients were given the same one; null (the default) for none. It stays
    // the caller's and must outlive the transfers.
    void SetRateLimit(CRateLimit* pLimit) { m_pRateLimit = pLimit; }
    CRateLimit* RateLimit() const { return m_pRateLimit; }

    // The extensions of newer servers, off by default, so that the command
    // sequence of a client that does not ask stays as it was. With them on, a
    // logon ends with FEAT, whose result the client keeps for the connection;
    // when UTF8 is offered it sends "OPTS UTF8 ON" and names cross the wire in
    // UTF-8 (converted from and to the narrow code page, which callers keep
    // using; with a UTF-8 code page the bytes pass unchanged). Passive
    // transfers use EPSV when offered, and PASV from the first refusal of EPSV
    // on (for the rest of the connection); active ones use EPRT when offered,
    // likewise falling back to PORT. Takes effect at the next logon.
    //
    // On an IPv6 connection EPSV and EPRT are always used, whatever this says:
    // PASV and PORT cannot name an IPv6 address.
    void SetUseExtensions(bool fEnable) { m_fUseExtensions = fEnable; }
    // What the server offered at the last logon; nothing when the extensions
    // were off, or FEAT failed.
    const CFTPFeatures& Features() const { return m_Features; }
    // The control connection's peer, of either family; empty when not connected.
    const nsSocket::CSockAddrStorage& ControlPeer() const;

    int ChangeWorkingDirectory(const std::string& strDirectory) const;
    int ChangeToParentDirectory() const;
    int MakeDirectory(const std::string& strDirectory) const;
    int RemoveDirectoryA(const std::string& strDirectory) const;
    int Delete(const std::string& strFile) const;
    // RNFR, and RNTO only after a 3xx reply to it.
    int Rename(const std::string& strOldName, const std::string& strNewName) const;
    int PrintWorkingDirectory() const;
    int System() const;
    int Noop() const;
    // "STAT" or "STAT <path>" when a path is given.
    int Status(const std::string& strPath) const;
    // "HELP" or "HELP <topic>" when a topic is given.
    int Help(const std::string& strTopic) const;
    int SiteParameters(const std::string& strCmd) const;
    int StructureMount(const std::string& strPath) const;
    // A 1xx reply is followed by one more reply, which must be 2xx for 0.
    int Reinitialize() const;
    // During a transfer only requests the abort and returns 0; otherwise sends ABOR.
    int Abort() const;
    // The address and port (host byte order) of the 227 reply; both are
    // written only when the reply parses.
    [[nodiscard]] int Passive(unsigned long& ulIpAddress, unsigned short& ushPort) const;
    // PORT with the dotted address and the port as six comma-separated numbers.
    int DataPort(const std::string& strHostIP, unsigned short ushPort) const;
    // EPSV; the port (host byte order) of the 229 reply "(|||port|)" (any
    // delimiter from "!" to "~" in place of "|"), written only when the reply
    // parses. A 2xx reply that does not parse gives -1.
    [[nodiscard]] int ExtendedPassive(unsigned short& ushPort) const;
    // EPRT "|1|address|port|" for IPv4, "|2|address|port|" for IPv6; -1
    // without sending for an address of neither family.
    int ExtendedDataPort(const nsSocket::CSockAddrStorage& address) const;
    // -1 without sending for a type number outside the four types.
    // A refused "TYPE A N" is tried again as "TYPE A", which means the same.
    int RepresentationType(const CRepresentation& repType, unsigned long dwSize = 0) const;
    // -1 without sending for a number outside the table.
    int FileStructure(const CStructure& crStructure) const;
    int TransferMode(const CTransferMode& crTransferMode) const;
    int Allocate(int iReserveBytes, const int* piMaxPageOrRecordSize = nullptr) const;
    // 0 for a 3xx reply, 1 for 4xx or 5xx, -1 otherwise.
    int Restart(unsigned long dwPosition) const;
    // The same with a position of 64 bits on every system (unsigned long has
    // 32 on Windows).
    int Restart64(unsigned long long ullPosition) const;
    // TYPE I, then SIZE; the size is the number after the code (0 when none).
    // The server's TYPE counts as unknown afterwards, so the next transfer
    // sends its TYPE whatever it is. In the long form a size beyond LONG_MAX
    // (2 GiB and more on Windows) reads as LONG_MAX, as strtol reads it there;
    // the long long form holds sizes up to 2^63 - 1 on every system.
    [[nodiscard]] int FileSize(const std::string& strPath, long& lSize) const;
    [[nodiscard]] int FileSize(const std::string& strPath, long long& llSize) const;
    // The 14 characters YYYYMMDDhhmmss of the MDTM reply; -1 without them.
    [[nodiscard]] int FileModificationTime(const std::string& strPath, std::string& strModificationTime) const;
    // As the text form; tm_year holds the full year and tm_mon the month 1 to 12.
    [[nodiscard]] int FileModificationTime(const std::string& strPath, tm& tmModificationTime) const;
    // As seconds since 1970 UTC (the MDTM time is UTC); -1 when the reply
    // holds no valid time, the value then left as it was.
    [[nodiscard]] int FileModificationTime(const std::string& strPath, std::int64_t& llUtcSeconds) const;
    // The same for many paths, the MDTM commands sent ahead of their replies
    // (a few dozen in flight, in few writes) instead of a round trip each:
    // one value a path, -1 where the server refused it or gave no valid time.
    // False when the connection failed (LastFailure); the values read before
    // stand, the others are -1.
    [[nodiscard]] bool FileModificationTimes(const std::vector<std::string>& vstrPaths,
                                             std::vector<std::int64_t>& vllUtcSeconds) const;
    // MFMT: sets the file's modification time, seconds since 1970 UTC, sent
    // as YYYYMMDDhhmmss. -1 without sending for a time before 1970 or past 9999.
    int SetModificationTime(const std::string& strPath, std::int64_t llUtcSeconds) const;
    // The file's hash by the first command the server offered at the logon,
    // in this order: HASH (the server's algorithm; "213 SHA-256 0-99 <hex>
    // <path>"), XSHA256, XSHA1, XMD5, XCRC (a reply whose first word after
    // the code is the hex digits). algorithm receives "SHA-256", "SHA-1",
    // "MD5" or "CRC32", hex the digits in lower case. -1 without sending when
    // none is offered, and for a reply that holds no hash of that algorithm.
    [[nodiscard]] int FileHash(const std::string& strPath, std::string& strAlgorithm, std::string& strHex) const;
    // Whether a local file holds the remote file's bytes by that hash: FileHash
    // asks the server, the library hashes the local file alike. 0 when they
    // agree, 1 when they differ, -1 when the server gave no hash (as FileHash)
    // or the local file could not be read. algorithm receives the one compared.
    [[nodiscard]] int CompareFileHash(const std::string& strRemoteFile, const std::wstring& strLocalFile,
                                      std::string& strAlgorithm) const;
    // MLST: the entry of the reply as a record (as ListMachineReadable makes
    // it, the name being the path the server states). -1 when a 2xx reply
    // holds no entry that parses; the record is then reset.
    [[nodiscard]] int FileStatus(const std::string& strPath, CFTPFileStatus& status) const;

    // ---- data transfers, listings and one-call transfers
    //
    // Transfers run over an active data connection (the client listens, sends
    // PORT, or EPRT, with the control connection's local address, and accepts
    // within the time-out only a connection from the control connection's
    // peer) or a passive one (PASV, or EPSV; the client connects to the control
    // connection's peer at the port of the 227 or 229 reply, whatever address
    // a 227 reply names). EPSV and EPRT: see SetUseExtensions. TYPE is
    // sent only when the representation differs from the one last set (and
    // always after FileSize). After a
    // failed or aborted transfer whose data command was accepted, the replies
    // that belong to it are read and dropped (each wait bounded by the
    // time-out), so that the next command gets its own reply.

    // RETR into the local file (appended to with resume mode on, from its
    // length by REST; else truncated). "download not complete" or "file size
    // missmatch" reach OnError when the local length differs from SIZE; in the
    // Image representation, when the server answered SIZE, a shorter or a
    // longer local file also makes the result false. A resume whose local file
    // is already longer than the size SIZE gave sends no REST, reports OnError
    // and returns false, the local file untouched.
    [[nodiscard]] bool DownloadFile(const std::string& strRemoteFile, const std::wstring& strLocalFile, CReply& Reply,
                                    bool fCallerFlag, const CRepresentation& repType = CRepresentation(CType::Image()),
                                    bool fPasv = false) const;
    // STOR (STOU when fStoreUnique); with resume mode on and a remote file of
    // size n > 0, APPE of the local file from byte n on. Resuming trusts the
    // remote file to be the start of the local one: nothing compares them, so
    // a different remote file of n bytes gets the local file's bytes from n on
    // appended. The local file must be a regular file (see CFile::Open);
    // otherwise OnError carries the system's message, nothing is sent and the
    // result is false.
    [[nodiscard]] bool UploadFile(const std::wstring& strLocalFile, const std::string& strRemoteFile, CReply& Reply,
                                  bool fStoreUnique = false,
                                  const CRepresentation& repType = CRepresentation(CType::Image()),
                                  bool fPasv = false) const;

    // RETR into the caller's sink, in 64 bits on every system: SIZE first;
    // with an offset, REST to it (whatever the resume mode), the sink then
    // taking the bytes from there on. In Image, with a size stated, the server
    // is held to it: a resume beyond it sends nothing (SizeMismatch), a byte
    // beyond it aborts the transfer and a short transfer fails (SizeMismatch),
    // and a resume that has every byte already transfers nothing. A sink that
    // fails aborts it (LocalFileError). LastTransfer tells what was moved.
    [[nodiscard]] bool Download(const std::string& strRemoteFile, CDataSink& sink, long long llOffset = 0,
                                bool fPasv = false,
                                const CRepresentation& repType = CRepresentation(CType::Image())) const;
    // As Download, for a file whose size the caller knows already (from a
    // listing): no SIZE is asked, nor the TYPE before it, and the server is
    // held to llSize (0 or more) as to a SIZE reply.
    [[nodiscard]] bool DownloadOfSize(const std::string& strRemoteFile, long long llSize, CDataSink& sink,
                                      long long llOffset = 0, bool fPasv = false,
                                      const CRepresentation& repType = CRepresentation(CType::Image())) const;
    // RETR of the bytes [llOffset, llOffset + llLength) into the caller's sink,
    // with REST to the offset (none for 0) and no SIZE: the caller knows the
    // file. The sink takes exactly llLength bytes. When the server goes on past
    // them, the transfer is stopped (the data connection closed, ABOR, and the
    // replies of both read), so that the session stays usable for the next
    // command; when the file ends with the range, the transfer ends as usual.
    // True once the sink has every byte of the range, even when the server
    // drops the control connection at the stop (IsConnected then says the
    // session is gone). A transfer that ends before the range does fails with
    // SizeMismatch, a sink that fails with LocalFileError. No OnDownloadStart
    // or OnDownloadEnd: a range is no whole file. LastTransfer tells the bytes
    // taken (remoteSize -1).
    [[nodiscard]] bool DownloadRange(const std::string& strRemoteFile, CDataSink& sink, long long llOffset,
                                     long long llLength, bool fPasv = false,
                                     const CRepresentation& repType = CRepresentation(CType::Image())) const;
    // STOR (STOU when fStoreUnique) from the caller's source; with an offset,
    // APPE: the server holds llOffset bytes already and the source gives the
    // bytes from there on. A source that fails aborts it (LocalFileError).
    [[nodiscard]] bool Upload(CDataSource& source, const std::string& strRemoteFile, long long llOffset = 0,
                              bool fStoreUnique = false, bool fPasv = false,
                              const CRepresentation& repType = CRepresentation(CType::Image())) const;
    // The same resumed by REST and STOR (for servers that offer REST STREAM)
    // instead of APPE: the server keeps the first llOffset bytes of the file
    // and the source gives the bytes from there on.
    [[nodiscard]] bool UploadRestarted(CDataSource& source, const std::string& strRemoteFile, long long llOffset,
                                       bool fPasv = false,
                                       const CRepresentation& repType = CRepresentation(CType::Image())) const;
    const CTransferCounts& LastTransfer() const;

    // LIST or NLST; true on success. Each element is strPath directly followed
    // by one line of the listing; a last line without CR LF is dropped. On
    // failure the vector is left untouched. Listing data are capped at
    // COutputStream::kMaxListingBytes: past the cap the transfer is aborted
    // (ABOR), OnError says why and the result is false. The memory of what
    // is kept is bounded too, at 4 times the bytes of the listing's lines
    // plus 64 MiB (the vector's capacity, each element's object and the heap
    // of its texts; for a record also the holder of its count),
    // so that a listing of many tiny names cannot take many times its size:
    // past the bound the transfer is aborted the same way, with
    // FailureCause::ProtocolError. This holds for every vector form below.
    [[nodiscard]] bool List(const std::string& strPath, std::vector<std::string>& vstrFileList,
                            bool fPasv = false) const;
    [[nodiscard]] bool NameList(const std::string& strPath, std::vector<std::string>& vstrFileList,
                                bool fPasv = false) const;
    // The same as records: List keeps the lines the parser accepts; NameList
    // makes one record per line (name = the line, path = strPath).
    [[nodiscard]] bool List(const std::string& strPath, TFTPFileStatusShPtrVec& vFileList, bool fPasv = false) const;
    [[nodiscard]] bool NameList(const std::string& strPath, TFTPFileStatusShPtrVec& vFileList,
                                bool fPasv = false) const;
    // The folder's records from MLSD when the server offered MLST at the
    // logon (exact sizes and UTC times to the second; the folder itself and
    // its parent as "." and ".." where the server lists them; lines that do
    // not parse are left out), else from LIST and its parser as List makes
    // them. Same cap and failure rules as List.
    [[nodiscard]] bool ListMachineReadable(const std::string& strPath, TFTPFileStatusShPtrVec& vFileList,
                                           bool fPasv = false) const;

    // The same listings streamed: each line (or record) goes to the sink as it
    // arrives, so that a caller can show entries as they come and memory stays
    // bounded by the longest line (16 MiB at most; a longer one aborts). The
    // lines are those the vector forms hold, without the path in front; the
    // records those they keep. No cap on the listing as a whole. A sink that
    // returns false aborts the listing (ABOR) and the result is false.
    [[nodiscard]] bool List(const std::string& strPath, const TLineSink& sink, bool fPasv = false) const;
    [[nodiscard]] bool NameList(const std::string& strPath, const TLineSink& sink, bool fPasv = false) const;
    [[nodiscard]] bool List(const std::string& strPath, const TRecordSink& sink, bool fPasv = false) const;
    [[nodiscard]] bool NameList(const std::string& strPath, const TRecordSink& sink, bool fPasv = false) const;
    [[nodiscard]] bool ListMachineReadable(const std::string& strPath, const TRecordSink& sink,
                                           bool fPasv = false) const;

    // One-call transfers with an anonymous logon (see FTPOneCall.h for the
    // password and port settings), TYPE I, active mode. error: 0 done, 1 not
    // done, 2 local folder not made (FtpGet); the message says what happened.
    //
    // FtpPut uploads with the client's resume mode (on by default): when the
    // remote file exists with n > 0 bytes, only the local file's bytes from n
    // on are appended to it, whatever the remote file holds. A remote "AAAAAA"
    // and a local "BBBBBBBBBB" give "AAAAAABBBB", reported as success; switch
    // resume mode off to replace the remote file. A local file that is not a
    // regular file is refused before logging on: error 1, the system's message
    // at the end of the text.
    void FtpPut(const char* host, const wchar_t* localFile, const char* remoteFile, std::string& message, int& error,
                CNotification* pObserver);
    // Downloads into localFolder (made current, created when missing; the
    // process's current directory stays there). A relative folder is taken
    // from the current directory at the call (it must exist); the message
    // names the file by its absolute name, written with the system's separators
    // (backslashes on Windows) as it goes to the file system. Windows names that
    // differ in case only are one local file. A null or empty folder is refused
    // before logging on: error 1, "Can't create folder ''", nothing changed.
    // The remote name is looked up in the folder's listing: an exact match
    // wins over one that differs in case only.
    void FtpGet(const char* host, const wchar_t* remoteFile, const char* localFolder, std::string& message, int& error,
                CNotification* pObserver, bool fCallerFlag);

protected:
    TObserverSet& GetObservers() { return m_setObservers; }

    bool ExecuteDatachannelCommand(const CDatachannelCmd& crDatachannelCmd, const std::string& strPath,
                                   const CRepresentation& representation, bool fPasv, unsigned long dwByteOffset,
                                   ITransferNotification* pObserver, CReply& Reply) const;
    // The same with a restart position of 64 bits on every system.
    bool ExecuteDatachannelCommand64(const CDatachannelCmd& crDatachannelCmd, const std::string& strPath,
                                     const CRepresentation& representation, bool fPasv,
                                     unsigned long long ullByteOffset, ITransferNotification* pObserver,
                                     CReply& Reply) const;

private:
    int SimpleErrorCheck(const CReply& Reply) const;
    // SimpleErrorCheck, a refusal recorded as the failure.
    int Refusal(const CReply& Reply) const;
    // The time of an MDTM reply, as FileModificationTime gives it.
    int ModificationTimeOf(const CReply& reply, std::int64_t& llUtcSeconds) const;
    // Sends one command and returns the class of its one reply; a refusal is
    // recorded as the failure.
    int SimpleCommand(const std::string& strCommand) const;
    // The steps of the firewall type's logon sequence, from its first one.
    bool RunLogonSequence(int iFirewallType, const CLogonInfo& loginInfo, const std::string& strRemoteHost);
    // FEAT, and OPTS UTF8 ON when UTF8 is offered.
    void ReadFeatures();

    std::atomic<bool> m_fTransferInProgress{false};
    mutable std::atomic<bool> m_fAbortRequested{false};
    bool m_fResumeIfPossible = true;
    TObserverSet m_setObservers;
    CLogonInfo m_LastLogonInfo;
    bool m_fUseExtensions = false;
    CFTPFeatures m_Features;
    CRateLimit* m_pRateLimit = nullptr;

    std::unique_ptr<parts::ControlChannel> m_pControl;
    std::unique_ptr<parts::DataChannel> m_pData;
    std::unique_ptr<parts::Transfer> m_pTransfer;
};

} // namespace nsFTP
