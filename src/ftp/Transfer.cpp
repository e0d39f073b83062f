// Transfers: the data command, the chunk pump, abort and deadline, size
// checks, and the sinks and sources of files, streams and listings.
#include "ftp/Transfer.h"

#include "ftp/ControlChannel.h"
#include "ftp/DataChannel.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

namespace nsFTP::parts {
namespace {

using nsSocket::CBlockingSocketException;
using nsSocket::IBlockingSocket;

// How long the answer to an ABOR may take after a cancellation.
constexpr long long kAbortGraceMilliseconds = 900;
// A listing line longer than this is no line of a listing.
constexpr std::size_t kMaxListingLineBytes = std::size_t(16) << 20;

// Where eol first stands in text from position from on, else npos: as
// text.find(eol, from), but with no library call for each candidate, which a
// listing of short lines pays once a line.
std::size_t findLineEnd(std::string_view text, const std::string& eol, std::size_t from)
{
    if (eol.empty() || from >= text.size())
        return text.find(eol, from);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin + from;; ++p) {
        p = static_cast<const char*>(std::memchr(p, eol[0], static_cast<std::size_t>(end - p)));
        if (p == nullptr || static_cast<std::size_t>(end - p) < eol.size())
            return std::string::npos;
        std::size_t same = 1;
        while (same < eol.size() && p[same] == eol[same])
            ++same;
        if (same == eol.size())
            return static_cast<std::size_t>(p - begin);
    }
}

const char* const kDownloadNotComplete = "download not complete";
const char* const kFileSizeMismatch = "file size missmatch";
const char* const kLocalFileLonger = "local file is longer than the remote file: nothing to resume";
const char* const kReceiveTimeout = "Receive timeout";
const char* const kLineTooLong = "Listing line exceeds 16 MiB; transfer aborted.";
const char* const kCannotWrite = "cannot write the downloaded data: ";
const char* const kCannotRead = "cannot read the data to upload: ";

const char* const kModeAppend = "ab";
const char* const kModeWrite = "wb";
const char* const kModeRead = "rb";

// Command lines of the data commands, by CDatachannelCmd value: alone, and the
// word to put in front of a path.
struct DataCommandWords {
    const char* alone;
    const char* withPath;
};
const DataCommandWords kDataCommands[] = {
    {"LIST", "LIST "}, {"NLST", "NLST "},  {"RETR ", "RETR "}, {"STOR ", "STOR "},
    {"STOU", "STOU "}, {"APPE ", "APPE "}, {"MLSD", "MLSD "},
};

bool receives(const CDatachannelCmd& cmd)
{
    return cmd == CDatachannelCmd::cmdLIST || cmd == CDatachannelCmd::cmdNLST || cmd == CDatachannelCmd::cmdRETR ||
           cmd == CDatachannelCmd::cmdMLSD;
}

bool sends(const CDatachannelCmd& cmd)
{
    return cmd == CDatachannelCmd::cmdSTOR || cmd == CDatachannelCmd::cmdSTOU || cmd == CDatachannelCmd::cmdAPPE;
}

// Image is "TYPE I" whatever its format.
bool sameOnTheWire(const CRepresentation& a, const CRepresentation& b)
{
    return a == b || (a.Type() == CType::tyImage && b.Type() == CType::tyImage);
}

std::string commandLine(const CDatachannelCmd& command, const std::string& strPath)
{
    const int value = static_cast<int>(command.AsEnum());
    if (value < 0 || value >= static_cast<int>(sizeof kDataCommands / sizeof kDataCommands[0]))
        return std::string();
    const DataCommandWords& words = kDataCommands[value];
    return strPath.empty() ? std::string(words.alone) : words.withPath + strPath;
}

// The observers of the moment, copied into storage that is reused from chunk to
// chunk: an observer may detach itself while it is being called.
template <class Set>
const std::vector<typename Set::value_type>& snapshot(const Set& observers,
                                                      std::vector<typename Set::value_type>& storage)
{
    storage.assign(observers.begin(), observers.end());
    return storage;
}

std::string bytesText(long long n)
{
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// The download's bytes into the caller's sink, held to the size the server
// stated: a byte beyond it, or a sink that fails, stops the transfer.
class SinkFeed : public ITransferNotification
{
public:
    SinkFeed(CDataSink& sink, ControlChannel& control, Transfer& transfer, long long llExpected, long long llOffset)
        : m_sink(sink), m_control(control), m_transfer(transfer), m_llExpected(llExpected), m_llOffset(llOffset)
    {}

    void OnDataReceived(const std::vector<char>& vBuffer, long lCount) override
    {
        if (m_fStopped || lCount <= 0)
            return;
        if (m_llExpected >= 0 && m_llOffset + m_llWritten + lCount > m_llExpected) {
            Stop(FailureCause::SizeMismatch,
                 "the server sent more than the " + bytesText(m_llExpected) + " its SIZE reply announced", 0);
            return;
        }
        errno = 0;
        if (!m_sink.Write(vBuffer.data(), static_cast<std::size_t>(lCount))) {
            const int error = errno;
            Stop(FailureCause::LocalFileError, kCannotWrite + tarntools::platform::lastErrorMessage(), error);
            return;
        }
        m_llWritten += lCount;
    }
    void OnDataToSend(std::vector<char>&, unsigned long long& ullCount) override { ullCount = 0; }

    long long Written() const { return m_llWritten; }
    bool Stopped() const { return m_fStopped; }

private:
    void Stop(FailureCause cause, const std::string& text, int error)
    {
        m_fStopped = true;
        m_control.Fail(cause, text, __LINE__, error);
        m_transfer.StopFromFeed();
    }

    CDataSink& m_sink;
    ControlChannel& m_control;
    Transfer& m_transfer;
    const long long m_llExpected;
    const long long m_llOffset;
    long long m_llWritten = 0;
    bool m_fStopped = false;
};

// The bytes of a range into the caller's sink: exactly its length. A byte past
// the range stops the transfer, the range then being complete; a server that
// ends the file with the range ends the transfer itself.
class RangeFeed : public ITransferNotification
{
public:
    RangeFeed(CDataSink& sink, ControlChannel& control, Transfer& transfer, long long llLength)
        : m_sink(sink), m_control(control), m_transfer(transfer), m_llLength(llLength)
    {}

    void OnDataReceived(const std::vector<char>& vBuffer, long lCount) override
    {
        if (m_fStopped || lCount <= 0)
            return;
        const long long wanted = std::min<long long>(lCount, m_llLength - m_llWritten);
        errno = 0;
        if (wanted > 0 && !m_sink.Write(vBuffer.data(), static_cast<std::size_t>(wanted))) {
            const int error = errno;
            m_fStopped = true;
            m_control.Fail(FailureCause::LocalFileError, kCannotWrite + tarntools::platform::lastErrorMessage(),
                           __LINE__, error);
            m_transfer.StopFromFeed();
            return;
        }
        m_llWritten += wanted;
        if (wanted < lCount) {
            m_fStopped = true;
            m_transfer.StopFromFeed();
        }
    }
    void OnDataToSend(std::vector<char>&, unsigned long long& ullCount) override { ullCount = 0; }

    long long Written() const { return m_llWritten; }
    bool Complete() const { return m_llWritten == m_llLength; }

private:
    CDataSink& m_sink;
    ControlChannel& m_control;
    Transfer& m_transfer;
    const long long m_llLength;
    long long m_llWritten = 0;
    bool m_fStopped = false;
};

// The upload's bytes from the caller's source; a source that fails stops it.
class SourceFeed : public ITransferNotification
{
public:
    SourceFeed(CDataSource& source, ControlChannel& control, Transfer& transfer)
        : m_source(source), m_control(control), m_transfer(transfer)
    {}

    void OnDataReceived(const std::vector<char>&, long) override {}
    void OnDataToSend(std::vector<char>& vBuffer, unsigned long long& ullCount) override
    {
        ullCount = 0;
        if (m_fStopped)
            return;
        errno = 0;
        const long long n = m_source.Read(vBuffer.data(), vBuffer.size());
        if (n < 0) {
            const int error = errno;
            m_fStopped = true;
            m_control.Fail(FailureCause::LocalFileError, kCannotRead + tarntools::platform::lastErrorMessage(),
                           __LINE__, error);
            m_transfer.StopFromFeed();
            return;
        }
        ullCount = static_cast<unsigned long long>(std::min<long long>(n, static_cast<long long>(vBuffer.size())));
        m_llRead += static_cast<long long>(ullCount);
    }

    long long Read() const { return m_llRead; }
    bool Stopped() const { return m_fStopped; }

private:
    CDataSource& m_source;
    ControlChannel& m_control;
    Transfer& m_transfer;
    long long m_llRead = 0;
    bool m_fStopped = false;
};

// A file's bytes, whose write failures (a full disk) stop the download.
class FileFeed : public ITransferNotification
{
public:
    FileFeed(CFile& file, ControlChannel& control, Transfer& transfer)
        : m_file(file), m_control(control), m_transfer(transfer)
    {}

    void OnDataReceived(const std::vector<char>& vBuffer, long lCount) override
    {
        if (m_fStopped)
            return;
        m_file.OnDataReceived(vBuffer, lCount);
        if (m_file.WriteError() != 0) {
            m_fStopped = true;
            m_control.Fail(FailureCause::LocalFileError, tarntools::platform::lastErrorMessage(), __LINE__,
                           m_file.WriteError());
            m_transfer.StopFromFeed();
        }
    }
    void OnDataToSend(std::vector<char>& vBuffer, unsigned long long& ullCount) override
    {
        m_file.OnDataToSend(vBuffer, ullCount);
    }

private:
    CFile& m_file;
    ControlChannel& m_control;
    Transfer& m_transfer;
    bool m_fStopped = false;
};

// Cuts the received text into lines at CR LF and hands each on as it is
// complete, from the received chunk itself where no name needs converting;
// only the unfinished line is held.
class LineFeed : public ITransferNotification
{
public:
    LineFeed(const Transfer::TLineView& sink, ControlChannel& control, Transfer& transfer, std::size_t nMaxBytes,
             const char* pchTooLong)
        : m_sink(sink),
          m_control(control),
          m_transfer(transfer),
          m_nMaxBytes(nMaxBytes),
          m_pchTooLong(pchTooLong),
          m_fConvert(control.ConvertsNames())
    {}

    void OnDataReceived(const std::vector<char>& vBuffer, long lCount) override
    {
        if (m_fStopped || lCount <= 0)
            return;
        const std::size_t count = std::min(static_cast<std::size_t>(lCount), vBuffer.size());
        if (count > m_nMaxBytes - m_nReceived) {
            Stop(FailureCause::ProtocolError, m_pchTooLong);
            return;
        }
        m_nReceived += count;
        const std::string& eol = m_control.EndOfLine();
        const std::string_view chunk(vBuffer.data(), count);
        std::size_t start = 0;
        if (!m_strLine.empty()) {
            // The held line ends at the chunk's first line end, or at one that
            // begins in the held text's last bytes; the held text takes the
            // chunk up to there.
            const std::size_t held = m_strLine.size();
            const std::size_t first = chunk.find(eol);
            m_strLine.append(chunk.data(), first == std::string_view::npos ? count : first + eol.size());
            const std::size_t end = m_strLine.find(eol, held >= eol.size() ? held - (eol.size() - 1) : 0);
            if (end == std::string::npos) {
                if (m_strLine.size() > kMaxListingLineBytes)
                    Stop(FailureCause::ProtocolError, kLineTooLong);
                return;
            }
            if (!HandOn(m_strLine.data(), end))
                return;
            start = end + eol.size() - held;
            m_strLine.clear();
        }
        for (std::size_t end; (end = findLineEnd(chunk, eol, start)) != std::string_view::npos;
             start = end + eol.size()) {
            if (!HandOn(chunk.data() + start, end - start))
                return;
        }
        m_strLine.assign(chunk.data() + start, count - start);
        if (m_strLine.size() > kMaxListingLineBytes)
            Stop(FailureCause::ProtocolError, kLineTooLong);
    }
    void OnDataToSend(std::vector<char>&, unsigned long long&) override {}

    bool Stopped() const { return m_fStopped; }

private:
    // The line to the sink, converted first where names need it; false when
    // the sink stopped the listing.
    bool HandOn(const char* pchLine, std::size_t nLength)
    {
        if (m_fConvert) {
            m_control.FromWire(pchLine, nLength, m_strText);
            pchLine = m_strText.data();
            nLength = m_strText.size();
        }
        if (m_sink(pchLine, nLength))
            return true;
        Stop(FailureCause::Cancelled, nullptr);
        return false;
    }

    void Stop(FailureCause cause, const char* text)
    {
        m_fStopped = true;
        m_strLine.clear();
        m_control.Fail(cause, text != nullptr ? text : "", __LINE__);
        m_transfer.StopFromFeed();
    }

    const Transfer::TLineView& m_sink;
    ControlChannel& m_control;
    Transfer& m_transfer;
    const std::size_t m_nMaxBytes;
    const char* const m_pchTooLong;
    const bool m_fConvert;
    std::string m_strLine;
    // A converted line, its room reused from line to line.
    std::string m_strText;
    std::size_t m_nReceived = 0;
    bool m_fStopped = false;
};

} // namespace

Transfer::Transfer(const CFTPClient& client, ControlChannel& control, DataChannel& data,
                   std::atomic<bool>& fTransferInProgress, std::atomic<bool>& fAbortRequested, const bool& fResume)
    : m_client(client),
      m_control(control),
      m_data(data),
      m_fTransferInProgress(fTransferInProgress),
      m_fAbortRequested(fAbortRequested),
      m_fResume(fResume)
{}

void Transfer::ForgetSizeRefusal()
{
    // A refused SIZE is no failure of the transfer; a lost connection is, and
    // the transfer then fails with its cause.
    if (m_control.IsConnected())
        m_control.ClearFailure();
}

void Transfer::StopFromFeed()
{
    m_fFeedStopped = true;
    m_client.Abort();
}

unsigned long long Transfer::RestartFor(const CDatachannelCmd& command, unsigned long long ullOffset) const
{
    const bool restartable = command == CDatachannelCmd::cmdRETR || command == CDatachannelCmd::cmdSTOR ||
                             command == CDatachannelCmd::cmdAPPE;
    return m_fResume && restartable ? ullOffset : 0;
}

// ------------------------------------------------------------ the transfer

bool Transfer::Execute(const CDatachannelCmd& command, const std::string& strPath,
                       const CRepresentation& representation, bool fPasv, unsigned long long ullRestartAt,
                       ITransferNotification* pObserver, CReply& reply)
{
    if (m_fTransferInProgress)
        return false;
    if (!m_control.IsConnected()) {
        m_control.FailUnlessFailed(FailureCause::ConnectionClosed, __LINE__);
        return false;
    }
    // No remembered representation: the server's TYPE is unknown (a refused
    // TYPE I of FileSize), so it is set whatever the transfer needs.
    const CRepresentation* current = m_control.Representation();
    if (current == nullptr || !sameOnTheWire(representation, *current)) {
        if (m_client.RepresentationType(representation, 0) != 0)
            return false;
        // The command may have dropped the connection after all.
        if (!m_control.IsConnected())
            return false;
        m_control.RememberRepresentation(representation);
    }

    m_fFeedStopped = false;
    SocketGuard data(m_control.Socket().CreateInstance());
    bool accepted = false;
    if (!m_data.Open(*data.socket, commandLine(command, strPath), fPasv, ullRestartAt, reply, accepted)) {
        data.socket->Cleanup();
        if (accepted)
            m_control.DropReplies(1);
        return false;
    }

    const Pumped pumped = receives(command) ? Receive(pObserver, *data.socket)
                          : sends(command)  ? Send(pObserver, *data.socket)
                                            : Pumped::failed;
    closeQuietly(*data.socket);
    if (pumped != Pumped::done) {
        // The transfer's final reply is owed, and after an abort also the
        // second of ABOR's two replies (Abort has read the first).
        m_control.DropReplies(1);
        m_control.Deadline().EndGrace();
        return false;
    }
    if (!m_control.Response(reply))
        return false;
    if (reply.Code()[0] != '2') {
        m_control.Refused(FailureCause::RemoteFileRefused);
        return false;
    }
    return true;
}

void Transfer::CheckDeadline() const
{
    const nsSocket::CDeadline& deadline = m_control.Deadline();
    if (deadline.IsCancelled() || (deadline.HasLimit() && deadline.HasExpired()))
        deadline.ThrowIfStopped(kReceiveTimeout);
}

std::size_t Transfer::ChunkBytes(std::size_t bufferBytes) const
{
    const CRateLimit* limit = m_client.RateLimit();
    return limit == nullptr ? bufferBytes : std::min(bufferBytes, limit->ChunkBytes());
}

void Transfer::Limit(std::size_t bytes) const
{
    CRateLimit* limit = m_client.RateLimit();
    if (limit != nullptr && !limit->Take(bytes, m_control.Deadline()))
        m_control.Deadline().ThrowIfStopped(kReceiveTimeout);
}

Transfer::Pumped Transfer::Aborted(IBlockingSocket& data)
{
    // What stopped the transfer (a sink, a size check) is the failure; a
    // request from outside is a cancellation.
    if (m_control.LastFailure().cause == FailureCause::None)
        m_control.Fail(FailureCause::Cancelled, std::string(), __LINE__);
    const Failure stopped = m_control.LastFailure();
    m_data.Abort(data);
    m_control.SetFailure(stopped);
    return Pumped::aborted;
}

Transfer::Pumped Transfer::Stopped(CBlockingSocketException& e, IBlockingSocket& data)
{
    m_fTransferInProgress = false;
    if (e.Kind() == CBlockingSocketException::kCancelled) {
        // The server hears of it: ABOR, and its answer within a grace.
        m_control.Fail(FailureCause::Cancelled, std::string(), __LINE__);
        m_control.Deadline().BeginGrace(kAbortGraceMilliseconds);
        return Aborted(data);
    }
    m_control.Fail(e, __LINE__);
    data.Cleanup();
    return Pumped::failed;
}

Transfer::Pumped Transfer::Receive(ITransferNotification* pObserver, IBlockingSocket& data)
{
    std::vector<char>& buffer = m_control.Buffer();
    const int timeout = m_control.TimeoutSeconds();
    const int chunk = static_cast<int>(std::min<std::size_t>(ChunkBytes(buffer.size()), INT_MAX));
    const CFTPClient::TObserverSet& set = m_control.Observers();
    try {
        m_fTransferInProgress = true;
        std::vector<CFTPClient::CNotification*> observers;
        for (CFTPClient::CNotification* observer : snapshot(set, observers))
            observer->OnDataReceiveBegin();

        CheckDeadline();
        long count = data.Receive(buffer.data(), chunk, timeout);
        long long total = count;
        while (!m_fAbortRequested && count > 0) {
            for (CFTPClient::CNotification* observer : snapshot(set, observers))
                observer->OnDataChunkReceived(buffer, count);
            if (pObserver)
                pObserver->OnDataReceived(buffer, count);
            if (m_fFeedStopped)
                break;
            Limit(static_cast<std::size_t>(count));
            CheckDeadline();
            count = data.Receive(buffer.data(), chunk, timeout);
            total += count;
        }

        for (CFTPClient::CNotification* observer : snapshot(set, observers))
            observer->OnDataReceiveEnd64(total);
        m_fTransferInProgress = false;
    } catch (CBlockingSocketException& e) {
        return Stopped(e, data);
    }
    return m_fAbortRequested ? Aborted(data) : Pumped::done;
}

Transfer::Pumped Transfer::Send(ITransferNotification* pObserver, IBlockingSocket& data)
{
    std::vector<char>& buffer = m_control.Buffer();
    const int timeout = m_control.TimeoutSeconds();
    const CFTPClient::TObserverSet& set = m_control.Observers();
    try {
        m_fTransferInProgress = true;
        std::vector<CFTPClient::CNotification*> observers;
        unsigned long long count = 0;
        if (pObserver)
            pObserver->OnDataToSend(buffer, count);
        const std::size_t piece = ChunkBytes(buffer.size());
        while (!m_fAbortRequested && count != 0) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<unsigned long long>(std::min<unsigned long long>(count, buffer.size()), INT_MAX));
            // Under a rate limit the chunk goes in pieces, each waited for.
            int written = 0;
            for (std::size_t at = 0; at < n;) {
                CheckDeadline();
                const std::size_t size = std::min(piece, n - at);
                Limit(size);
                written += data.Write(buffer.data() + at, static_cast<int>(size), timeout);
                at += size;
            }
            for (CFTPClient::CNotification* observer : snapshot(set, observers))
                observer->OnDataChunkSent(buffer, written);
            count = 0;
            pObserver->OnDataToSend(buffer, count);
        }
        m_fTransferInProgress = false;
    } catch (CBlockingSocketException& e) {
        return Stopped(e, data);
    }
    return m_fAbortRequested ? Aborted(data) : Pumped::done;
}

