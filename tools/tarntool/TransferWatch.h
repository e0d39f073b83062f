// tarntool: watching the library's FTP client. Draws a progress bar on
// stderr when it is a terminal (bytes, percent when the size is known, rate,
// time left) and ends a transfer with a one-line summary; shows the control
// dialogue (passwords masked) when asked. Why a call failed is the client's
// LastFailure, not what the watch heard.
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

    // The size the server stated becomes the bar's total when begin had none.
    void OnDownloadStart64(const std::string&, const std::wstring&, long long size) override;
    void OnDataChunkReceived(const std::vector<char>&, long count) override { chunk(count); }
    void OnDataChunkSent(const std::vector<char>&, long count) override { chunk(count); }
    void OnError(const std::string& message, const std::string&, unsigned long) override;
    void OnCommandSent(const std::string& command) override;
    void OnReplyReceived(const nsFTP::CReply& reply) override;
    // "* TLS: <version, cipher, certificate, verification>" in the dialogue.
    void OnTlsState(const nsSocket::CTlsState& state) override;

private:
    void chunk(long count);
    void draw(std::chrono::steady_clock::time_point now) const;

    nsFTP::CFTPClient& client_;
    const bool bar_;
    std::ostream* const dialogue_;
    bool running_ = false;
    long long total_ = -1;
    long long offset_ = 0;
    long long moved_ = 0;
    std::chrono::steady_clock::time_point start_, last_;
};

} // namespace tarntool
