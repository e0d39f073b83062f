// tarntool: standard output with its write errors reported.
#include "Output.h"

#include "Commands.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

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

} // namespace

std::string systemErrorText(int error)
{
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

void writeOutput(const std::string& text)
{
    if (text.empty() || g_outputError != 0)
        return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        noteFailure();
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
