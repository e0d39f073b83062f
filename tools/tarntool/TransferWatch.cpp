// tarntool: the progress bar and the dialogue of FTP commands.
#include "TransferWatch.h"

#include "ServerText.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace tarntool {
namespace {

constexpr int kBarWidth = 30;
constexpr double kRedrawSeconds = 0.1;

} // namespace

std::string humanBytes(double bytes)
{
    const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    while (bytes >= 1024.0 && u < 4) {
        bytes /= 1024.0;
        ++u;
    }
    char text[32];
    std::snprintf(text, sizeof text, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
    return text;
}

TransferWatch::TransferWatch(nsFTP::CFTPClient& client, bool bar, std::ostream* dialogue)
    : client_(client), bar_(bar), dialogue_(dialogue)
{
    client_.AttachObserver(this);
}

TransferWatch::~TransferWatch()
{
    client_.DetachObserver(this);
}

void TransferWatch::OnError(const std::string& message, const std::string&, unsigned long)
{
    if (dialogue_)
        *dialogue_ << "! " << printable(message) << "\n";
}

void TransferWatch::OnCommandSent(const std::string& command)
{
    if (dialogue_)
        *dialogue_ << "> " << printable(command) << "\n";
}

void TransferWatch::OnTlsState(const nsSocket::CTlsState& state)
{
    if (dialogue_)
        *dialogue_ << "* TLS: " << printable(state.Text()) << "\n";
}

void TransferWatch::OnReplyReceived(const nsFTP::CReply& reply)
{
    if (!dialogue_)
        return;
    std::istringstream lines(reply.Text());
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        *dialogue_ << "< " << printable(line) << "\n";
    }
}

void TransferWatch::begin(long long total, long long offset)
{
    running_ = true;
    total_ = total;
    offset_ = offset;
    moved_ = 0;
    start_ = last_ = std::chrono::steady_clock::now();
}

void TransferWatch::OnDownloadStart64(const std::string&, const std::wstring&, long long size)
{
    if (running_ && total_ < 0 && size > 0)
        total_ = size;
}

void TransferWatch::chunk(long count)
{
    if (!running_ || count <= 0)
        return;
    moved_ += count;
    const auto now = std::chrono::steady_clock::now();
    if (bar_ && std::chrono::duration<double>(now - last_).count() >= kRedrawSeconds) {
        last_ = now;
        draw(now);
    }
}

void TransferWatch::end(bool success)
{
    if (!running_)
        return;
    running_ = false;
    if (!bar_)
        return;
    const auto now = std::chrono::steady_clock::now();
    draw(now);
    if (!success) {
        std::cerr << "\n";
        return;
    }
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(moved_) / seconds : 0.0;
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    std::ostringstream line;
    line << "\r" << humanBytes(static_cast<double>(moved_)) << " in " << time << " (" << humanBytes(rate) << "/s)";
    if (offset_ > 0)
        line << ", resumed at " << humanBytes(static_cast<double>(offset_));
    line << std::string(kBarWidth, ' ') << "\n";
    std::cerr << line.str() << std::flush;
}

void TransferWatch::draw(std::chrono::steady_clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(moved_) / seconds : 0.0;
    const long long done = offset_ + moved_;
    std::ostringstream line;
    line << "\r";
    if (total_ > 0) {
        const double part = std::min(1.0, static_cast<double>(done) / static_cast<double>(total_));
        const int filled = static_cast<int>(part * kBarWidth);
        line << "[" << std::string(static_cast<std::size_t>(filled), '#')
             << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] ";
        char percent[16];
        std::snprintf(percent, sizeof percent, "%3.0f%%", part * 100.0);
        line << percent << "  " << humanBytes(static_cast<double>(done)) << " of "
             << humanBytes(static_cast<double>(total_));
    } else {
        line << humanBytes(static_cast<double>(done));
    }
    line << "  " << humanBytes(rate) << "/s";
    if (total_ > 0 && rate > 0 && done < total_) {
        const long long left = static_cast<long long>(static_cast<double>(total_ - done) / rate);
        char eta[32];
        std::snprintf(eta, sizeof eta, "  %lld:%02lld left", left / 60, left % 60);
        line << eta;
    }
    line << "   ";
    std::cerr << line.str() << std::flush;
}

} // namespace tarntool
