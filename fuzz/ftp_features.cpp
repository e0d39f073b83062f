// FEAT replies fed anything: no crash, no hang; only a 211 reply counts, one
// that does not leaves the features of a new record, and the same text always
// gives the same features.
#include <tarntools/ftp/FTPFeatures.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    nsFTP::CFTPFeatures features;
    const bool answered = features.Set(reply);
    if (answered != (reply.compare(0, 3, "211") == 0) || features.Answered() != answered)
        std::abort();
    if (!answered && features != nsFTP::CFTPFeatures())
        std::abort();
    nsFTP::CFTPFeatures again;
    again.Set(reply);
    if (again != features)
        std::abort();
    return 0;
}
