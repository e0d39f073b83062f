// tarntool: the command-line face of the tarntools library.
#include "Commands.h"
#include "ConfigFile.h"
#include "Output.h"
#include "UsageMessage.h"

#include <tarntools/Version.h>
#include <tarntools/core/TarnConvert.h>

#include "platform/Console.h"
#include "platform/SocketStartup.h"
#include "platform/ToolProcess.h"

#include <clocale>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using AddFamily = void (*)(CLI::App&);

// The command families, in the order --help lists them.
const AddFamily kFamilies[] = {
    tarntool::addPathCommands, // files

    tarntool::addUnitsCommands, // units

    // dxf
    tarntool::addDxfCommands,

    tarntool::addFtpCommands, // ftp
    tarntool::addFtpTransferCommands,
    tarntool::addFtpMirrorCommand,
    tarntool::addFtpManageCommands,

    tarntool::addUndoCommands, // undo

    // plot
    tarntool::addPlotCommands,

    // report

    // brand

    tarntool::addDemoCommand,
};

} // namespace

int main(int argc, char** argv)
{
    const tarntools::platform::SocketStartup sockets;
    if (!sockets.ok()) {
        std::cerr << "tarntool: " << sockets.failure() << "\n";
        return tarntool::kFailed;
    }
    std::setlocale(LC_ALL, "");
    // The tool's text is UTF-8 where the system lets it choose (Windows, whose
    // ANSI code page holds few characters), its arguments read as such.
    if (const char* codePage = tarntools::platform::useUtf8Console())
        tarnsdll::TarnConvert::SetCodePage(codePage);
    const std::vector<std::string> commandLine = tarntools::platform::utf8Arguments(argc, argv);

    CLI::App app{"tarntool - lengths, file names, FTP, DXF, undo files, plots and reports "
                 "of the laser-scanner tools"};
    // The tool's own version, and the one of the library it has loaded.
    app.set_version_flag("--version", std::string("tarntool ") + TARNTOOLS_VERSION_STRING + "\ntarntools library " +
                                          tarntools::version());
    app.require_subcommand(1);
    // Options begin with '-' on every system: on Windows CLI11 would also take
    // an argument beginning with '/' as an option, so that a path such as "/"
    // or "/tmp/x" would be lost. The command groups inherit the setting.
    app.allow_windows_style_options(false);
    for (AddFamily add : kFamilies)
        add(app);
    tarntool::ConfigFile::addOptions(app);

    std::unique_ptr<tarntool::ConfigFile> config;
    try {
        // The configuration file's settings are put into the command line
        // before the parse, so that the parser checks them as it checks the
        // user's own words.
        config = std::make_unique<tarntool::ConfigFile>(app, commandLine);
        std::vector<std::string> arguments = config->arguments();
        std::vector<char*> words;
        for (std::string& argument : arguments)
            words.push_back(&argument[0]);
        try {
            app.parse(static_cast<int>(words.size()), words.data());
        } catch (const CLI::CallForHelp& e) {
            app.exit(e);
        } catch (const CLI::CallForAllHelp& e) {
            app.exit(e);
        } catch (const CLI::CallForVersion& e) {
            tarntool::writeOutput(std::string(e.what()) + "\n");
        }
        tarntool::finishOutput();
    } catch (const CLI::ParseError& e) {
        const std::string message = tarntool::usageMessage(app, e);
        std::cerr << "tarntool: " << (config ? config->withOrigin(message) : message) << "\n";
        return tarntool::kUsage;
    } catch (const tarntool::UsageError& e) {
        std::cerr << "tarntool: " << e.what() << "\n";
        return tarntool::kUsage;
    } catch (const tarntool::Failure& e) {
        std::cerr << "tarntool: " << e.what() << "\n";
        return e.code;
    } catch (const std::exception& e) {
        std::cerr << "tarntool: " << e.what() << "\n";
        return tarntool::kFailed;
    }
    return tarntool::kSuccess;
}
