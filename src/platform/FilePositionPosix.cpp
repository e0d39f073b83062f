// Platform layer, POSIX: stream positions by fseeko and ftello, whose off_t
// has 64 bits.
#include "platform/FilePosition.h"

#include <sys/types.h>

namespace tarntools::platform {

bool seekFile(std::FILE* file, long long offset, int origin)
{
    return ::fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

long long tellFile(std::FILE* file)
{
    return ::ftello(file);
}

} // namespace tarntools::platform
