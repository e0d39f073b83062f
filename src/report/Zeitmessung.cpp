// The stopwatch and the tick source it reads.
#include <tarntools/report/Zeitmessung.h>

#include "platform/Time.h"
#include "report/TickSource.h"

namespace tarntools {
namespace report {
namespace {

// Measures time as differences between readings of a tick counter, which is called through this
// pointer so that another source can take its place.
TickSource currentSource = platform::tickCount;

} // namespace

std::uint32_t ticks()
{
    return currentSource();
}

TickSource setTickSource(TickSource source)
{
    const TickSource before = currentSource;
    currentSource = source ? source : platform::tickCount;
    return before;
}

} // namespace report

Zeitmessung::Zeitmessung() : start_(report::ticks()), last_(start_) {}

Zeitmessung::Zeitmessung(const Zeitmessung& other) = default;

Zeitmessung& Zeitmessung::operator=(const Zeitmessung& other) = default;

Zeitmessung::~Zeitmessung() = default;

unsigned int Zeitmessung::duration()
{
    return report::ticks() - start_;
}

unsigned int Zeitmessung::duration2last()
{
    const std::uint32_t now = report::ticks();
    // Unsigned subtraction stays right across one wrap of the counter: from 0xFFFFFFF0 to 0x10
    // gives 32. The counter is read once per call, so consecutive intervals join without a gap.
    const std::uint32_t elapsed = now - last_;
    last_ = now;
    return elapsed;
}

} // namespace tarntools
