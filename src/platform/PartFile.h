// Platform layer: the part file a download is written into before it gets its
// name, opened so that nothing planted in its place is written through. The
// library and tarntool each compile it in.
#pragma once

#include <cstdio>
#include <string>

namespace tarntools::platform {

// Opens the part file of a UTF-8 name for writing in binary mode. POSIX gives
// the system the bytes as they are; Windows opens the name's UTF-16 form, and
// refuses a name that is not UTF-8 (EINVAL). A link is never followed and a
// FIFO never waited for: a new part is created exclusively; an existing one is
// opened without following a link and without blocking, and must then be a
// regular file with one name that belongs to the user (on POSIX its owner is
// the effective user; on Windows, where a file's access is its access-control
// list, the owner is not compared). With keep its bytes stay and writing goes
// on at its end, else it is cut to nothing. length receives the bytes it
// holds. Null on failure, errno set: ELOOP for a link, EISDIR for a folder,
// EINVAL for any other kind or a file with several names, EPERM for another
// user's file, ENXIO for a FIFO that no one reads, ENOENT for a missing folder.
std::FILE* openPartFile(const std::string& utf8Name, bool keep, long long& length);

} // namespace tarntools::platform
