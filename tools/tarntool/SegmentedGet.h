// tarntool ftp get --segments N: one large file over several logged-on
// sessions on threads of the tool, each with its own client, each taking a
// range of the file (REST) and writing it by offset into the one part file,
// which is checked by size, and by the server's hash where it offers one,
// before it gets the target's name.
#pragma once

#include "FtpSession.h"
#include "LocalTarget.h"

#include <string>

namespace tarntool {

// The longest range a session starts with is the file divided by the sessions;
// none is shorter than this, so a small file goes over fewer sessions, or one.
constexpr long long kSmallestSegment = 1LL << 20;

// Logs the session on and downloads the file its address names into the
// target over up to segments sessions, the first being this one, the others
// logging on after it on threads of their own while it asks for the size.
// Returns false, the session logged on and nothing changed but a stale
// record of ranges, when the download is one for a single session: one
// segment asked for and no record to resume from, a file shorter than two
// segments, or a server that states no SIZE or offers no REST STREAM. A
// session the server refuses (421, a limit per address) or that is lost on
// the way leaves its bytes to the others. Interrupted or cut short, the part
// stays with a record of the ranges it misses (NAME.part.segments) for
// --resume. Throws Failure as get does; a wrong size or hash fails with
// kMismatch and removes the part.
bool segmentedGet(FtpSession& first, const LocalTarget& target, unsigned segments, bool json);

} // namespace tarntool
