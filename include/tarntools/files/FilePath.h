// The folders of the application: the user's application-data folder and the
// folder of the running program.
#pragma once

#include <tarntools/Export.h>

#include <string>

// The two queries fill their cache on the first successful call and keep it
// until the library is unloaded; the returned pointers point into the caches and
// so live as long as the library. The caches are filled without locking: the
// first calls must not race.
class TARNTOOLS_API FilePath
{
public:
    // The user's application-data folder followed by "Tarn", normalised, with
    // forward slashes ($XDG_DATA_HOME, else $HOME/.local/share). The folder is not
    // created. Empty text when neither variable is set; the next call asks again.
    static const wchar_t* GetUserAppDataPath();
    // The folder of the process's program file, up to and including the last
    // separator ('/' on POSIX, '\\' or '/' on Windows); "./" when the program's name cannot be read. Not a normalised
    // FileName.
    static const wchar_t* GetAppPath();

    FilePath& operator=(const FilePath&); // copies nothing: there is no state

    static std::wstring sUserAppPath;  // cache of GetUserAppDataPath
    static std::wstring wsAppDataPath; // cache of GetAppPath
};

// The folder of GetAppPath as narrow text, computed anew on each call.
TARNTOOLS_API std::string getStartPath();
