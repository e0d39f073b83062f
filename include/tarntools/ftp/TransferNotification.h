// Where the bytes of an FTP data transfer go to or come from: the interface,
// a stdio file, and an in-memory text sink for listings.
#pragma once

#include <tarntools/Export.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace nsFTP {

class TARNTOOLS_API ITransferNotification
{
public:
    // Consume the first lReceivedBytes bytes of the buffer.
    virtual void OnDataReceived(const std::vector<char>& vBuffer, long lReceivedBytes) = 0;
    // Fill the buffer from its start with the next bytes to send, at most its
    // size, and set the count; 0 ends the data.
    virtual void OnDataToSend(std::vector<char>& vBuffer, unsigned long long& ullBytesToSend) = 0;
    virtual ~ITransferNotification();
};

// A C stdio file that owns its FILE*; the destructor closes it. Seek64, Tell64
// and Length64 work in 64 bits on every system, so files beyond 2 and 4 GiB
// work; Seek, Tell and Length take and give long, which has 32 bits on Windows.
class TARNTOOLS_API CFile : public ITransferNotification
{
public:
    CFile() = default;
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens the named file in an fopen mode ("rb", "wb", "ab"); an open file is
    // closed first. False when it cannot be opened (errno tells why). A mode
    // that only reads ("r", "rb") opens nothing but a regular file: a folder,
    // FIFO or device is refused at once, without waiting for a FIFO's writer.
    [[nodiscard]] bool Open(const std::wstring& strFileName, const std::string& strMode);
    bool Close();
    // Hands the buffered bytes to the system; a failure is kept in WriteError.
    bool Flush();
    bool IsOpen() const { return m_pFile != nullptr; }
    // fseek with SEEK_SET, SEEK_CUR or SEEK_END.
    bool Seek(long lOffset, int iOrigin);
    // The current position; -1 without an open file, and -1 with errno
    // EOVERFLOW (as ftell) when the position does not fit in a long.
    long Tell();
    // The file's length, written bytes included; -1 without an open file, and
    // -1 with errno EOVERFLOW when the length does not fit in a long. The
    // position is kept.
    long Length();
    // The same in 64 bits, whatever the size of long.
    bool Seek64(long long llOffset, int iOrigin);
    long long Tell64();
    long long Length64();

    // fwrite of the bytes. A write that takes fewer bytes than given (a full
    // disk) is kept in WriteError, and nothing more is written after it.
    void OnDataReceived(const std::vector<char>& vBuffer, long lReceivedBytes) override;
    // errno of the first write that failed (EIO when it set none); 0 when none did.
    int WriteError() const { return m_iWriteError; }
    // fread of up to the buffer's size; 0 when no file is open or at its end.
    void OnDataToSend(std::vector<char>& vBuffer, unsigned long long& ullBytesToSend) override;

private:
    std::FILE* m_pFile = nullptr;
    int m_iWriteError = 0;
};

// Collects received text in memory and hands it out line by line. A last line
// without the end-of-line sequence is never handed out. The text is bounded:
// a chunk that would take it past the cap is dropped, and so is everything
// after it, and Overflowed() turns true.
class TARNTOOLS_API COutputStream : public ITransferNotification
{
public:
    // The cap of a listing: 256 MiB.
    static constexpr std::size_t kMaxListingBytes = std::size_t(256) << 20;

    explicit COutputStream(const std::string& strEolCharacterSequence = "\r\n",
                           std::size_t nMaxBytes = kMaxListingBytes);

    // The next line without its end-of-line sequence; false when no complete
    // line is left.
    bool GetNextLine(std::string& strLine);
    // Whether more bytes arrived than the cap allows.
    bool Overflowed() const { return m_fOverflowed; }

    void OnDataReceived(const std::vector<char>& vBuffer, long lReceivedBytes) override;
    // A sink only: leaves the count as it is.
    void OnDataToSend(std::vector<char>& vBuffer, unsigned long long& ullBytesToSend) override;

private:
    const std::string m_strEolCharacterSequence;
    const std::size_t m_nMaxBytes;
    std::string m_strBuffer;
    std::size_t m_nCurrentPosition = 0;
    bool m_fOverflowed = false;
};

// Where the bytes of CFTPClient::Download go: a stream, or a function that
// takes each piece as it arrives. A piece that cannot be taken (the function
// returns false, the stream fails) stops the transfer; errno then says why.
class TARNTOOLS_API CDataSink
{
public:
    typedef std::function<bool(const char* pData, std::size_t nSize)> TWrite;

    explicit CDataSink(std::ostream& stream);
    // finish runs once the data have ended (a flush, say); false is a failure.
    explicit CDataSink(TWrite write, std::function<bool()> finish = std::function<bool()>());

    bool Write(const char* pData, std::size_t nSize);
    bool Finish();

private:
    std::ostream* m_pStream = nullptr;
    TWrite m_write;
    std::function<bool()> m_finish;
};

// Where the bytes of CFTPClient::Upload come from: a stream, or a function
// that fills at most nSize bytes and returns their count, 0 at the end and -1
// when it cannot read (errno says why), which stops the transfer.
class TARNTOOLS_API CDataSource
{
public:
    typedef std::function<long long(char* pBuffer, std::size_t nSize)> TRead;

    explicit CDataSource(std::istream& stream);
    explicit CDataSource(TRead read);

    long long Read(char* pBuffer, std::size_t nSize);

private:
    std::istream* m_pStream = nullptr;
    TRead m_read;
};

// Takes each line of a listing as it arrives; false stops the listing.
typedef std::function<bool(const std::string& strLine)> TLineSink;

// What the last Download or Upload moved: the size SIZE stated (-1 when the
// server stated none), the offset it started from, the bytes moved.
struct CTransferCounts {
    long long remoteSize = -1;
    long long offset = 0;
    long long bytes = 0;
};

} // namespace nsFTP