// ------------------------------------------------------------ files

bool Transfer::DownloadFile(const std::string& strRemoteFile, const std::wstring& strLocalFile, CReply& reply,
                            bool fCallerFlag, const CRepresentation& representation, bool fPasv)
{
    m_control.ClearFailure();
    CFile file;
    if (!file.Open(strLocalFile, m_fResume ? kModeAppend : kModeWrite)) {
        const int error = errno;
        m_control.Fail(FailureCause::LocalFileError, tarntools::platform::lastErrorMessage(), __LINE__, error);
        return false;
    }
    file.Seek64(0, SEEK_END);
    long long llRemoteFileSize = 0;
    const bool sizeKnown = m_client.FileSize(strRemoteFile, llRemoteFileSize) == 0;
    const long long llStartPosition = file.Tell64();
    // A local file longer than the remote one is no part of it: a REST beyond
    // the end would leave the wrong bytes in place.
    if (sizeKnown && llStartPosition > llRemoteFileSize) {
        m_control.Fail(FailureCause::SizeMismatch, kLocalFileLonger, __LINE__);
        return false;
    }
    ForgetSizeRefusal();

    for (CFTPClient::CNotification* observer : m_control.ObserversNow())
        observer->OnDownloadStart64(strRemoteFile, strLocalFile, llRemoteFileSize);

    const unsigned long long start = static_cast<unsigned long long>(std::max(llStartPosition, 0LL));
    FileFeed feed(file, m_control, *this);
    bool result = Execute(CDatachannelCmd::RETR(), strRemoteFile, representation, fPasv,
                          RestartFor(CDatachannelCmd::RETR(), start), &feed, reply);
    // The last bytes reach the disk only now: a full disk shows here.
    file.Flush();
    const long long llLocalFileSize = file.Length64();
    const int writeError = file.WriteError();
    errno = 0;
    const bool closed = file.Close();
    const int closeError = errno;

    for (CFTPClient::CNotification* observer : m_control.ObserversNow())
        observer->OnDownloadEnd64(strRemoteFile, strLocalFile, llRemoteFileSize, fCallerFlag);

    // A write that failed before the transfer ended is recorded already; one
    // at the flush or the close is not.
    const int localError = writeError != 0 ? writeError : closed ? 0 : closeError != 0 ? closeError : EIO;
    if (localError != 0) {
        if (m_control.LastFailure().cause != FailureCause::LocalFileError) {
            errno = localError;
            m_control.Fail(FailureCause::LocalFileError, tarntools::platform::lastErrorMessage(), __LINE__, localError);
        }
        return false;
    }
    // In Image the sizes must agree when the server stated one: a short or an
    // overlong file is no download.
    const bool exact = representation.Type() == CType::tyImage && sizeKnown;
    const Failure transferFailure = m_control.LastFailure();
    if (llLocalFileSize < llRemoteFileSize) {
        m_control.Fail(FailureCause::SizeMismatch, kDownloadNotComplete, __LINE__);
        if (exact && result)
            return false;
    } else if (llLocalFileSize > llRemoteFileSize) {
        m_control.Fail(FailureCause::SizeMismatch, kFileSizeMismatch, __LINE__);
        if (exact && result)
            return false;
    }
    // The transfer's own failure (the server's 550) is what the caller hears.
    if (!result && transferFailure.cause != FailureCause::None)
        m_control.SetFailure(transferFailure);
    return result;
}

