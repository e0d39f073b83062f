// An observer of the FTP client that records what it is told.
#pragma once

#include <tarntools/ftp/FTPClient.h>

#include <string>
#include <vector>

namespace ftptest {

// OnReplyReceived adds to replies and codes together, so the same index in both belongs to one
// reply. Commands and errors are separate lists, and the order between lists is not kept.
struct Recorder : nsFTP::CFTPClient::CNotification {
    std::vector<std::string> commands;
    std::vector<std::string> replies;
    std::vector<std::string> codes;
    std::vector<std::string> errors;

    void OnCommandSent(const std::string& command) override { commands.push_back(command); }
    void OnReplyReceived(const nsFTP::CReply& reply) override
    {
        replies.push_back(reply.Text());
        codes.push_back(reply.Code());
    }
    void OnError(const std::string& message, const std::string&, unsigned long) override { errors.push_back(message); }
    // Calling back() on an empty vector is undefined, hence the empty string before the first
    // reply.
    std::string lastReply() const { return replies.empty() ? std::string() : replies.back(); }
};

} // namespace ftptest
