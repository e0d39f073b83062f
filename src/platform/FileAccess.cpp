// Platform layer, both systems: what the file access of POSIX and Windows
// shares.
#include "platform/FileAccess.h"

namespace tarntools::platform {

ImageFile::~ImageFile()
{
    close();
}

} // namespace tarntools::platform
