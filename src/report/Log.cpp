// The log file: one open-append-close per line through the platform layer.
#include <tarntools/report/Log.h>

#include "platform/FileAccess.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace tarn {
namespace {

// Appends lines to a named file, each with a line feed added. The constructors and SetLogFileName
// set the name and with it the shared flags named_ and enabled_; operator() does the writing, and
// print and printf end in it. Nothing is written while enabled_ is false.
constexpr char kLineEnd = '\n';
// Most lines fit; a longer one is formatted again into a buffer of its size.
constexpr std::size_t kFormatBuffer = 1024;

} // namespace

Log::Log() = default;

Log::Log(const char* name)
{
    SetLogFileName(name);
}

Log::Log(const std::string& name)
{
    SetLogFileName(name);
}

Log::Log(const wchar_t* name)
{
    SetLogFileName(name);
}

Log::Log(const std::wstring& name)
{
    SetLogFileName(name);
}

Log::Log(const tarnsdll::FileName& name)
{
    SetLogFileName(name);
}

// The name's copy constructor would normalise it; assignment keeps it as held.
Log::Log(const Log& other) : named_(other.named_), enabled_(other.enabled_)
{
    name_ = other.name_;
}

Log& Log::operator=(const Log& other)
{
    named_ = other.named_;
    enabled_ = other.enabled_;
    name_ = other.name_;
    return *this;
}

Log::~Log() = default;

void Log::SetLogFileName(const char* name)
{
    if (!name)
        return;
    name_ = name;
    // An empty name switches the log off; any other switches it on, even after Enable(false). A
    // null name changes nothing.
    named_ = enabled_ = !name_.WString().empty();
}

void Log::SetLogFileName(const std::string& name)
{
    SetLogFileName(name.c_str());
}

void Log::SetLogFileName(const wchar_t* name)
{
    if (!name)
        return;
    name_ = name;
    named_ = enabled_ = !name_.WString().empty();
}

void Log::SetLogFileName(const std::wstring& name)
{
    SetLogFileName(name.c_str());
}

void Log::SetLogFileName(const tarnsdll::FileName& name)
{
    SetLogFileName(name.w_str());
}

void Log::Enable(bool on)
{
    // Ignored without a name, so that a log with no file to write to can't be switched on.
    if (named_)
        enabled_ = on;
}

bool Log::IsEnabled() const
{
    return enabled_;
}

const char* Log::LogFileName() const
{
    return name_.c_str();
}

void Log::operator()(const char* text)
{
    if (!enabled_ || !text)
        return;
    std::string line(text);
    line.push_back(kLineEnd);
    tarntools::platform::appendToFile(name_.WString(), line);
}

void Log::print(const char* text)
{
    (*this)(text);
}

void Log::print(std::string& text)
{
    (*this)(text.c_str());
}

void Log::printf(const char* format, ...)
{
    if (!enabled_ || !format)
        return;
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass over the arguments needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    bool formatted = n >= 0;
    std::string longLine;
    // n leaves out the NUL, so 1023 characters fit the buffer and 1024 take the second pass.
    if (formatted && static_cast<std::size_t>(n) >= sizeof buffer) {
        try {
            longLine.resize(static_cast<std::size_t>(n));
            std::vsnprintf(longLine.data(), longLine.size() + 1, format, again);
        } catch (...) {
            // Caught here so that va_end(again) below is still reached; the line is then dropped.
            formatted = false;
        }
    }
    va_end(again);
    if (!formatted)
        return;
    try {
        (*this)(longLine.empty() ? buffer : longLine.c_str());
    } catch (...) {
        // A line that cannot be had is dropped, like one that cannot be written.
    }
}

void Log::Clear()
{
    // Deletes the file even while the log is disabled.
    if (named_)
        name_.Delete();
}

} // namespace tarn
