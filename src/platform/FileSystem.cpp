// Platform layer, both systems: folders made through the standard file-system
// library, which both systems reach by the names fileSystemPath gives.
#include "platform/FileSystem.h"

#include <system_error>

namespace tarntools::platform {

bool createFolders(const std::wstring& folder)
{
    try {
        const std::filesystem::path path = fileSystemPath(folder).lexically_normal();
        std::error_code ec;
        if (std::filesystem::create_directories(path, ec))
            return true;
        return !ec && std::filesystem::is_directory(path, ec);
    } catch (...) {
        // Whatever the file-system library throws (an empty name, a bad path, no
        // memory) is a folder that was not made.
        return false;
    }
}

} // namespace tarntools::platform
