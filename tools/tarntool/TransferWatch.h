// tarntool: watching the library's FTP client. Draws a progress bar on
// stderr when it is a terminal (bytes, percent when the size is known, rate,
// time left) and ends a transfer with a one-line summary; shows the control
// dialogue (passwords masked) when asked; turns Ctrl-C into an abort; and keeps
// what went wrong last, so that a failure names its cause.
#pragma once

#include <tarntools/ftp/FTPClient.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace tarntool {

// Bytes as "512 B", "1.5 MiB" and so on.
std::string humanBytes(double bytes);

class TransferWatch : public nsFTP::CFTPClient::CNotification
{
public:
    // bar: draw the progress bar and summary on stderr. dialogue: where the
    // control dialogue is shown, null for nowhere.
    TransferWatch(nsFTP::CFTPClient& client, bool bar, std::ostream* dialogue = nullptr);
    // Detaches itself, so that the client may outlive the watch.
    ~TransferWatch() override;
    TransferWatch(const TransferWatch&) = delete;
    TransferWatch& operator=(const TransferWatch&) = delete;

    // A transfer of total bytes (negative: unknown) starts; offset bytes of it
    // are there already (a resume), and the bar counts from them.
    void begin(long long total, long long offset);
    // The transfer ended; on success the summary line follows the bar.
    void end(bool success);
    // Bytes moved by this run so far.
    long long moved() const { return moved_; }

    void OnDataChunkReceived(const std::vector<char>&, long count) override { chunk(count); }
    void OnDataChunkSent(const std::vector<char>&, long count) override { chunk(count); }
    void OnError(const std::string& message, const std::string&, unsigned long) override;
    void OnCommandSent(const std::string& command) override;
    void OnReplyReceived(const nsFTP::CReply& reply) override;
    // "* TLS: <version, cipher, certificate, verification>" in the dialogue.
    void OnTlsState(const nsSocket::CTlsState& state) override;

    // Why the last operation failed, as a cause a user can act on:
    // "interrupted by Ctrl-C", "connection refused", "timed out after 2 s"
    // (timeoutSeconds, when known), "the server answered: 550 ...",
    // "connection closed by the server". With verbose the Winsock number of a
    // socket failure follows in parentheses. Server text is made printable.
    std::string why(unsigned timeoutSeconds = 0, bool verbose = false) const;

    // The library's last failure report since the last command ("Connect error
    // 0x0000274d"); empty when none.
    const std::string& lastError() const { return lastError_; }
    // The reply to the last command when it was negative (4xx, 5xx), first
    // line only; empty otherwise.
    const std::string& negativeReply() const { return negativeReply_; }

private:
    void chunk(long count);
    void draw(std::chrono::steady_clock::time_point now) const;

    nsFTP::CFTPClient& client_;
    const bool bar_;
    std::ostream* const dialogue_;
    std::string lastError_;
    std::string negativeReply_;
    bool running_ = false;
    long long total_ = -1;
    long long offset_ = 0;
    long long moved_ = 0;
    std::chrono::steady_clock::time_point start_, last_;
};

} // namespace tarntool
