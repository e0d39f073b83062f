// Helpers shared by the test programs: a temporary folder, whole-file reading
// and writing, running a command with its output captured, a bound on calls
// that might wait on a FIFO, and a thread with a small stack.
//
// The Windows build's test programs run under Wine, and the commands they run
// (the independent readers, the servers, tarntool itself through
// scripts/wine-run) run on the Linux side: run() hands the command line to
// /bin/sh, and the temporary folders live in a Linux folder that Wine shows
// on drive Z: (TARNTOOLS_TEST_TMPDIR), so that both sides name the same files.
#pragma once

#include <tarntools/Export.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <pthread.h>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#ifndef _WIN32
#  include <csignal>
#  include <fcntl.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace testsupport {

// A fresh folder under the system's temporary folder (or TARNTOOLS_TEST_TMPDIR
// when set), removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir()
    {
        const char* base = std::getenv("TARNTOOLS_TEST_TMPDIR");
        const std::filesystem::path root = base != nullptr && *base != '\0' ? std::filesystem::path(base)
                                                                            : std::filesystem::temp_directory_path();
        static std::mt19937_64 random(std::random_device{}());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto candidate = root / ("tarntools-" + std::to_string(random() % 1000000000));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("no temporary folder could be created under " + root.string());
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

// n bytes that do not repeat, the same for the same seed.
inline std::string randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(&bytes[i], &v, 8);
    }
    for (std::size_t i = n - n % 8; i < n; ++i)
        bytes[i] = static_cast<char>(rng());
    return bytes;
}

// The test files' names are UTF-8 text on both systems (the sources' literals),
// not the Windows ANSI code page.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out << content;
}

struct CommandResult {
    int exitCode = -1; // the command's exit code; -1 when it did not exit normally
    std::string out;   // standard output (standard error goes to errFile's text)
    std::string err;
};

#ifdef _WIN32
// A name under drive Z: (Wine's view of the Linux root) as the Linux side
// names it; other text unchanged.
inline std::string linuxName(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] == 'Z' || text[i] == 'z') && i + 2 < text.size() && text[i + 1] == ':' &&
            (text[i + 2] == '\\' || text[i + 2] == '/') &&
            (i == 0 || text[i - 1] == '\'' || text[i - 1] == ' ' || text[i - 1] == '=')) {
            std::size_t end = i + 2;
            while (end < text.size() && text[end] != '\'' && text[end] != ' ')
                ++end;
            std::string name = text.substr(i + 2, end - i - 2);
            for (char& c : name)
                if (c == '\\')
                    c = '/';
            out += name;
            i = end - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}
#endif

#ifdef _WIN32
// Starts the Linux shell on a script (its Linux name) without waiting; false
// when Wine could not start it. The shell's standard handles are NUL (a script
// redirects what it needs), so that it holds none of this program's.
bool startLinuxShell(const std::string& script);

// Text a Windows program wrote in text mode (lines ending in CR LF) with its
// lines ending in LF, as the expected texts are written.
inline std::string withLfLineEnds(const std::string& text)
{
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf += text[i];
    return lf;
}
#endif

