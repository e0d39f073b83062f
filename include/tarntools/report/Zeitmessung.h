// A stopwatch with millisecond resolution.
#pragma once

#include <tarntools/Export.h>

#include <cstdint>

namespace tarntools {

// Reads the system's 32-bit millisecond tick counter, which wraps every 2^32 ms
// (about 49.7 days). Durations are taken in unsigned 32-bit arithmetic, so any
// duration shorter than one wrap is measured correctly across a wrap.
class TARNTOOLS_API Zeitmessung
{
public:
    // Start and last mark both take the current tick count.
    Zeitmessung();
    Zeitmessung(const Zeitmessung& other);
    Zeitmessung& operator=(const Zeitmessung& other);
    virtual ~Zeitmessung();

    // Milliseconds since construction; changes nothing.
    unsigned int duration();
    // Milliseconds since the last mark (construction before the first call); the
    // last mark then moves to now.
    unsigned int duration2last();

private:
    std::uint32_t start_;
    std::uint32_t last_;
};

} // namespace tarntools
