// The directory-listing parser fed any line: no crash, no hang, no read past
// the line (the line sits in a heap block of exactly its size), and a record it
// accepts never has a size below -1.
#include "ftp/FTPListParse.h"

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
    if (parser.Parse(status, line.get(), size) && status.Size() < -1)
        std::abort();
    return 0;
}
