// tarntool ftp get / put of several files: the addresses or the glob of a
// download into a local folder, the local files of an upload into a remote
// folder. One session per server; a file that fails does not stop the others.
#pragma once

#include "FtpSession.h"

#include <string>
#include <vector>

namespace tarntool {

// Downloads the files the addresses name (an address whose last element is a
// glob names the files of its folder that match) into the local folder (the
// current folder when empty). Throws UsageError for an address that names no
// file, Failure for a folder that is not there (made with --create-dirs) or
// is not a folder, and at the end the summary of the files that failed.
void getSeveral(const ConnectionOptions& options, const std::vector<std::string>& addresses, const std::string& folder,
                bool json);

// Uploads the local files into the remote folder the address names (it ends
// in '/'), each by its own name; --create-dirs makes the folder first.
void putSeveral(const ConnectionOptions& options, const std::vector<std::string>& files, const std::string& address,
                bool json);

} // namespace tarntool
