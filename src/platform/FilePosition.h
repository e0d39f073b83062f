// Platform layer: positions of stdio streams in 64 bits, so that files beyond
// 2 and 4 GiB work where long has 32 bits. The library and tarntool each
// compile it in.
#pragma once

#include <cstdio>

namespace tarntools::platform {

// fseeko (_fseeki64 on Windows) with SEEK_SET, SEEK_CUR or SEEK_END; false on
// failure, errno set.
bool seekFile(std::FILE* file, long long offset, int origin);

// ftello (_ftelli64 on Windows); -1 on failure, errno set.
long long tellFile(std::FILE* file);

} // namespace tarntools::platform
