// Why a call of the FTP client failed: a cause from a fixed set, the text the
// observers heard, the server's whole last reply and the system's error.
#pragma once

#include <string>
#include <vector>

namespace nsFTP {

enum class FailureCause {
    None,                  // nothing failed
    ConnectionRefused,     // the server could not be reached (refused, unreachable, no such host)
    TimedOut,              // a wait's time-out or the deadline's limit ran out
    ConnectionClosed,      // the server closed or broke the connection
    LogonRefused,          // the greeting or a logon step was refused
    TlsRefused,            // AUTH TLS, PBSZ or PROT was refused, or the TLS handshake failed
    TlsVerificationFailed, // the server's certificate was not accepted
    RemoteFileRefused,     // the server refused a command on a file or folder (missing, no permission)
    LocalFileError,        // a local file or the caller's sink or source failed
    SizeMismatch,          // the bytes moved differ from the size the server stated
    Cancelled,             // the deadline was cancelled or the transfer aborted
    ProtocolError,         // a reply that breaks the protocol, or none where one was due
};

struct Failure {
    FailureCause cause = FailureCause::None;
    // The failure as OnError told the observers; for a refusal the reply's text.
    std::string text;
    // Every line of the server's last reply, without line ends; empty when none came.
    std::vector<std::string> reply;
    // The Winsock number of a socket failure, errno of a local file failure; 0 otherwise.
    int systemError = 0;
    // The command whose reply was the refusal ("AUTH TLS"; a PASS line as
    // "PASS ****"); empty when the failure was not a refusal.
    std::string command;
};

} // namespace nsFTP
