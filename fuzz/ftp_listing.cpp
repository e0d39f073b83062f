// The directory-listing parser fed any line: no crash, no hang, no read past
// the line (the line sits in a heap block of exactly its size), and a record it
// accepts never has a size below -1, and its long size is the 64-bit one cut
// to the range of long.
#include "ftp/FTPListParse.h"
#include "ftp/SaturatedLong.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<char[]> line(new char[size == 0 ? 1 : size]);
    if (size != 0)
        std::memcpy(line.get(), data, size);

    // 2024-03-01 00:00 UTC, and a time base as a server's zone would give.
    nsFTP::CFTPListParse parser(1709251200, -7200);
    nsFTP::CFTPFileStatus status;
    if (parser.Parse(status, line.get(), size) &&
        (status.Size64() < -1 || status.Size() != nsFTP::saturatedLong(status.Size64())))
        std::abort();
    return 0;
}
