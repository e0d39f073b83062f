// Machine-readable listing lines fed anything: no crash, no hang, no read past
// the line (it sits in a heap block of exactly its size), and an accepted line
// always names something and never has a size below -1, and its long size is
// the 64-bit one cut to the range of long.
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

    const nsFTP::CFTPListParse parser(1709251200, -7200);
    nsFTP::CFTPFileStatus status;
    if (parser.ParseMlsd(status, line.get(), size) &&
        (status.Name().empty() || status.Size64() < -1 || status.Size() != nsFTP::saturatedLong(status.Size64())))
        std::abort();
    return 0;
}
