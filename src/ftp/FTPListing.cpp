// Directory listings of the FTP client: LIST and NLST as lines and as records,
// MLSD and MLST as records, collected or streamed as they arrive.
#include <tarntools/ftp/FTPClient.h>

#include "ftp/ControlChannel.h"
#include "ftp/FTPListParse.h"
#include "ftp/Transfer.h"

#include <limits>

namespace nsFTP {
namespace {

using parts::ControlChannel;
using parts::DataChannel;
using parts::Transfer;

const char* const kListingTooLong = "Listing exceeds 256 MiB; transfer aborted.";
const char* const kLineTooLong = "Listing line exceeds 16 MiB; transfer aborted.";
const char* const kMlst = "MLST";
const char* const kMlstWithPath = "MLST ";
const char* const kLineEnd = "\r\n";

constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

} // namespace

bool CFTPClient::ListLines(const CDatachannelCmd& crDatachannelCmd, const std::string& strPath,
                           std::vector<std::string>& vstrLines, bool fPasv) const
{
    // The cap: a listing that never ends must not take all memory.
    std::vector<std::string> lines;
    const TLineSink collect = [&lines](const std::string& line) {
        lines.push_back(line);
        return true;
    };
    if (!m_pTransfer->Lines(crDatachannelCmd, strPath, collect, fPasv, COutputStream::kMaxListingBytes,
                            kListingTooLong))
        return false;
    vstrLines.swap(lines);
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
    CFTPListParse parser;
    for (const std::string& line : lines) {
        TFTPFileStatusShPtr status(new CFTPFileStatus);
        if (parser.Parse(*status, line)) {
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
        status->Name() = line;
        status->Path() = strPath;
        vFileList.push_back(status);
    }
    return true;
}

bool CFTPClient::ListMachineReadable(const std::string& strPath, TFTPFileStatusShPtrVec& vFileList, bool fPasv) const
{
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

// ------------------------------------------------------------ streamed

bool CFTPClient::List(const std::string& strPath, const TLineSink& sink, bool fPasv) const
{
    return m_pTransfer->Lines(CDatachannelCmd::LIST(), strPath, sink, fPasv, kUnbounded, kLineTooLong);
}

bool CFTPClient::NameList(const std::string& strPath, const TLineSink& sink, bool fPasv) const
{
    return m_pTransfer->Lines(CDatachannelCmd::NLST(), strPath, sink, fPasv, kUnbounded, kLineTooLong);
}

bool CFTPClient::List(const std::string& strPath, const TRecordSink& sink, bool fPasv) const
{
    CFTPListParse parser;
    CFTPFileStatus status;
    const TLineSink parse = [&](const std::string& line) {
        if (!parser.Parse(status, line))
            return true;
        status.Path() = strPath;
        return sink(status);
    };
    return List(strPath, parse, fPasv);
}

bool CFTPClient::NameList(const std::string& strPath, const TRecordSink& sink, bool fPasv) const
{
    CFTPFileStatus status;
    const TLineSink name = [&](const std::string& line) {
        status.Reset();
        status.Name() = line;
        status.Path() = strPath;
        return sink(status);
    };
    return NameList(strPath, name, fPasv);
}

bool CFTPClient::ListMachineReadable(const std::string& strPath, const TRecordSink& sink, bool fPasv) const
{
    if (!m_Features.Mlst())
        return List(strPath, sink, fPasv);
    const CFTPListParse parser;
    CFTPFileStatus status;
    const TLineSink parse = [&](const std::string& line) {
        if (!parser.ParseMlsd(status, line))
            return true;
        status.Path() = strPath;
        return sink(status);
    };
    return m_pTransfer->Lines(CDatachannelCmd::MLSD(), strPath, parse, fPasv, kUnbounded, kLineTooLong);
}

int CFTPClient::FileStatus(const std::string& strPath, CFTPFileStatus& status) const
{
    status.Reset();
    CReply reply;
    if (!m_pControl->Send(strPath.empty() ? std::string(kMlst) : kMlstWithPath + strPath, reply))
        return -1;
    const int result = Refusal(reply);
    if (result != 0)
        return result;
    // The entry is the reply line that begins with a blank (RFC 3659 7.2).
    const std::string& text = reply.Text();
    const CFTPListParse parser;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(kLineEnd, start);
        if (end == std::string::npos)
            end = text.size();
        if (text[start] == ' ' &&
            parser.ParseMlsd(status, m_pControl->FromWire(text.substr(start + 1, end - start - 1))))
            return 0;
        start = end + 2;
    }
    status.Reset();
    m_pControl->Refused(FailureCause::ProtocolError);
    return -1;
}

} // namespace nsFTP
