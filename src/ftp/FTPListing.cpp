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
const char* const kListingTooLarge =
    "Listing records would take more than 4 times the listing's size plus 64 MiB of memory; transfer aborted.";
const char* const kLineTooLong = "Listing line exceeds 16 MiB; transfer aborted.";
const char* const kMlst = "MLST";
const char* const kMlstWithPath = "MLST ";
const char* const kLineEnd = "\r\n";

// The streamed overloads pass this as their size limit: they hand each line on and keep none, so
// the length of a listing does not add to the memory they hold.
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
// What a collected listing may hold: this many times the bytes of its lines
// (their CR LF included), plus a fixed allowance.
constexpr std::size_t kMemoryPerListingByte = 4;
// The fixed part lets short listings through whatever the ratio of record to line. For 1000 lines
// of 98 characters the limit is 4 * 100,000 bytes on top of these 67,108,864.
constexpr std::size_t kMemoryAllowance = std::size_t(64) << 20;

// The heap a text takes beyond its object: none while it fits in the
// object itself (an empty text's capacity is that room).
std::size_t heapOf(const std::string& text)
{
    // Measured once, since the room inside the object is the same for every string. With a room of
    // 15, a text of capacity 15 counts 0 and one of capacity 31 counts 32, its terminator
    // included.
    static const std::size_t inObject = std::string().capacity();
    return text.capacity() > inObject ? text.capacity() + 1 : 0;
}

// Only the heap is counted here, because collect counts the string objects themselves through the
// vector's capacity; adding sizeof would count them twice.
std::size_t heldBy(const std::string& line)
{
    return heapOf(line);
}

// A record, the holder of its count and the heap of its texts.
std::size_t heldBy(const TFTPFileStatusShPtr& status)
{
    // The pointer must not be null. This holds because collect measures an element only after make
    // returned true, and the record lambdas set the pointer before they do so.
    const CFTPFileStatus& s = *status;
    return sizeof(CFTPFileStatus) + sizeof(TFTPFileStatusShPtr::CountHolder) + heapOf(s.Name()) + heapOf(s.Path()) +
           heapOf(s.Attributes()) + heapOf(s.UID()) + heapOf(s.GID()) + heapOf(s.Link()) + heapOf(s.ID()) +
           heapOf(s.Perm());
}

// Runs a listing command and keeps what make gives for each line (make
// returns false to keep nothing). The memory kept (the elements' heap and
// the vector's whole capacity) stays within the listing's allowance: once it
// would not, the listing is aborted with ProtocolError. On failure out is
// left as it was.
template <class Element, class Make>
bool collect(Transfer& transfer, ControlChannel& control, const CDatachannelCmd& command, const std::string& strPath,
             bool fPasv, std::vector<Element>& out, const Make& make)
{
    // Elements gather here and reach out only after the whole transfer succeeded, which is what
    // keeps out unchanged on failure.
    std::vector<Element> kept;
    std::size_t allowed = kMemoryAllowance;
    std::size_t heap = 0;
    bool tooLarge = false;
    const TLineSink keep = [&](const std::string& line) {
        // The allowance grows for rejected lines too, as it follows the bytes received, not the
        // records kept. The 2 stands for the CR LF: a line of 98 characters adds 400 bytes.
        allowed += kMemoryPerListingByte * (line.size() + 2);
        Element element;
        if (!make(line, element))
            return true;
        // Measured before the move below, which may leave the element without its texts.
        heap += heldBy(element);
        kept.push_back(std::move(element));
        // Capacity rather than size, because the vector's spare room is memory in use as well. The
        // check runs after push_back so that it sees any growth; the false returned next stops the
        // transfer.
        tooLarge = heap + kept.capacity() * sizeof(Element) > allowed;
        return !tooLarge;
    };
    if (!transfer.Lines(command, strPath, keep, fPasv, COutputStream::kMaxListingBytes, kListingTooLong)) {
        // Lines can fail for other reasons as well, so the flag picks out the stop made by the
        // sink above, and only then is this failure recorded.
        if (tooLarge)
            control.Fail(FailureCause::ProtocolError, kListingTooLarge, __LINE__);
        return false;
    }
    // Replaces what the caller had in out instead of appending to it; a listing without kept lines
    // leaves out empty.
    out.swap(kept);
    return true;
}

} // namespace

