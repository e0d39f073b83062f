// tarntool: watching the library's FTP client. Draws a progress line on
// stderr when it is a terminal (the file's name, a bar and percent when the
// size is known, bytes, rate, time left), fitted to the terminal's width and
// redrawn over itself, and ends a transfer with a one-line summary; shows the control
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

// How a transfer ended, for the JSON events.
struct TransferOutcome {
    bool success = false;
    std::string message; // the failure's message
    int exitCode = 0;
    std::string stored; // where the server stored an upload, when it said
};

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
    // are there already (a resume), and the bar counts from them. The name,
    // when given, leads the line.
    void begin(long long total, long long offset, const std::string& name = std::string());
    // The transfer ended; on success the summary line follows the bar.
    void end(bool success);
    void end(const TransferOutcome& outcome);
    // Instead of the bar: one JSON object per line ("start" with the name and
    // size, "progress", "end" with the bytes, seconds and result), on
    // standard error when toError, else on standard output.
    void useJsonEvents(bool toError);
    // Bytes moved by this run so far.
    long long moved() const { return moved_; }
    // Bytes that other clients moved for the transfer (the sessions of a
    // segmented download, with this watch detached from its own client),
    // counted as the client's own are. Call it on one thread only.
    void add(long long count) { chunk(count); }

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
    void chunk(long long count);
    void draw(std::chrono::steady_clock::time_point now) const;
    // The events' lines.
    void emit(const std::string& line) const;
    void emitStart();
    void emitProgress(std::chrono::steady_clock::time_point now) const;
    // Writes the text over the line the cursor is on, within the terminal's width.
    void show(const std::string& text, const char* end) const;

    nsFTP::CFTPClient& client_;
    bool bar_;
    enum class Events { none, output, error } events_ = Events::none;
    bool started_ = false;
    std::ostream* const dialogue_;
    bool running_ = false;
    std::string name_;
    long long total_ = -1;
    long long offset_ = 0;
    long long moved_ = 0;
    std::chrono::steady_clock::time_point start_, last_;
};

} // namespace tarntool
