// Platform layer: machine-wide settings of other applications.
#pragma once

#include <string>

namespace tarntools::platform {

// The folder of machine-wide configuration files: the first folder named in
// $XDG_CONFIG_DIRS, else /etc/xdg.
std::string machineConfigFolder();

// Reads the file of that name (relative to machineConfigFolder) as "name=value"
// lines (LF or CR LF; blanks around name and value ignored) and gives the value
// of the first line whose name matches exactly, as the bytes of the file. False
// when the file or the name is missing.
bool readMachineSetting(const std::string& file, const std::string& name, std::string& value);

} // namespace tarntools::platform
