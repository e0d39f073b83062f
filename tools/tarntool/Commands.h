// tarntool: the command families and the rules every command follows.
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tarntool {

// Exit codes of every command.
enum ExitCode { kSuccess = 0, kFailed = 1, kUsage = 2 };

// Thrown by a command whose operation failed (exit code 1) ...
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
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

// Each family adds its subcommands to the application; a command does its work
// in its callback, prints its result on stdout and throws on failure.
void addPathCommands(CLI::App& app); // files

void addUnitsCommands(CLI::App& app); // units

// dxf
void addDxfCommands(CLI::App& app);

void addFtpCommands(CLI::App& app);         // ftp
void addFtpTransferCommands(CLI::App& app); // ftp: get, put, ls (after addFtpCommands)

void addUndoCommands(CLI::App& app); // undo

// plot
void addPlotCommands(CLI::App& app); // plot

// report

// brand

void addDemoCommand(CLI::App& app); // the whole pipeline

} // namespace tarntool
