// Preparing projects for Scantra, the registration application of technet GmbH.
#pragma once

#include <tarntools/Export.h>

#include <string>

// Scantra works on copies of the application's project files (".tarnprj"); this
// class names and makes those copies and reads where Scantra is installed. It
// carries no data; every operation is static and may run on any thread.
class TARNTOOLS_API ScantraBasic
{
public:
    ScantraBasic();
    ScantraBasic(const ScantraBasic& other);
    ScantraBasic& operator=(const ScantraBasic& other);
    virtual ~ScantraBasic();

    // The name of the Scantra copy of the project file: beside the project, with
    // the base name's dots and blanks made '_', then "_scantra.tarnprj" (a
    // ".tarnprj" ending, in any case, is replaced; another stays part of the base
    // name). A name without a folder gives a name without a folder. Separators
    // are the platform's own. Touches no file.
    static std::wstring Prj4Scantra(const std::wstring& project);

    // Copies the project file to the name Prj4Scantra gives, overwriting an
    // existing copy, and returns that name; empty text when the copy failed, so
    // that a caller never hands Scantra a file that is not there.
    static std::wstring copyPrj4Scantra(const std::wstring& project);

    // The start path Scantra recorded for the application, or empty text (no
    // setting, or one longer than 264 UTF-16 units). Here it is the value SV90 in
    // technet-GmbH/Scantra.conf of the machine's configuration folder
    // ($XDG_CONFIG_DIRS, first folder, else /etc/xdg), a "name=value" text file.
    static std::wstring getScantraStartPath();
};
