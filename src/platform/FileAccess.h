// Platform layer: opening files and moving their bytes: the streams of FTP
// transfers and XML documents, the drawing and image outputs, appending to a
// log, copying a file. Names, folders and metadata are platform/FileSystem.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>

namespace tarntools::platform {

// Names are UTF-16 text, as the system sees them (see FileSystem.h). No program
// the process starts inherits a file opened here (close-on-exec; not
// inheritable). Failures leave the system's error set.

// fopen (_wfopen on Windows) of a name in an fopen mode; null on failure with
// errno set.
std::FILE* openFile(const std::wstring& name, const char* mode);

// Opens an existing regular file for reading, bytes untranslated ("rb").
// Folders, devices, pipes and other non-regular files are refused (null, errno
// set), so a reader never blocks on them or takes a folder's size for its length.
std::FILE* openRegularFileForReading(const wchar_t* path);

// Creates or truncates a file for writing in text mode ("w"): every LF written
// reaches the file as CR LF (the C runtime's text mode on Windows, a stream of
// the layer's own on POSIX). A write error shows in ferror() and in the result
// of fclose().
std::FILE* createTextFile(const wchar_t* path);

// Creates or truncates the file and opens it for writing in binary mode: the
// bytes the drawing writers write reach the file as they are, their line end
// CR LF (platform/TextLineEnd.h) included. The wide form takes UTF-16 units,
// the narrow form text in the process's narrow code page. False when the file
// cannot be created; the stream is then closed.
bool openDxfOutputFile(std::ofstream& file, const std::wstring& path);
bool openDxfOutputFile(std::ofstream& file, const char* path);

// The output file that a plot writes its encoded image into: opened for writing
// in binary mode, closed when the object goes.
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

// Copies a regular file's content; an existing regular target is replaced.
// Refused, with nothing touched, when the source is not a regular file (a FIFO
// is not waited for), the target is the source itself (the same file under
// another name or a link) or the target exists and is not a regular file. The
// copy is written beside the target and renamed over it when complete, so a
// failed copy leaves an existing target as it was.
bool copyFile(const std::wstring& from, const std::wstring& to);

// Makes the file exist: created empty when missing, an existing one untouched.
// False for a name that is not a regular file.
bool createIfMissing(const std::wstring& name);

// Appends the bytes to the file (created when missing) with one write, so that
// lines of several writers do not interleave. True when all bytes were written.
// A name that is not a regular file (a FIFO, a device, a folder) is refused
// at once.
bool appendToFile(const std::wstring& name, const std::string& bytes);

} // namespace tarntools::platform
