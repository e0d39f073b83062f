// tarntool: the progress bar and the dialogue of FTP commands.
#include "TransferWatch.h"

#include "Output.h"
#include "ServerText.h"

#include "platform/Console.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

namespace tarntool {
namespace {

using tarntools::platform::StandardStream;

// Reports a file transfer from the FTP client's callbacks, either as one line redrawn over itself
// on standard error or as JSON events, one object per line, and separately copies the control
// dialogue to a stream. begin resets the counters and opens the transfer, chunk adds up the bytes
// and now and then redraws or emits, and end closes it with a summary line or an end event. Bytes
// that arrive outside begin and end are ignored, because running_ is false then. Only one of bar_
// and events_ is in use once JSON events are chosen.
constexpr std::size_t kBarWidth = 30;
// The least of the name and of the bar worth showing.
constexpr std::size_t kNameAtLeast = 8;
// Counts the cells between the brackets only; the space before the bar and the two brackets are
// the "+ 3" wherever this is used.
constexpr std::size_t kBarAtLeast = 10;
// The least time between two redraws or progress events. chunk measures it from last_, which begin
// sets, so a transfer shorter than this shows nothing until end.
constexpr double kRedrawSeconds = 0.1;
const char* const kCutMark = "...";

// A name as a JSON field: the text, and the bytes in hex as KEY_hex beside it
// when it is not UTF-8 (as ls --json gives names).
std::string jsonName(const std::string& key, const std::string& name)
{
    // jsonString brings its own quotes, while the key is written as it is and must need no
    // escaping.
    std::string field = "\"" + key + "\": " + jsonString(name);
    if (!isValidUtf8(name))
        field += ", \"" + key + "_hex\": \"" + hexBytes(name) + "\"";
    return field;
}

// A count, or null when it is not known.
std::string jsonCount(long long n)
{
    return n < 0 ? std::string("null") : std::to_string(n);
}

// Goes through a double of seconds so that the fraction survives: 1500 ms gives 1.500.
std::string jsonSeconds(std::chrono::steady_clock::duration elapsed)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double>(elapsed).count());
    return text;
}

// The columns a line may use: all but the terminal's last.
std::size_t columns(int terminalWidth)
{
    // A width of 1, 0 or less still gives one column, so callers never work with a room of 0. A
    // width of 80 gives 79.
    return terminalWidth > 1 ? static_cast<std::size_t>(terminalWidth - 1) : 1;
}

bool startsCharacter(char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character. Of the
    // two bytes C3 A9, the first counts and the second does not.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The columns a text takes: one per character (the text is printable UTF-8).
std::size_t width(const std::string& text)
{
    std::size_t n = 0;
    for (const char c : text)
        n += startsCharacter(c);
    return n;
}

// The first characters of the text that fit the columns.
std::string cut(const std::string& text, std::size_t room)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // n moves on only at the start of a character, so a cut never splits one. With "abcdef"
        // and room 3, n is 3 at the 'd' and "abc" is returned; room 0 gives an empty text.
        if (startsCharacter(text[i]) && n++ == room)
            return text.substr(0, i);
    }
    return text;
}

// The name within the columns: its end, where names differ most, after "...".
std::string fitName(const std::string& name, std::size_t room)
{
    const std::size_t w = width(name);
    if (w <= room)
        return name;
    const std::size_t mark = std::string(kCutMark).size();
    // No space for any of the name beside the mark, so only as many dots as fit are shown.
    if (room <= mark)
        return cut(kCutMark, room);
    // The characters to drop from the front so that mark and rest fill the room exactly.
    // "reports-2.csv" has 13; in a room of 9 the rest gets 6, skip is 7 and the result is
    // "...-2.csv".
    const std::size_t skip = w - (room - mark);
    std::size_t i = 0, seen = 0;
    for (; i < name.size(); ++i)
        if (startsCharacter(name[i]) && seen++ == skip)
            break;
    return kCutMark + name.substr(i);
}

} // namespace

std::string humanBytes(double bytes)
{
    const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    // Stops at the last unit, so larger values just grow in TiB. 1536 is divided once and gives
    // "1.5 KiB"; plain bytes are shown without decimals.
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
    // From here on the client calls this object, and client_ is only a reference: the client must
    // still exist when the destructor detaches.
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
    // The reply is split before printable sees it, since printable would turn the line breaks
    // themselves into \x0A and run a reply of several lines into one.
    std::istringstream lines(reply.Text());
    std::string line;
    while (std::getline(lines, line)) {
        // getline takes away only the \n; a \r left from a CRLF ending would be shown as \x0D.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        *dialogue_ << "< " << printable(line) << "\n";
    }
}

