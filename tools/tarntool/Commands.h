// tarntool: the command families and the rules every command follows.
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarntool {

// Exit codes of every command: one per cause of a failure (the FTP commands
// tell them apart; the man page and the README list them).
enum ExitCode {
    kSuccess = 0,
    kFailed = 1, // any other failure
    kUsage = 2,
    kConnectionFailed = 3, // the server refused the connection, or it failed
    kTimedOut = 4,         // --timeout or --max-time ran out
    kLogonRefused = 5,
    kRemoteRefused = 6, // the remote file or folder is missing or was refused
    kTlsFailed = 7,     // TLS refused, or the certificate not accepted
    kLocalFileError = 8,
    kMismatch = 9,     // the bytes moved differ from the size the server stated
    kPartlyDone = 10,  // several files, some of which failed
    kInterrupted = 130 // Ctrl-C (128 + SIGINT, as shells report it)
};

// Thrown by a command whose operation failed (exit code 1 unless it says) ...
struct Failure : std::runtime_error {
    explicit Failure(const std::string& what, ExitCode exitCode = kFailed) : std::runtime_error(what), code(exitCode) {}
    ExitCode code;
};
// ... or whose arguments make no sense beyond what the parser checks (exit code 2).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file name as the command line gives it (UTF-8) in the file system's own
// form: std::filesystem and the streams would read a narrow name in the ANSI
// code page on Windows. utf8Name is the way back, for messages and remote names.
inline std::filesystem::path localPath(const std::string& utf8Name)
{
    return std::filesystem::u8path(utf8Name);
}
inline std::string utf8Name(const std::filesystem::path& path)
{
    return path.u8string();
}

// Throws Failure "cannot read NAME: no such file" (or ": not a regular
// file") unless the name is a regular file, so that a folder or a FIFO where a
// file was meant is refused before the stream opens (and never blocks it).
inline void requireRegularFile(const std::string& name)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(localPath(name), error);
    if (!std::filesystem::exists(status))
        throw Failure("cannot read " + name + ": no such file");
    if (!std::filesystem::is_regular_file(status))
        throw Failure("cannot read " + name + ": not a regular file");
}

// Throws Failure "cannot create NAME: ..." when the name is a folder or its
// folder is missing, causes that a failed open names on no system.
inline void requireCreatable(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path path = localPath(name);
    if (std::filesystem::is_directory(path, error))
        throw Failure("cannot create " + name + ": it is a folder");
    const std::filesystem::path folder = path.parent_path();
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return;
    throw Failure("cannot create " + name + ": " + utf8Name(folder) +
                  (std::filesystem::exists(folder, error) ? " is not a folder" : " does not exist"));
}

// Each family adds its subcommands to the application; a command does its work
// in its callback, prints its result on stdout and throws on failure.
void addPathCommands(CLI::App& app); // files

void addUnitsCommands(CLI::App& app); // units

// dxf
void addDxfCommands(CLI::App& app);

void addFtpCommands(CLI::App& app);         // ftp
void addFtpTransferCommands(CLI::App& app); // ftp: get, put, ls (after addFtpCommands)
void addFtpMirrorCommand(CLI::App& app);    // ftp: mirror (after addFtpCommands)
void addFtpManageCommands(CLI::App& app);   // ftp: rm, mv, mkdir, rmdir (after addFtpCommands)

void addUndoCommands(CLI::App& app); // undo

// plot
void addPlotCommands(CLI::App& app); // plot

// report

// brand

void addDemoCommand(CLI::App& app); // the whole pipeline

} // namespace tarntool