bool Transfer::UploadFile(const std::wstring& strLocalFile, const std::string& strRemoteFile, CReply& reply,
                          bool fStoreUnique, const CRepresentation& representation, bool fPasv)
{
    m_control.ClearFailure();
    CFile file;
    if (!file.Open(strLocalFile, kModeRead)) {
        const int error = errno;
        m_control.Fail(FailureCause::LocalFileError, tarntools::platform::lastErrorMessage(), __LINE__, error);
        return false;
    }
    long long llRemoteFileSize = 0;
    // The number of the reply counts whatever its class (a refusal gives 0).
    if (m_fResume)
        static_cast<void>(m_client.FileSize(strRemoteFile, llRemoteFileSize));
    ForgetSizeRefusal();

    const CDatachannelCmd command = llRemoteFileSize > 0 ? CDatachannelCmd::APPE()
                                    : fStoreUnique       ? CDatachannelCmd::STOU()
                                                         : CDatachannelCmd::STOR();
    const long long llLocalFileSize = file.Length64();
    file.Seek64(std::max(llRemoteFileSize, 0LL), SEEK_SET);

    for (CFTPClient::CNotification* observer : m_control.ObserversNow())
        observer->OnUploadStart64(strLocalFile, strRemoteFile, llLocalFileSize);

    const bool result = Execute(command, strRemoteFile, representation, fPasv, 0, &file, reply);

    for (CFTPClient::CNotification* observer : m_control.ObserversNow())
        observer->OnUploadEnd64(strLocalFile, strRemoteFile, llLocalFileSize);
    file.Close();
    return result;
}

