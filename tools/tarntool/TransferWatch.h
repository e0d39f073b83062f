// tarntool: watching an FTP transfer. Draws a progress bar on stderr when it
// is a terminal (bytes, percent when the size is known, rate, time left),
// turns a Ctrl-C caught by tarntools::platform::catchInterrupt into a clean
// abort of the transfer, and keeps the last error
// and reply for the failure message.
#pragma once

#include <tarntools/ftp/FTPClient.h>

#include <chrono>
#include <string>
#include <vector>

namespace tarntool {

// Bytes as "512 B", "1.5 MiB" and so on.
std::string humanBytes(double bytes);

class TransferWatch : public nsFTP::CFTPClient::CNotification
{
public:
    TransferWatch(nsFTP::CFTPClient& client, bool bar) : client_(client), bar_(bar) {}

    void OnDownloadStart(const std::string&, const std::wstring&, long remoteSize) override { begin(remoteSize); }
    void OnUploadStart(const std::wstring&, const std::string&, long localSize) override { begin(localSize); }
    void OnDataChunkReceived(const std::vector<char>&, long count) override { chunk(count); }
    void OnDataChunkSent(const std::vector<char>&, long count) override { chunk(count); }
    void OnDownloadEnd(const std::string&, const std::wstring&, long, bool) override { end(); }
    void OnUploadEnd(const std::wstring&, const std::string&, long) override { end(); }
    void OnError(const std::string& message, const std::string&, unsigned long) override { lastError = message; }
    void OnReplyReceived(const nsFTP::CReply& reply) override { lastReply = reply.Text(); }

    // Why an operation failed, as one line.
    std::string why() const;

    std::string lastError;
    std::string lastReply;

private:
    void begin(long size);
    void chunk(long count);
    void end();
    void draw(std::chrono::steady_clock::time_point now) const;

    nsFTP::CFTPClient& client_;
    const bool bar_;
    long expected_ = 0;
    long done_ = 0;
    std::chrono::steady_clock::time_point start_, last_;
};

} // namespace tarntool
