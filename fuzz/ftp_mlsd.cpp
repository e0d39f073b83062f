// Machine-readable listing lines fed anything: no crash, no hang, no read past
// the line (it sits in a heap block of exactly its size), and an accepted line
// always names something and never has a size below -1.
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

    const nsFTP::CFTPListParse parser(1709251200, -7200);
    nsFTP::CFTPFileStatus status;
    if (parser.ParseMlsd(status, line.get(), size) && (status.Name().empty() || status.Size() < -1))
        std::abort();
    return 0;
}