bool CFTPClient::List(const std::string& strPath, std::vector<std::string>& vstrFileList, bool fPasv) const
{
    return collect(*m_pTransfer, *m_pControl, CDatachannelCmd::LIST(), strPath, fPasv, vstrFileList,
                   [&strPath](const std::string& line, std::string& kept) {
                       kept = strPath + line;
                       return true;
                   });
}

bool CFTPClient::NameList(const std::string& strPath, std::vector<std::string>& vstrFileList, bool fPasv) const
{
    return collect(*m_pTransfer, *m_pControl, CDatachannelCmd::NLST(), strPath, fPasv, vstrFileList,
                   [&strPath](const std::string& line, std::string& kept) {
                       // Joined without a separator: the path "pub/" and the line "a.txt" give
                       // "pub/a.txt".
                       kept = strPath + line;
                       return true;
                   });
}

bool CFTPClient::List(const std::string& strPath, TFTPFileStatusShPtrVec& vFileList, bool fPasv) const
{
    // One parser serves all lines, so the current year is settled once. It cannot be const as in
    // ListMachineReadable, because Parse stores that year.
    CFTPListParse parser;
    return collect(*m_pTransfer, *m_pControl, CDatachannelCmd::LIST(), strPath, fPasv, vFileList,
                   [&](const std::string& line, TFTPFileStatusShPtr& kept) {
                       TFTPFileStatusShPtr status(new CFTPFileStatus);
                       if (!parser.Parse(*status, line))
                           return false;
                       // Set after parsing, since Parse resets the record first and would clear
                       // the path.
                       status->Path() = strPath;
                       kept = status;
                       return true;
                   });
}

bool CFTPClient::NameList(const std::string& strPath, TFTPFileStatusShPtrVec& vFileList, bool fPasv) const
{
    return collect(*m_pTransfer, *m_pControl, CDatachannelCmd::NLST(), strPath, fPasv, vFileList,
                   [&strPath](const std::string& line, TFTPFileStatusShPtr& kept) {
                       kept = TFTPFileStatusShPtr(new CFTPFileStatus);
                       kept->Name() = line;
                       kept->Path() = strPath;
                       return true;
                   });
}

bool CFTPClient::ListMachineReadable(const std::string& strPath, TFTPFileStatusShPtrVec& vFileList, bool fPasv) const
{
    // Without MLST support the records come from LIST, where a date may lack its year and is then
    // guessed.
    if (!m_Features.Mlst())
        return List(strPath, vFileList, fPasv);
    const CFTPListParse parser;
    return collect(*m_pTransfer, *m_pControl, CDatachannelCmd::MLSD(), strPath, fPasv, vFileList,
                   [&](const std::string& line, TFTPFileStatusShPtr& kept) {
                       TFTPFileStatusShPtr status(new CFTPFileStatus);
                       if (!parser.ParseMlsd(*status, line))
                           return false;
                       status->Path() = strPath;
                       kept = status;
                       return true;
                   });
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
    // One record is reused for all lines, so a sink that wants to keep it after returning has to
    // copy it.
    CFTPFileStatus status;
    const TLineSink parse = [&](const std::string& line) {
        if (!parser.Parse(status, line))
            return true;
        status.Path() = strPath;
        return sink(status);
    };
    // Since parse is declared as a TLineSink, this calls the line overload and not this function
    // again.
    return List(strPath, parse, fPasv);
}

bool CFTPClient::NameList(const std::string& strPath, const TRecordSink& sink, bool fPasv) const
{
    CFTPFileStatus status;
    const TLineSink name = [&](const std::string& line) {
        // No parser runs here to reset the reused record, so it is cleared by hand.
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
        // For "250-Listing", CR LF, " type=file; a.txt", the first line ends at 11, so the next
        // starts at 13, where the blank is found and parsing begins at 14.
        if (text[start] == ' ' &&
            parser.ParseMlsd(status, m_pControl->FromWire(text.substr(start + 1, end - start - 1))))
            return 0;
        start = end + 2;
    }
    // A line that ParseMlsd rejected can leave the record half filled.
    status.Reset();
    m_pControl->Refused(FailureCause::ProtocolError);
    return -1;
}

} // namespace nsFTP
