// Platform layer, Windows: the tool's own process: the wide environment, the
// wide command line (CommandLineToArgvW) and the process id.
#include "platform/ToolProcess.h"

#include "platform/Utf8Windows.h"

#include <shellapi.h>

namespace tarntools::platform {

bool environmentVariable(const std::string& name, std::string& value)
{
    // The tool's variable names are ASCII, which widens unit by unit.
    const std::wstring wideName(name.begin(), name.end());
    std::wstring wide(MAX_PATH, L'\0');
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), &wide[0], static_cast<DWORD>(wide.size()));
    if (length >= wide.size()) { // too small: length is the size needed, its NUL included
        wide.resize(length);
        length = GetEnvironmentVariableW(wideName.c_str(), &wide[0], static_cast<DWORD>(wide.size()));
    }
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return false;
    wide.resize(length < wide.size() ? length : 0);
    return utf16ToUtf8(wide.c_str(), value);
}

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; words != nullptr && i < count; ++i) {
        std::string word;
        if (!utf16ToUtf8(words[i], word)) {
            arguments.clear();
            break;
        }
        arguments.push_back(word);
    }
    LocalFree(words);
    if (arguments.empty())
        arguments.assign(argv, argv + argc);
    return arguments;
}

unsigned long processId()
{
    return GetCurrentProcessId();
}

} // namespace tarntools::platform
