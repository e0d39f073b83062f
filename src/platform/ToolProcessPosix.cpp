// Platform layer, POSIX: the tool's own process: getenv, argv, getpid.
#include "platform/ToolProcess.h"

#include <cstdlib>
#include <unistd.h>

namespace tarntools::platform {

bool environmentVariable(const std::string& name, std::string& value)
{
    const char* text = std::getenv(name.c_str());
    if (text == nullptr)
        return false;
    value = text;
    return true;
}

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

unsigned long processId()
{
    return static_cast<unsigned long>(::getpid());
}

} // namespace tarntools::platform
