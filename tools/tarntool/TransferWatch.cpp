// tarntool: the progress bar and clean Ctrl-C of FTP transfers.
#include "TransferWatch.h"

#include "platform/Console.h"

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

std::string TransferWatch::why() const
{
    if (tarntools::platform::interruptRequested())
        return "interrupted; the transfer was aborted";
    if (!lastError.empty())
        return lastError;
    if (!lastReply.empty())
        return "the server answered: " + lastReply.substr(0, lastReply.find('\r'));
    return "no reply";
}

void TransferWatch::begin(long size)
{
    // A resumed download counts from the part already there.
    expected_ = size;
    done_ = 0;
    start_ = last_ = std::chrono::steady_clock::now();
}

void TransferWatch::chunk(long count)
{
    if (tarntools::platform::interruptRequested() && client_.IsTransferringData())
        client_.Abort();
    done_ += count;
    const auto now = std::chrono::steady_clock::now();
    if (bar_ && std::chrono::duration<double>(now - last_).count() >= kRedrawSeconds) {
        last_ = now;
        draw(now);
    }
}

void TransferWatch::end()
{
    if (bar_) {
        draw(std::chrono::steady_clock::now());
        std::cerr << "\n";
    }
}

void TransferWatch::draw(std::chrono::steady_clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0.0;
    std::ostringstream line;
    line << "\r";
    if (expected_ > 0) {
        const double part = std::min(1.0, static_cast<double>(done_) / static_cast<double>(expected_));
        const int filled = static_cast<int>(part * kBarWidth);
        line << "[" << std::string(static_cast<std::size_t>(filled), '#')
             << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] ";
        char percent[16];
        std::snprintf(percent, sizeof percent, "%3.0f%%", part * 100.0);
        line << percent << "  " << humanBytes(static_cast<double>(done_)) << " of "
             << humanBytes(static_cast<double>(expected_));
    } else {
        line << humanBytes(static_cast<double>(done_));
    }
    line << "  " << humanBytes(rate) << "/s";
    if (expected_ > 0 && rate > 0 && done_ < expected_) {
        const long left = static_cast<long>(static_cast<double>(expected_ - done_) / rate);
        char eta[32];
        std::snprintf(eta, sizeof eta, "  %ld:%02ld left", left / 60, left % 60);
        line << eta;
    }
    line << "   ";
    std::cerr << line.str() << std::flush;
}

} // namespace tarntool
