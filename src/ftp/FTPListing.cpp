// Directory listings of the FTP client: LIST and NLST as lines and as records,
// MLSD and MLST as records.
#include <tarntools/ftp/FTPClient.h>

#include "ftp/FTPListParse.h"

namespace nsFTP {
namespace {

// Runs a listing command, splits the received text into lines, and hands them back as text or
// parsed into records. ListLines does the transfer for LIST, NLST and MLSD and limits how much is
// held in memory; the list functions build on it and differ in the command they send and in what
// they make of a line. FileStatus goes another way: its entry arrives inside the reply to MLST,
// with no data transfer. A caller's vector is replaced only after the transfer has succeeded, so a
// failed call leaves it as it was.
const char* const kListingTooLong = "Listing exceeds 256 MiB; transfer aborted.";
const char* const kMlst = "MLST";
const char* const kMlstWithPath = "MLST ";
const char* const kLineEnd = "\r\n";

} // namespace

bool CFTPClient::ListLines(const CDatachannelCmd& crDatachannelCmd, const std::string& strPath,
                           std::vector<std::string>& vstrLines, bool fPasv) const
{
    // Ends the transfer once the stream is full: a listing that never ends
    // must not take all memory.
    class CappedSink : public ITransferNotification
    {
    public:
        CappedSink(const CFTPClient& client, COutputStream& stream) : m_client(client), m_stream(stream) {}
        void OnDataReceived(const std::vector<char>& vBuffer, long lReceivedBytes) override
        {
            // Comparing the state before and after the write makes the report and the abort happen
            // once, at the block that crosses the limit. Blocks that still arrive while the abort
            // takes effect find the stream already full.
            const bool before = m_stream.Overflowed();
            m_stream.OnDataReceived(vBuffer, lReceivedBytes);
            if (!before && m_stream.Overflowed()) {
                m_client.ReportError(kListingTooLong, __FILE__, __LINE__);
                m_client.Abort();
            }
        }
        void OnDataToSend(std::vector<char>&, unsigned long long&) override {}

    private:
        const CFTPClient& m_client;
        COutputStream& m_stream;
    };

    COutputStream outputStream(m_strEolCharacterSequence);
    CappedSink sink(*this, outputStream);
    CReply reply;
    // The overflow test stands beside the command's own result so that a listing cut at the limit
    // is never returned as a complete one.
    if (!ExecuteDatachannelCommand(crDatachannelCmd, strPath, CRepresentation(CType::ASCII(), CTypeFormat::NonPrint()),
                                   fPasv, 0, &sink, reply) ||
        outputStream.Overflowed())
        return false;
    vstrLines.clear();
    std::string line;
    while (outputStream.GetNextLine(line))
        vstrLines.push_back(FromWire(line));
    return true;
}

bool CFTPClient::List(const std::string& strPath, std::vector<std::string>& vstrFileList, bool fPasv) const
{
    std::vector<std::string> lines;
    if (!ListLines(CDatachannelCmd::LIST(), strPath, lines, fPasv))
        return false;
    vstrFileList.clear();
    for (const std::string& line : lines)
        vstrFileList.push_back(strPath + line);
    return true;
}

bool CFTPClient::NameList(const std::string& strPath, std::vector<std::string>& vstrFileList, bool fPasv) const
{
    std::vector<std::string> lines;
    if (!ListLines(CDatachannelCmd::NLST(), strPath, lines, fPasv))
        return false;
    vstrFileList.clear();
    // No separator is added: "pub/" and "a.txt" give "pub/a.txt", so the slash has to come with
    // strPath.
    for (const std::string& line : lines)
        vstrFileList.push_back(strPath + line);
    return true;
}

bool CFTPClient::List(const std::string& strPath, TFTPFileStatusShPtrVec& vFileList, bool fPasv) const
{
    std::vector<std::string> lines;
    if (!ListLines(CDatachannelCmd::LIST(), strPath, lines, fPasv))
        return false;
    vFileList.clear();
    // One parser for the whole listing, so that dates without a year are all judged against the
    // same current year. It cannot be const, because Parse stores that year when it first needs
    // it.
    CFTPListParse parser;
    for (const std::string& line : lines) {
        TFTPFileStatusShPtr status(new CFTPFileStatus);
        if (parser.Parse(*status, line)) {
            // Set after Parse, which resets the record first. Lines that no format accepts are
            // left out without failing the call, so true with an empty vector is possible.
            status->Path() = strPath;
            vFileList.push_back(status);
        }
    }
    return true;
}

bool CFTPClient::NameList(const std::string& strPath, TFTPFileStatusShPtrVec& vFileList, bool fPasv) const
{
    std::vector<std::string> lines;
    if (!ListLines(CDatachannelCmd::NLST(), strPath, lines, fPasv))
        return false;
    vFileList.clear();
    for (const std::string& line : lines) {
        TFTPFileStatusShPtr status(new CFTPFileStatus);
        // A name list carries no other facts, so the remaining fields keep their initial values,
        // and each line gives a record.
        status->Name() = line;
        status->Path() = strPath;
        vFileList.push_back(status);
    }
    return true;
}

bool CFTPClient::ListMachineReadable(const std::string& strPath, TFTPFileStatusShPtrVec& vFileList, bool fPasv) const
{
    // Without the MLST feature the same records come from LIST, where times and sizes are only as
    // good as the listing text.
    if (!m_Features.Mlst())
        return List(strPath, vFileList, fPasv);
    std::vector<std::string> lines;
    if (!ListLines(CDatachannelCmd::MLSD(), strPath, lines, fPasv))
        return false;
    vFileList.clear();
    const CFTPListParse parser;
    for (const std::string& line : lines) {
        TFTPFileStatusShPtr status(new CFTPFileStatus);
        if (parser.ParseMlsd(*status, line)) {
            status->Path() = strPath;
            vFileList.push_back(status);
        }
    }
    return true;
}

// Returns 0 with the record filled, the nonzero result of SimpleErrorCheck for a refused command,
// or -1 when sending fails or no reply line holds a usable entry.
int CFTPClient::FileStatus(const std::string& strPath, CFTPFileStatus& status) const
{
    status.Reset();
    CReply reply;
    if (!SendCommand(strPath.empty() ? std::string(kMlst) : kMlstWithPath + strPath, reply))
        return -1;
    const int result = SimpleErrorCheck(reply);
    if (result != 0)
        return result;
    // The entry is the reply line that begins with a blank (RFC 3659 7.2).
    const std::string& text = reply.Text();
    const CFTPListParse parser;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(kLineEnd, start);
        if (end == std::string::npos)
            end = text.size();
        // In "250- Listing", CR LF, " type=file; a", the first line ends at 12, so the next starts
        // at 14 and the text from 15 on is parsed. The blank is tested first: it guarantees that
        // end is past start, so the length cannot wrap below zero.
        if (text[start] == ' ' && parser.ParseMlsd(status, FromWire(text.substr(start + 1, end - start - 1))))
            return 0;
        start = end + 2;
    }
    // A rejected line may have left the record half filled.
    status.Reset();
    return -1;
}

} // namespace nsFTP