// Runs a shell command line; stdout and stderr are captured separately.  The
// Windows build hands a Linux program the Linux names of the files on drive Z:,
// and tarntool.exe their own names; tarntool.exe writes its text in text mode,
// lines ending in CR LF as Windows programs' do, which the result gives as LF
// like the expected texts.
inline CommandResult run(const std::string& commandLine)
{
    TempDir scratch;
    const std::string outFile = scratch / "out", errFile = scratch / "err";
    CommandResult r;
#ifdef _WIN32
    // Wine starts the Linux shell but does not report its exit: the shell
    // writes its status into a file, and the test waits for it (bounded).
    const std::string statusFile = scratch / "status";
    const bool windowsProgram = commandLine.find(TARNTOOL_PATH) != std::string::npos;
    const std::string script = (windowsProgram ? commandLine : linuxName(commandLine)) +
                               linuxName(" >'" + outFile + "' 2>'" + errFile + "' </dev/null\n" + "echo $? >'" +
                                         statusFile + ".part' && mv '" + statusFile + ".part' '" + statusFile + "'\n");
    writeFile(scratch / "command.sh", script);
    const std::string scriptName = linuxName(scratch / "command.sh");
    if (!startLinuxShell(scriptName))
        return r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!std::filesystem::exists(statusFile) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (std::filesystem::exists(statusFile))
        r.exitCode = std::atoi(readFile(statusFile).c_str());
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    if (windowsProgram) {
        r.out = withLfLineEnds(r.out);
        r.err = withLfLineEnds(r.err);
    }
    return r;
#else
    const std::string full = commandLine + " >'" + outFile + "' 2>'" + errFile + "' </dev/null";
    const int status = std::system(full.c_str());
    r.exitCode = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
#endif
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

// The German (Germany) locale, with its decimal comma, by the name the C
// library knows: the Windows C runtime names locales after the language and
// the ANSI code page. The tarntool tests set it for tarntool by LC_ALL, which
// Wine turns into the program's Windows locale.
#ifdef _WIN32
inline constexpr const char* kGermanLocale = "German_Germany.1252";
#else
inline constexpr const char* kGermanLocale = "de_DE.UTF-8";
#endif
inline constexpr const char* kGermanLocaleForTarntool = "de_DE.UTF-8";

// Whether the C library knows the German locale; the C locale is set afterwards.
inline bool germanLocaleExists()
{
    const bool exists = std::setlocale(LC_ALL, kGermanLocale) != nullptr;
    std::setlocale(LC_ALL, "C");
    return exists;
}

// Single-quotes a word for the shell.
inline std::string quote(const std::string& word)
{
    std::string q = "'";
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Makes a file of that size whose last bytes are the tail and the rest a hole,
// so that files of gigabytes cost neither time nor disk: resize_file truncates
// the file upwards (under Wine as well, where SetEndOfFile truncates the Linux
// file). True when the file is there with that size.
inline bool writeSparseFile(const std::string& path, long long size, const std::string& tail)
{
    const long long hole = size - static_cast<long long>(tail.size());
    const std::filesystem::path name = std::filesystem::u8path(path);
    if (hole < 0)
        return false;
    {
        std::ofstream create(name, std::ios::binary | std::ios::app);
    }
    std::error_code ec;
    std::filesystem::resize_file(name, static_cast<std::uintmax_t>(hole), ec);
    if (ec)
        return false;
    {
        std::ofstream out(name, std::ios::binary | std::ios::app);
        out << tail;
    }
    return std::filesystem::file_size(name, ec) == static_cast<std::uintmax_t>(size);
}

// The last n bytes of a file (all of it when it is shorter).
inline std::string readFileTail(const std::string& path, std::size_t n)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary | std::ios::ate);
    const std::streamoff length = in.tellg();
    const std::streamoff from = length > static_cast<std::streamoff>(n) ? length - static_cast<std::streamoff>(n) : 0;
    in.seekg(from);
    std::string got(static_cast<std::size_t>(length - from), '\0');
    in.read(&got[0], static_cast<std::streamsize>(got.size()));
    return got;
}

// The tarntool program of this build, with arguments already quoted.
inline CommandResult tarntool(const std::string& arguments)
{
    return run(std::string(TARNTOOL_PATH) + " " + arguments);
}

#ifndef _WIN32
// Runs call on a thread of its own; true when it returned within the bound.
// A call still waiting then on the FIFO is released by opening the FIFO's two
// ends for a moment, again until it returns (with SIGPIPE ignored), so that
// the test fails instead of hanging.
inline bool returnsWithoutWaitingOn(const std::string& fifo, const std::function<void()>& call,
                                    std::chrono::seconds bound = std::chrono::seconds(10))
{
    std::promise<void> done;
    std::future<void> returned = done.get_future();
    std::thread worker([&] {
        call();
        done.set_value();
    });
    const bool inTime = returned.wait_for(bound) == std::future_status::ready;
    if (!inTime) {
        void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
        do {
            const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        } while (returned.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
        std::signal(SIGPIPE, previous);
    }
    worker.join();
    return inTime;
}
#endif

// Runs call on a new thread whose stack has the given size (std::thread cannot
// set one) and waits for it. False when the thread could not be started.
inline bool runWithStackSize(std::size_t bytes, const std::function<void()>& call)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    std::function<void()> run = call;
    pthread_t thread;
    const auto start = [](void* f) -> void* {
        (*static_cast<std::function<void()>*>(f))();
        return nullptr;
    };
    const bool started = pthread_attr_setstacksize(&attr, bytes) == 0 &&
                         pthread_create(&thread, &attr, start, &run) == 0;
    pthread_attr_destroy(&attr);
    return started && pthread_join(thread, nullptr) == 0;
}

} // namespace testsupport
