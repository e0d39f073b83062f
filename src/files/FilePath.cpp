// The application folders. The two caches are module-level objects, defined
// with the others in src/ModuleObjects.cpp.
#include <tarntools/files/FilePath.h>

#include <tarntools/core/TarnConvert.h>
#include <tarntools/files/FileName.h>

#include "platform/FileSystem.h"
#include "platform/NativeName.h"

namespace {

const char* const kAppDataSubfolder = "Tarn";
const wchar_t* const kFallbackFolderW = L"./";

// Keeps everything up to and including the last separator of the system's
// names ('/' on POSIX, '\\' or '/' on Windows); a text without one stays whole.
void keepFolder(std::wstring& name)
{
    const std::size_t last = name.find_last_of(tarntools::platform::nameSeparators());
    if (last != std::wstring::npos)
        name.resize(last + 1);
}

// The folder of the running program, or the current folder when its name is unknown.
std::wstring programFolder()
{
    std::wstring folder = tarntools::platform::executableName();
    if (folder.empty())
        folder = kFallbackFolderW;
    keepFolder(folder);
    return folder;
}

} // namespace

const wchar_t* FilePath::GetUserAppDataPath()
{
    if (sUserAppPath.empty()) {
        const std::wstring folder = tarntools::platform::userDataFolder();
        if (!folder.empty()) {
            tarnsdll::FileName name(folder);
            name.AddName(kAppDataSubfolder);
            sUserAppPath = name.WString();
        }
    }
    return sUserAppPath.c_str();
}

const wchar_t* FilePath::GetAppPath()
{
    if (wsAppDataPath.empty())
        wsAppDataPath = programFolder();
    return wsAppDataPath.c_str();
}

FilePath& FilePath::operator=(const FilePath&)
{
    return *this;
}

std::string getStartPath()
{
    // Cut as wide text: in a multi-byte code page a separator's byte may also
    // be part of another character.
    std::string narrow;
    return tarnsdll::TarnConvert::UTF16_to_CP(programFolder().c_str(), narrow);
}
