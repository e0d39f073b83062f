// The FTP client's transfers: the data command with its TYPE and REST, the
// chunk pump with its observer calls, abort and deadline, size checks, and
// the sinks and sources of files, of the caller's streams and of listings.
#pragma once

#include <tarntools/ftp/FTPClient.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace nsFTP::parts {

class ControlChannel;
class DataChannel;

class Transfer
{
public:
    // The flags are the client's: Abort and IsTransferringData read them from
    // any thread while a transfer runs.
    Transfer(const CFTPClient& client, ControlChannel& control, DataChannel& data,
             std::atomic<bool>& fTransferInProgress, std::atomic<bool>& fAbortRequested, const bool& fResume);
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // The data command: TYPE when the representation differs from the one
    // last set, the data connection with REST at ullRestartAt (0: none), the
    // bytes between the connection and the sink or source, the final reply.
    bool Execute(const CDatachannelCmd& command, const std::string& strPath, const CRepresentation& representation,
                 bool fPasv, unsigned long long ullRestartAt, ITransferNotification* pObserver, CReply& reply);
    // REST at the offset when the resume flag allows it for the command.
    unsigned long long RestartFor(const CDatachannelCmd& command, unsigned long long ullOffset) const;

    bool DownloadFile(const std::string& strRemoteFile, const std::wstring& strLocalFile, CReply& reply,
                      bool fCallerFlag, const CRepresentation& representation, bool fPasv);
    bool UploadFile(const std::wstring& strLocalFile, const std::string& strRemoteFile, CReply& reply,
                    bool fStoreUnique, const CRepresentation& representation, bool fPasv);

    // llKnownSize -1: the size is asked by SIZE.
    bool Download(const std::string& strRemoteFile, long long llKnownSize, CDataSink& sink, long long llOffset,
                  bool fPasv, const CRepresentation& representation);
    bool DownloadRange(const std::string& strRemoteFile, CDataSink& sink, long long llOffset, long long llLength,
                       bool fPasv, const CRepresentation& representation);
    // With an offset: APPE, or with fRestart REST to it and STOR.
    bool Upload(CDataSource& source, const std::string& strRemoteFile, long long llOffset, bool fStoreUnique,
                bool fPasv, const CRepresentation& representation, bool fRestart = false);
    const CTransferCounts& LastCounts() const { return m_Counts; }

    // A sink or source of the library's own has failed: the transfer stops
    // before the next read (an abort from an observer gets one more read).
    void StopFromFeed();

    // A listing line: its bytes, valid during the call; false stops the listing.
    using TLineView = std::function<bool(const char* pchLine, std::size_t nLength)>;

    // The lines of a listing command, each handed to the sink as it arrives
    // (in the narrow code page, without its CR LF; a last line without CR LF
    // is dropped), straight from the received data where no name needs
    // converting. With nMaxBytes, a listing longer than that is aborted with
    // strTooLong reported.
    bool Lines(const CDatachannelCmd& command, const std::string& strPath, const TLineView& sink, bool fPasv,
               std::size_t nMaxBytes, const char* pchTooLong);

private:
    enum class Pumped { done, failed, aborted };
    Pumped Receive(ITransferNotification* pObserver, nsSocket::IBlockingSocket& data);
    Pumped Send(ITransferNotification* pObserver, nsSocket::IBlockingSocket& data);
    // A socket failure of the pump: a cancellation becomes an abort (ABOR,
    // within a grace), anything else a failure.
    Pumped Stopped(nsSocket::CBlockingSocketException& e, nsSocket::IBlockingSocket& data);
    // The pump stopped on request: the data connection closes, ABOR follows.
    Pumped Aborted(nsSocket::IBlockingSocket& data);
    // Throws when the deadline forbids another chunk.
    void CheckDeadline() const;
    // Ends the sink of a download: false when it cannot take its last bytes,
    // recorded as a local file error unless the transfer had failed first.
    bool FinishSink(CDataSink& sink, bool fTransferred);
    // The bytes one read or write moves: the buffer's, or less under the
    // client's rate limit.
    std::size_t ChunkBytes(std::size_t bufferBytes) const;
    // Waits for the client's rate limit to let bytes go; throws as
    // CheckDeadline when the deadline ends the wait.
    void Limit(std::size_t bytes) const;
    // After the SIZE a transfer asks first.
    void ForgetSizeRefusal();

    const CFTPClient& m_client;
    ControlChannel& m_control;
    DataChannel& m_data;
    std::atomic<bool>& m_fTransferInProgress;
    std::atomic<bool>& m_fAbortRequested;
    const bool& m_fResume;
    bool m_fFeedStopped = false;
    CTransferCounts m_Counts;
};

} // namespace nsFTP::parts
