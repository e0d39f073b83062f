// tarntool: where a command's result lands on the local disk.
#include "LocalTarget.h"
#include "Commands.h"
#include "Output.h"

#include "platform/PartFile.h"
#include "platform/ToolFiles.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tarntool {
namespace {

namespace fs = std::filesystem;
using tarntools::platform::FileKind;

const char* const kPartSuffix = ".part";
const char* const kNotOwnPart = ": it is not a regular file of your own (a link, a FIFO, a device, a folder or "
                                "another user's file); remove it or name another target";
const char* const kNoReader = ": no program reads this FIFO yet";

// The refusals of openPartFile, each a part that someone else may have planted.
bool plantedPart(int error)
{
    // ENXIO is what a non-blocking open for writing gives on a FIFO without a reader. Other
    // errors, such as EACCES or ENOSPC, keep the system's own text in openPart.
    return error == ELOOP || error == EISDIR || error == EINVAL || error == EPERM || error == ENXIO;
}

} // namespace

std::string LocalTarget::part() const
{
    return name + kPartSuffix;
}

LocalTarget localTarget(const std::string& name)
{
    LocalTarget target{name, false};
    std::error_code ec;
    // A name that does not exist yet is no link and stays as given; the error left in ec is not
    // read on that path.
    if (fs::is_symlink(localPath(name), ec)) {
        const fs::path named = fs::canonical(localPath(name), ec);
        if (ec)
            throw Failure("cannot write " + name + ": it is a symbolic link to nothing (" + ec.message() + ")", kLocalFileError);
        // From here part() builds on the resolved path: a link out.tar to /data/a.tar gives
        // /data/a.tar.part, in the folder of the real file.
        target.name = utf8Name(named);
    }
    // Asked only after the link is resolved, so a link to /dev/null counts as direct too.
    target.direct = tarntools::platform::fileKind(target.name) == FileKind::device;
    return target;
}

std::FILE* openPart(const LocalTarget& target, bool keep, long long& length)
{
    // Cleared first, so that a value left by an earlier call is not reported as this failure; if
    // it is still 0 afterwards, EIO stands in.
    errno = 0;
    std::FILE* file = tarntools::platform::openPartFile(target.part(), keep, length);
    if (file == nullptr) {
        const int error = errno ? errno : EIO;
        throw Failure("cannot write " + target.part() +
                      (plantedPart(error) ? kNotOwnPart : ": " + systemErrorText(error)),
                      kLocalFileError);
    }
    return file;
}

std::FILE* openDirect(const LocalTarget& target)
{
    errno = 0;
    std::FILE* file = tarntools::platform::openDeviceForWriting(target.name);
    if (file == nullptr) {
        const int error = errno ? errno : EIO;
        // ENXIO gets its own text here, since a FIFO is a valid direct target, while openPart
        // refuses one as a part.
        throw Failure("cannot write " + target.name + (error == ENXIO ? kNoReader : ": " + systemErrorText(error)), kLocalFileError);
    }
    return file;
}

} // namespace tarntool
