// tarntool: where a command's result lands on the local disk (get, dxf): a
// regular file is written as NAME.part and renamed when complete; a device or
// FIFO is written into as it is; a symbolic link is followed to what it names.
#pragma once

#include <cstdio>
#include <string>

namespace tarntool {

struct LocalTarget {
    // The file the result is for: the name given, or what a link of that name
    // names (a link is kept, its file is written).
    std::string name;
    // A device or FIFO (/dev/null, NUL): written into directly, never replaced.
    bool direct = false;

    // The part file beside a regular target.
    std::string part() const;
};

// Where a result for the name goes. Throws Failure for a link to nothing.
LocalTarget localTarget(const std::string& name);

// Opens the target's part file (see platform/ToolFiles.h: never a link, a FIFO
// or another user's file); keep goes on from its length, which length
// receives. Throws Failure, naming the part, when it cannot be written.
std::FILE* openPart(const LocalTarget& target, bool keep, long long& length);

// Opens a direct target for writing. Throws Failure when it cannot be opened.
std::FILE* openDirect(const LocalTarget& target);

} // namespace tarntool
