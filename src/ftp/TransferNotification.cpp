// Where the bytes of a transfer go to or come from: stdio files, the
// listing text sink, and the caller's streams and functions.
#include <tarntools/ftp/TransferNotification.h>

#include "platform/FileAccess.h"
#include "platform/FilePosition.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <istream>
#include <ostream>

namespace nsFTP {
namespace {

// A file that is read is read ahead in blocks of this size.
constexpr std::size_t kReadAheadBytes = 256u << 10;

// A position or length for the long interface: -1 with EOVERFLOW, as ftell
// reports it, when the value needs more bits than long has.
long asLong(long long value)
{
    if (value > LONG_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    return static_cast<long>(value);
}

} // namespace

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
    const bool ok = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    return ok;
}

bool CFile::Flush()
{
    if (m_pFile == nullptr)
        return true;
    errno = 0;
    if (std::fflush(m_pFile) == 0)
        return true;
    if (m_iWriteError == 0)
        m_iWriteError = errno != 0 ? errno : EIO;
    return false;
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
    const long long position = tarntools::platform::tellFile(m_pFile);
    if (position < 0 || !tarntools::platform::seekFile(m_pFile, 0, SEEK_END))
        return -1;
    const long long length = tarntools::platform::tellFile(m_pFile);
    tarntools::platform::seekFile(m_pFile, position, SEEK_SET);
    return length;
}

void CFile::OnDataReceived(const std::vector<char>& vBuffer, long lReceivedBytes)
{
    if (m_pFile == nullptr || lReceivedBytes <= 0 || m_iWriteError != 0)
        return;
    const std::size_t count = std::min(static_cast<std::size_t>(lReceivedBytes), vBuffer.size());
    errno = 0;
    if (std::fwrite(vBuffer.data(), 1, count, m_pFile) != count)
        m_iWriteError = errno != 0 ? errno : EIO;
}

void CFile::OnDataToSend(std::vector<char>& vBuffer, unsigned long long& ullBytesToSend)
{
    ullBytesToSend = m_pFile != nullptr ? std::fread(vBuffer.data(), 1, vBuffer.size(), m_pFile) : 0;
}

COutputStream::COutputStream(const std::string& strEolCharacterSequence, std::size_t nMaxBytes)
    : m_strEolCharacterSequence(strEolCharacterSequence), m_nMaxBytes(nMaxBytes)
{}

bool COutputStream::GetNextLine(std::string& strLine)
{
    if (m_strEolCharacterSequence.empty())
        return false;
    const std::size_t end = m_strBuffer.find(m_strEolCharacterSequence, m_nCurrentPosition);
    if (end == std::string::npos)
        return false;
    strLine.assign(m_strBuffer, m_nCurrentPosition, end - m_nCurrentPosition);
    m_nCurrentPosition = end + m_strEolCharacterSequence.size();
    return true;
}

void COutputStream::OnDataReceived(const std::vector<char>& vBuffer, long lReceivedBytes)
{
    if (lReceivedBytes <= 0 || m_fOverflowed)
        return;
    const std::size_t count = std::min(static_cast<std::size_t>(lReceivedBytes), vBuffer.size());
    if (count > m_nMaxBytes - m_strBuffer.size()) {
        m_fOverflowed = true;
        return;
    }
    m_strBuffer.append(vBuffer.data(), count);
}

void COutputStream::OnDataToSend(std::vector<char>&, unsigned long long&) {}

// ------------------------------------------------- the caller's streams

CDataSink::CDataSink(std::ostream& stream) : m_pStream(&stream) {}

CDataSink::CDataSink(TWrite write, std::function<bool()> finish)
    : m_write(std::move(write)), m_finish(std::move(finish))
{}

bool CDataSink::Write(const char* pData, std::size_t nSize)
{
    if (m_pStream != nullptr)
        return static_cast<bool>(m_pStream->write(pData, static_cast<std::streamsize>(nSize)));
    return m_write && m_write(pData, nSize);
}

bool CDataSink::Finish()
{
    if (m_pStream != nullptr)
        return static_cast<bool>(m_pStream->flush());
    return !m_finish || m_finish();
}

CDataSource::CDataSource(std::istream& stream) : m_pStream(&stream) {}

CDataSource::CDataSource(TRead read) : m_read(std::move(read)) {}

long long CDataSource::Read(char* pBuffer, std::size_t nSize)
{
    if (m_pStream == nullptr)
        return m_read ? m_read(pBuffer, nSize) : 0;
    m_pStream->read(pBuffer, static_cast<std::streamsize>(nSize));
    const std::streamsize n = m_pStream->gcount();
    if (n == 0 && m_pStream->bad())
        return -1;
    return n;
}

} // namespace nsFTP
