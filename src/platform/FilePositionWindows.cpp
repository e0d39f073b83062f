// Platform layer, Windows: stream positions by the C runtime's 64-bit
// _fseeki64 and _ftelli64 (fseek and ftell take and give a 32-bit long).
#include "platform/FilePosition.h"

namespace tarntools::platform {

bool seekFile(std::FILE* file, long long offset, int origin)
{
    return ::_fseeki64(file, offset, origin) == 0;
}

long long tellFile(std::FILE* file)
{
    return ::_ftelli64(file);
}

} // namespace tarntools::platform
