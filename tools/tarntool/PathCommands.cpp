// tarntool path: file-name operations.
#include "Commands.h"

namespace tarntool {

void addPathCommands(CLI::App& app)
{
    auto* path = app.add_subcommand("path", "File names: canonical form, extension, free space");
    path->require_subcommand(1);
}

} // namespace tarntool
