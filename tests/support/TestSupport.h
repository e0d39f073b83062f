// Helpers shared by the test programs: a temporary folder, whole-file reading
// and writing, and running a command with its output captured.
#pragma once

#include <tarntools/Export.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarntools-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // The path of a name inside the folder, as text.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

struct CommandResult {
    int exitCode = -1;      // the command's exit code; -1 when it did not exit normally
    std::string out;        // standard output (standard error goes to errFile's text)
    std::string err;
};

// Runs a shell command line; stdout and stderr are captured separately.
inline CommandResult run(const std::string& commandLine)
{
    TempDir scratch;
    const std::string outFile = scratch / "out", errFile = scratch / "err";
    const std::string full = commandLine + " >'" + outFile + "' 2>'" + errFile + "' </dev/null";
    const int status = std::system(full.c_str());
    CommandResult r;
    r.exitCode = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    return r;
}

// The text printf writes for the format and arguments: the reference the
// library's formatted numbers are compared with.
TARNTOOLS_PRINTF_FORMAT(1, 2) inline std::string printed(const char* format, ...);

inline std::string printed(const char* format, ...)
{
    char text[4096]; // room for the longest expected number (1100 decimals)
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return n > 0 ? std::string(text) : std::string();
}

// Single-quotes a word for the shell.
inline std::string quote(const std::string& word)
{
    std::string q = "'";
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The tarntool program of this build, with arguments already quoted.
inline CommandResult tarntool(const std::string& arguments)
{
    return run(std::string(TARNTOOL_PATH) + " " + arguments);
}

} // namespace testsupport