// ------------------------------------------------- the caller's streams

bool Transfer::Download(const std::string& strRemoteFile, long long llKnownSize, CDataSink& sink, long long llOffset,
                        bool fPasv, const CRepresentation& representation)
{
    m_control.ClearFailure();
    m_Counts = CTransferCounts();
    m_Counts.offset = std::max(llOffset, 0LL);
    long long size = llKnownSize;
    if (llKnownSize < 0) {
        if (m_client.FileSize(strRemoteFile, size) != 0)
            size = -1;
        ForgetSizeRefusal();
    }
    const bool sizeKnown = size >= 0;
    m_Counts.remoteSize = sizeKnown ? size : -1;
    const bool exact = sizeKnown && representation.Type() == CType::tyImage;
    if (exact && m_Counts.offset > size) {
        m_control.Fail(FailureCause::SizeMismatch, kLocalFileLonger, __LINE__);
        return false;
    }

    // The caller's sink has no file name.
    const std::wstring noName;
    for (CFTPClient::CNotification* observer : m_control.ObserversNow())
        observer->OnDownloadStart64(strRemoteFile, noName, std::max(m_Counts.remoteSize, 0LL));
    bool result = true;
    // A resume that has every byte already needs no transfer.
    if (!(exact && m_Counts.offset > 0 && m_Counts.offset == size)) {
        SinkFeed feed(sink, m_control, *this, exact ? size : -1, m_Counts.offset);
        CReply reply;
        result = Execute(CDatachannelCmd::RETR(), strRemoteFile, representation, fPasv,
                         static_cast<unsigned long long>(m_Counts.offset), &feed, reply);
        m_Counts.bytes = feed.Written();
    }
    for (CFTPClient::CNotification* observer : m_control.ObserversNow())
        observer->OnDownloadEnd64(strRemoteFile, noName, std::max(m_Counts.remoteSize, 0LL), false);
    if (!FinishSink(sink, result))
        return false;
    if (result && exact && m_Counts.offset + m_Counts.bytes < size) {
        m_control.Fail(FailureCause::SizeMismatch,
                       "the transfer ended after " + std::to_string(m_Counts.offset + m_Counts.bytes) + " of " +
                           bytesText(size),
                       __LINE__);
        return false;
    }
    return result;
}

