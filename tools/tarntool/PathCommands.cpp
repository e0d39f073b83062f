// tarntool path: file-name operations.
#include "Commands.h"

#include <tarntools/tarntools.h>

#include <iomanip>
#include <iostream>
#include <memory>

namespace tarntool {
namespace {

// Defines the path command and its three subcommands, each taking one required argument and
// printing one line. addPathCommands only registers them; the work happens when the parser runs
// the callback of the subcommand chosen. Results go to std::cout, while an unknown free space is
// thrown as a Failure.
const char* const kFreeSpaceUnknown = "cannot determine the free space of '";
const char* const kFreeSpaceHint = "' (its first element, or the whole absolute path, must exist)";

// Names on the command line are narrow text in the code page of the locale.
std::wstring wideArgument(const std::string& text)
{
    std::wstring wide;
    return tarnsdll::TarnConvert::CP_to_UTF16(text.c_str(), wide);
}

void normalize(const std::string& name)
{
    std::cout << tarnsdll::FileName(name).String() << "\n";
}

// The extension comes back as wide text and is converted to the code page before it is printed,
// since std::cout takes narrow text.
void extension(const std::string& name)
{
    const tarnsdll::FileName file(name);
    std::string narrow;
    std::cout << tarnsdll::TarnConvert::UTF16_to_CP(file.getExtW(), narrow) << "\n";
}

void freeSpace(const std::string& path)
{
    const float kiB = CheckFreeSpace::getFreeSpace(wideArgument(path));
    // A negative result is the sign of failure; 0 is a valid answer and is printed.
    if (kiB < 0.0f)
        throw Failure(kFreeSpaceUnknown + path + kFreeSpaceHint);
    // Fixed notation keeps large values whole: by default the stream would print 52428800 as
    // 5.24288e+07.
    std::cout << std::fixed << std::setprecision(0) << kiB << "\n";
}

} // namespace

void addPathCommands(CLI::App& app)
{
    auto* path = app.add_subcommand("path", "File names: canonical form, extension, free space");
    path->require_subcommand(1);

    // Each argument's storage is owned by its command's callback, so it outlives the parse.
    auto* normalizeCommand = path->add_subcommand("normalize", "Print the canonical form of NAME");
    auto normalizeName = std::make_shared<std::string>();
    normalizeCommand->add_option("NAME", *normalizeName, "File name")->required();
    // The pointer is captured by value; a reference to this local would dangle once
    // addPathCommands returns.
    normalizeCommand->callback([normalizeName] { normalize(*normalizeName); });

    auto* extCommand = path->add_subcommand("ext", "Print the extension of NAME (the text after its last '.')");
    auto extName = std::make_shared<std::string>();
    extCommand->add_option("NAME", *extName, "File name")->required();
    extCommand->callback([extName] { extension(*extName); });

    auto* freeCommand = path->add_subcommand("free-space", "Print the KiB free on the file system that holds PATH");
    auto freePath = std::make_shared<std::string>();
    freeCommand->add_option("PATH", *freePath, "A file or folder")->required();
    freeCommand->callback([freePath] { freeSpace(*freePath); });
}

} // namespace tarntool
