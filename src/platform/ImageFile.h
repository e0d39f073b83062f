// Platform layer: the output file that a plot writes its encoded image into.
#pragma once

#include <cstddef>
#include <string>

namespace tarntools::platform {

// A file opened for writing in binary mode, closed when the object goes. The
// name is UTF-16 (a unit above 0xFFFF counts as its surrogate pair); it reaches
// a POSIX kernel as UTF-8, Windows as the wide text. No program the process
// starts inherits the file.
class ImageFile
{
public:
    ImageFile() = default;
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Opens the file for writing, creating it when missing. With truncate an
    // existing file loses its content at once; without, it keeps it until
    // replaceContent. False when the file cannot be opened.
    bool open(const std::wstring& name, bool truncate);

    // Makes the file hold exactly the n bytes: cuts a regular file to length 0,
    // then writes them all. False when that did not fully succeed.
    bool replaceContent(const void* data, std::size_t n);

    // The file's current length in bytes; -1 when it cannot be had.
    long long length() const;

    // Closes the file; false when the system reports a failure (for example a
    // write that could not be completed). Closing a closed file gives true.
    bool close();

private:
    int fd_ = -1;
};

} // namespace tarntools::platform