bool Transfer::FinishSink(CDataSink& sink, bool fTransferred)
{
    errno = 0;
    if (sink.Finish())
        return true;
    const int error = errno;
    if (fTransferred)
        m_control.Fail(FailureCause::LocalFileError, kCannotWrite + tarntools::platform::lastErrorMessage(), __LINE__,
                       error);
    return false;
}

bool Transfer::DownloadRange(const std::string& strRemoteFile, CDataSink& sink, long long llOffset, long long llLength,
                             bool fPasv, const CRepresentation& representation)
{
    m_control.ClearFailure();
    m_Counts = CTransferCounts();
    m_Counts.offset = std::max(llOffset, 0LL);
    const long long length = std::max(llLength, 0LL);
    RangeFeed feed(sink, m_control, *this, length);
    bool result = true;
    if (length > 0) {
        CReply reply;
        result = Execute(CDatachannelCmd::RETR(), strRemoteFile, representation, fPasv,
                         static_cast<unsigned long long>(m_Counts.offset), &feed, reply);
        m_Counts.bytes = feed.Written();
        // The stop past the range is no failure: the range is complete.
        if (!result && feed.Complete() && m_control.LastFailure().cause == FailureCause::Cancelled &&
            !m_control.Deadline().IsCancelled()) {
            m_control.ClearFailure();
            result = true;
        }
    }
    if (!FinishSink(sink, result))
        return false;
    if (result && !feed.Complete()) {
        m_control.Fail(FailureCause::SizeMismatch,
                       "the transfer ended after " + bytesText(feed.Written()) + " of the range's " +
                           std::to_string(length),
                       __LINE__);
        return false;
    }
    return result;
}