void TransferWatch::begin(long long total, long long offset, const std::string& name)
{
    // Everything that belongs to one transfer is set anew, so one watch can follow several in
    // turn. The start event is not sent yet: it waits for the first sign of data or for the end,
    // so that a size stated by the server can still go into it.
    running_ = true;
    name_ = name;
    total_ = total;
    offset_ = offset;
    moved_ = 0;
    started_ = false;
    start_ = last_ = std::chrono::steady_clock::now();
}

void TransferWatch::useJsonEvents(bool toError)
{
    // Turning the bar off here is what lets chunk and end treat bar and events as alternatives.
    // begin leaves events_ alone, so the choice holds for later transfers too.
    bar_ = false;
    events_ = toError ? Events::error : Events::output;
}

void TransferWatch::emit(const std::string& line) const
{
    // Anything but output goes to standard error, Events::none included, so callers check for none
    // first. Each line is flushed so that a program reading a pipe gets the event when it happens.
    if (events_ == Events::output) {
        writeOutput(line + "\n");
        std::fflush(stdout);
    } else {
        std::cerr << line << "\n" << std::flush;
    }
}

void TransferWatch::emitStart()
{
    // Called from several places; started_ makes sure the event goes out once per transfer.
    if (events_ == Events::none || started_)
        return;
    started_ = true;
    emit("{\"event\": \"start\", " + jsonName("name", name_) + ", \"size\": " + jsonCount(total_) +
         ", \"offset\": " + std::to_string(offset_) + "}");
}

void TransferWatch::emitProgress(std::chrono::steady_clock::time_point now) const
{
    // The bytes include the offset here, to be compared with the size, while the end event gives
    // them without it. After a resume at 1000 and 500 bytes moved, progress says 1500 and end says
    // 500 with offset 1000.
    emit("{\"event\": \"progress\", \"bytes\": " + std::to_string(offset_ + moved_) +
         ", \"size\": " + jsonCount(total_) + ", \"seconds\": " + jsonSeconds(now - start_) + "}");
}

void TransferWatch::OnDownloadStart64(const std::string&, const std::wstring&, long long size)
{
    // Must come before emitStart, which writes total_. A total given to begin is kept, and a
    // stated size of 0 or less changes nothing.
    if (running_ && total_ < 0 && size > 0)
        total_ = size;
    if (running_)
        emitStart();
}

void TransferWatch::chunk(long long count)
{
    if (!running_ || count <= 0)
        return;
    moved_ += count;
    // Needed when no OnDownloadStart64 came before the data; after the first time it does nothing.
    emitStart();
    const auto now = std::chrono::steady_clock::now();
    // Chunks that come too soon after the last report are only counted; the next report or end
    // shows them.
    if ((bar_ || events_ != Events::none) && std::chrono::duration<double>(now - last_).count() >= kRedrawSeconds) {
        last_ = now;
        if (bar_)
            draw(now);
        else
            emitProgress(now);
    }
}

void TransferWatch::end(const TransferOutcome& outcome)
{
    if (running_ && events_ != Events::none) {
        // A transfer that moved no data still gets its start event before its end event.
        emitStart();
        const auto now = std::chrono::steady_clock::now();
        std::string line = "{\"event\": \"end\", " + jsonName("name", name_) +
                           ", \"bytes\": " + std::to_string(moved_) + ", \"offset\": " + std::to_string(offset_) +
                           ", \"seconds\": " + jsonSeconds(now - start_) + ", \"result\": \"" +
                           (outcome.success ? "ok" : "failed") + "\", \"exit\": " + std::to_string(outcome.exitCode);
        if (!outcome.success)
            line += ", \"message\": " + jsonString(outcome.message);
        if (!outcome.stored.empty())
            line += ", " + jsonName("stored", outcome.stored);
        emit(line + "}");
    }
    // Comes last because it clears running_, on which the event above depends. With events on,
    // bar_ is false and nothing is drawn.
    end(outcome.success);
}

