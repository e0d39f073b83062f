// tarntool ftp get / put: one file's transfer on a logged-on session, which
// the commands of one file and those of several files share.
#pragma once

#include "FtpSession.h"
#include "LocalTarget.h"

#include <string>

namespace tarntool {

// Downloads the remote file into the target: a regular file through its part
// file, renamed once complete (--resume of the session's options goes on from
// the part), a device or FIFO directly, or standard output. Throws Failure
// with the cause's message and exit code; the part stays for --resume when the
// transfer was cut short (Ctrl-C, a time-out, a dropped connection).
void download(FtpSession& session, const std::string& remote, const LocalTarget& target, bool toStdout);

// Uploads the local file of size bytes (- and -1: standard input) to the
// remote path (STOR, APPE with --resume), or with unique by STOU into the
// working folder. Returns where the server stored a STOU, when it said; empty
// otherwise. Throws Failure with the cause's message and exit code.
std::string upload(FtpSession& session, const std::string& local, long long size, const std::string& remote,
                   bool unique);

} // namespace tarntool
