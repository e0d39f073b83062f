// A log file that takes one line per call.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/files/FileName.h>

#include <string>

namespace tarn {

// Appends lines of narrow text to a file. No file is held open: each line opens
// the file, appends its bytes and a line feed (LF only, no time stamp, no
// conversion) with one write, and closes it, so the file may be read, deleted or
// shared meanwhile. Lines of several logs, threads or processes writing to one
// file never overwrite or split each other; a line of any length is written
// whole. A line that cannot be written (a missing folder, say) is dropped
// silently and no folder is created; the next line tries again.
//
// A log without a name never writes. Setting a non-empty name switches logging
// on, an empty one switches it off. The name is used exactly as given, never
// normalised: a copy, and Clear, use the very same file name.
class TARNTOOLS_API Log
{
public:
    Log();
    // As SetLogFileName; a null pointer gives a log without a name.
    explicit Log(const char* name);
    explicit Log(const std::string& name);
    explicit Log(const wchar_t* name);
    explicit Log(const std::wstring& name);
    explicit Log(const tarnsdll::FileName& name);
    // Copy the flags and the name exactly as held.
    Log(const Log& other);
    Log& operator=(const Log& other);
    ~Log();

    // Assigns the name without normalising (narrow text from the narrow code
    // page; strings and file names up to their first NUL) and sets the named and
    // the enabled flag to whether it is non-empty. A null pointer changes nothing.
    void SetLogFileName(const char* name);
    void SetLogFileName(const std::string& name);
    void SetLogFileName(const wchar_t* name);
    void SetLogFileName(const std::wstring& name);
    void SetLogFileName(const tarnsdll::FileName& name);

    // Switches writing on or off; does nothing on a log without a name.
    void Enable(bool on);
    bool IsEnabled() const;
    // The name in the narrow code page.
    const char* LogFileName() const;

    // Write one line when enabled. A null text writes nothing.
    void operator()(const char* text);
    void print(const char* text);
    void print(std::string& text); // up to its first NUL
    // Formats with the printf rules and writes the result as one line; never
    // throws (a line that cannot be formatted is dropped).
    void printf(const char* format, ...) TARNTOOLS_PRINTF_FORMAT(2, 3);

    // Deletes the log file when the log has a name, enabled or not; the next line
    // starts a new file. The flags and the name stay.
    void Clear();

private:
    bool named_ = false;
    bool enabled_ = false;
    tarnsdll::FileName name_;
};

} // namespace tarn