void TransferWatch::end(bool success)
{
    if (!running_)
        return;
    // Cleared before the check of bar_, so the transfer is closed without a bar as well, and a
    // second end does nothing.
    running_ = false;
    if (!bar_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Brings the line up to date with chunks counted since the last redraw. After a failure it
    // stays on the screen; after a success the summary is written over it.
    draw(now);
    if (!success) {
        std::cerr << "\n";
        return;
    }
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // Only the bytes of this run count, as those of the offset took none of this time.
    const double rate = seconds > 0 ? static_cast<double>(moved_) / seconds : 0.0;
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    const std::string shownName = printable(name_);
    std::string summary = humanBytes(static_cast<double>(moved_)) + " in " + time + " (" + humanBytes(rate) + "/s)";
    if (offset_ > 0)
        summary += ", resumed at " + humanBytes(static_cast<double>(offset_));
    const std::size_t room = columns(tarntools::platform::terminalColumns(StandardStream::error));
    // The 2 is the gap between name and summary. With 79 columns and a summary of 29 the name gets
    // 48; the comparison keeps the unsigned subtraction from wrapping, and a room of 0 leaves the
    // name out.
    show(fitName(shownName, room > width(summary) + 2 ? room - width(summary) - 2 : 0) + "  " + summary, "\n");
}

void TransferWatch::show(const std::string& text, const char* end) const
{
    // Never the terminal's last column: a line that fills it wraps on some
    // terminals and not on others, and a carriage return would then go back
    // to the wrong line. Blanks to the end cover what the last line left.
    const std::size_t room = columns(tarntools::platform::terminalColumns(StandardStream::error));
    const std::string line = cut(text, room);
    // cut has made the line no wider than room, so the number of blanks cannot wrap below zero.
    std::cerr << "\r" << line << std::string(room - width(line), ' ') << end << std::flush;
}

void TransferWatch::draw(std::chrono::steady_clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(moved_) / seconds : 0.0;
    const long long done = offset_ + moved_;
    const bool sized = total_ > 0;
    // Capped at 1 because more bytes than the stated total may arrive; otherwise filled would
    // exceed the bar's inside and the count of blanks below would wrap.
    const double part = sized ? std::min(1.0, static_cast<double>(done) / static_cast<double>(total_)) : 0.0;
    // What follows the bar, from the most to the least wanted; the least
    // wanted go first when the line is short.
    std::vector<std::string> fields;
    if (sized) {
        char percent[16];
        std::snprintf(percent, sizeof percent, "%3.0f%%", part * 100.0);
        fields.emplace_back(percent);
    }
    fields.push_back(humanBytes(static_cast<double>(done)));
    if (sized)
        fields.back() += " of " + humanBytes(static_cast<double>(total_));
    fields.push_back(humanBytes(rate) + "/s");
    if (sized && rate > 0 && done < total_) {
        // The conditions above keep the rate from being 0 and the rest from being negative. 90 MiB
        // left at 1 MiB/s give "1:30 left"; hours are not split off, so two hours read "120:00
        // left".
        const long long left = static_cast<long long>(static_cast<double>(total_ - done) / rate);
        char eta[32];
        std::snprintf(eta, sizeof eta, "%lld:%02lld left", left / 60, left % 60);
        fields.emplace_back(eta);
    }
    const std::size_t room = columns(tarntools::platform::terminalColumns(StandardStream::error));
    std::string tail;
    for (;;) {
        tail.clear();
        for (const std::string& field : fields)
            tail += "  " + field;
        // The first field is never dropped. " 42%", "42.0 MiB of 100.0 MiB", "2.0 MiB/s" and "0:29
        // left" take 51 columns with their gaps and need 72 with the least name and bar. In 59
        // columns the time left goes (61 needed), then the rate (50 needed).
        if (fields.size() <= 1 || width(tail) + kNameAtLeast + kBarAtLeast + 3 <= room)
            break;
        fields.pop_back();
    }
    // The name takes what it needs of the room the bar's least leaves, the
    // bar the rest, up to its full width.
    const std::size_t free = room > width(tail) ? room - width(tail) : 0;
    const std::size_t barLeast = sized ? kBarAtLeast + 3 : 0;
    const std::string shownName = printable(name_);
    // With 28 columns free and 13 kept for the bar, a long name gets 15 and the bar 13; a name of
    // 8 leaves the bar 20. When the bar's least does not fit beside a name, the name may use all
    // that is free and barRoom becomes 0.
    const std::size_t nameRoom = free > barLeast ? std::min(width(shownName), free - barLeast) : free;
    const std::size_t barRoom = sized && free >= nameRoom + barLeast ? std::min(kBarWidth + 3, free - nameRoom) : 0;
    const std::string name = fitName(shownName, nameRoom);
    std::string line = name;
    if (barRoom > 0) {
        const std::size_t inside = barRoom - 3;
        // Rounded down, so the bar is full only when the part is 1: 42 percent of 17 cells fill 7.
        const std::size_t filled = static_cast<std::size_t>(part * static_cast<double>(inside));
        line += " [" + std::string(filled, '#') + std::string(inside - filled, ' ') + "]";
    }
    // No line end, so the cursor stays on this line and the next call writes over it.
    show(line + tail, "");
}

} // namespace tarntool
