// Directory listings of the FTP client: LIST and NLST as lines and as records.
#include <tarntools/ftp/FTPClient.h>

#include "ftp/FTPListParse.h"

namespace nsFTP {

bool CFTPClient::ListLines(const CDatachannelCmd& crDatachannelCmd, const std::string& strPath,
                           std::vector<std::string>& vstrLines, bool fPasv) const
{
    COutputStream outputStream(m_strEolCharacterSequence);
    CReply reply;
    if (!ExecuteDatachannelCommand(crDatachannelCmd, strPath, CRepresentation(CType::ASCII(), CTypeFormat::NonPrint()),
                                   fPasv, 0, &outputStream, reply))
        return false;
    vstrLines.clear();
    std::string line;
    while (outputStream.GetNextLine(line))
        vstrLines.push_back(line);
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

} // namespace nsFTP
