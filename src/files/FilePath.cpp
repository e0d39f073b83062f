// The application folders. The two caches are module-level objects, defined
// with the others in src/ModuleObjects.cpp.
#include <tarntools/files/FilePath.h>

#include <tarntools/core/TarnConvert.h>
#include <tarntools/files/FileName.h>

#include "platform/Files.h"

namespace {

const char* const kAppDataSubfolder = "Tarn";
const wchar_t* const kFallbackFolderW = L"./";
const char* const kFallbackFolder = "./";

// Keeps everything up to and including the last '/'; a text without one stays whole.
template <typename String>
void keepFolder(String& name)
{
    const std::size_t last = name.rfind('/');
    if (last != String::npos)
        name.resize(last + 1);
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
    if (wsAppDataPath.empty()) {
        wsAppDataPath = kFallbackFolderW;
        const std::wstring program = tarntools::platform::executableName();
        if (!program.empty())
            wsAppDataPath = program;
        keepFolder(wsAppDataPath);
    }
    return wsAppDataPath.c_str();
}

FilePath& FilePath::operator=(const FilePath&)
{
    return *this;
}

std::string getStartPath()
{
    std::string folder = kFallbackFolder;
    const std::wstring program = tarntools::platform::executableName();
    if (!program.empty())
        tarnsdll::TarnConvert::UTF16_to_CP(program.c_str(), folder);
    keepFolder(folder);
    return folder;
}
