// tarntool: standard output with its write errors reported.
#include "Output.h"

#include "Commands.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace tarntool {
namespace {

const char* const kCannotWrite = "cannot write to standard output: ";

// The first failure's errno, kept until finishOutput reports it.
int g_outputError = 0;

void noteFailure()
{
    if (g_outputError == 0)
        g_outputError = errno != 0 ? errno : EIO;
}

// Writes to stdout; false, with the cause noted, when the bytes did not all
// go (or an earlier write failed).
bool put(const char* data, std::size_t size)
{
    if (size == 0)
        return true;
    if (g_outputError != 0)
        return false;
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) == size)
        return true;
    noteFailure();
    return false;
}

// std::cout's buffer: what the commands print goes to stdout through put, so
// that a failure's cause is the errno of the write that failed. The Windows C
// runtime writes a stdout that is not a console at once, long before the flush
// at the end, when errno would name nothing.
class OutputBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return put(&ch, 1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        return size > 0 && put(data, static_cast<std::size_t>(size)) ? size : 0;
    }
};

// Puts the buffer under std::cout for the program's life (<iostream> has made
// std::cout before this file's objects).
struct CoutThroughPut {
    OutputBuffer buffer;
    std::streambuf* previous;
    CoutThroughPut() : previous(std::cout.rdbuf(&buffer)) {}
    ~CoutThroughPut() { std::cout.rdbuf(previous); }
    CoutThroughPut(const CoutThroughPut&) = delete;
    CoutThroughPut& operator=(const CoutThroughPut&) = delete;
};

CoutThroughPut g_coutThroughPut;

} // namespace

namespace {

std::string lowerFirst(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

std::string systemErrorText(int error)
{
    return lowerFirst(std::strerror(error));
}

std::string systemErrorText(const std::error_code& error)
{
    return lowerFirst(error.message());
}

void writeOutput(const std::string& text)
{
    put(text.data(), text.size());
}

void finishOutput()
{
    errno = 0;
    std::cout.flush();
    if (!std::cout)
        noteFailure();
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        noteFailure();
    if (g_outputError != 0)
        throw Failure(kCannotWrite + systemErrorText(g_outputError));
}

} // namespace tarntool