bool Transfer::Upload(CDataSource& source, const std::string& strRemoteFile, long long llOffset, bool fStoreUnique,
                      bool fPasv, const CRepresentation& representation, bool fRestart)
{
    m_control.ClearFailure();
    m_Counts = CTransferCounts();
    m_Counts.offset = std::max(llOffset, 0LL);
    const bool restarted = fRestart && m_Counts.offset > 0;
    const CDatachannelCmd command = restarted             ? CDatachannelCmd::STOR()
                                    : m_Counts.offset > 0 ? CDatachannelCmd::APPE()
                                    : fStoreUnique        ? CDatachannelCmd::STOU()
                                                          : CDatachannelCmd::STOR();
    SourceFeed feed(source, m_control, *this);
    CReply reply;
    const unsigned long long restartAt = restarted ? static_cast<unsigned long long>(m_Counts.offset) : 0;
    const bool result = Execute(command, strRemoteFile, representation, fPasv, restartAt, &feed, reply);
    m_Counts.bytes = feed.Read();
    return result;
}

bool Transfer::Lines(const CDatachannelCmd& command, const std::string& strPath, const TLineView& sink, bool fPasv,
                     std::size_t nMaxBytes, const char* pchTooLong)
{
    m_control.ClearFailure();
    LineFeed feed(sink, m_control, *this, nMaxBytes, pchTooLong);
    CReply reply;
    const bool result = Execute(command, strPath, CRepresentation(CType::ASCII(), CTypeFormat::NonPrint()), fPasv, 0,
                                &feed, reply);
    return result && !feed.Stopped();
}

} // namespace nsFTP::parts
