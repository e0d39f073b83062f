// Platform layer: machine-wide settings of other applications.
#pragma once

#include <cstddef>
#include <string>

namespace tarntools::platform {

// The text value `name` among the machine-wide settings that the application
// `application` of `vendor` keeps (ASCII names such as "technet-GmbH",
// "Scantra", "SV90"), up to its first NUL. False when the setting is missing
// or does not fit maxUnits UTF-16 units and a terminating NUL.
//
// Windows: the registry value under HKEY_LOCAL_MACHINE\Software\<vendor>\<application>,
// opened for reading in the registry view of the running process; the value's
// type is not examined.
// POSIX: the "name=value" lines (LF or CR LF; blanks around name and value
// ignored; the first matching line counts) of the file <vendor>/<application>.conf
// in the first folder of $XDG_CONFIG_DIRS, else /etc/xdg; the value is UTF-8.
bool readMachineSetting(const char* vendor, const char* application, const char* name, std::size_t maxUnits,
                        std::wstring& value);

} // namespace tarntools::platform
